#pragma once

#include "media/AudioFrame.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace parlino::voice::device {

// The playout side of the audio thread: the sound system asks for any number of bytes and gets
// whole 10 ms mono frames, pulled from the mixer one at a time and written as native-endian
// 16-bit mono or interleaved stereo. A frame split across two requests continues where it
// stopped. One request pulls at most maxFramesPerRead frames, so a sound system asking for a
// second of audio at once cannot make the mixer run far ahead of real time.
class PlayoutBuffer
{
public:
    static constexpr std::size_t kDefaultMaxFramesPerRead = 20;

    explicit PlayoutBuffer(int channels, std::size_t maxFramesPerRead = kDefaultMaxFramesPerRead);

    // pull(std::span<std::int16_t, kFrameSize>) -> bool fills one frame; false means nothing to
    // play, which plays silence and counts as an underrun. Returns the bytes written.
    template <typename Pull> std::size_t read(std::span<std::byte> out, Pull&& pull);

    int channels() const { return m_channels; }
    std::size_t frameBytes() const { return m_frameBytes; }
    // Bytes of the current frame not yet handed out.
    std::size_t remainingBytes() const { return m_frameBytes - m_readPos; }
    std::uint64_t underruns() const { return m_underruns; }
    void reset();

private:
    void encode(const std::array<std::int16_t, kFrameSize>& frame);

    int m_channels;
    std::size_t m_maxFramesPerRead;
    std::size_t m_frameBytes;
    std::array<std::byte, kFrameSize * 2 * sizeof(std::int16_t)> m_encoded{};
    std::size_t m_readPos;
    std::uint64_t m_underruns = 0;
};

template <typename Pull> std::size_t PlayoutBuffer::read(std::span<std::byte> out, Pull&& pull)
{
    std::size_t written = 0;
    std::size_t pulled = 0;
    std::array<std::int16_t, kFrameSize> frame{};
    while (written < out.size()) {
        if (m_readPos == m_frameBytes) {
            if (pulled == m_maxFramesPerRead)
                break;
            ++pulled;
            if (!pull(std::span<std::int16_t, kFrameSize>(frame))) {
                frame.fill(0);
                ++m_underruns;
            }
            encode(frame);
            m_readPos = 0;
        }
        const std::size_t take = std::min(out.size() - written, m_frameBytes - m_readPos);
        std::memcpy(out.data() + written, m_encoded.data() + m_readPos, take);
        written += take;
        m_readPos += take;
    }
    return written;
}

} // namespace parlino::voice::device
