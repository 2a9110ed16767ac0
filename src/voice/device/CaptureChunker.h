#pragma once

#include "media/AudioFrame.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace parlino::voice::device {

// Capture bytes as the sound system delivers them (native-endian 16-bit samples, mono or
// interleaved stereo, chunks of any size, even split inside a sample) become whole 10 ms mono
// frames in [-1, 1]. When one delivery holds more than the backlog limit (the audio thread was
// stalled), the oldest whole frames are dropped so latency stays bounded.
class CaptureChunker
{
public:
    static constexpr std::size_t kDefaultMaxBacklogFrames = 10;

    explicit CaptureChunker(int channels, std::size_t maxBacklogFrames = kDefaultMaxBacklogFrames);

    // sink(ConstFrameView) gets each finished frame.
    template <typename Sink> void push(std::span<const std::byte> bytes, Sink&& sink);

    int channels() const { return m_channels; }
    std::size_t frameBytes() const { return m_frameBytes; }
    std::size_t bufferedBytes() const { return m_pending.size(); }
    std::uint64_t droppedFrames() const { return m_droppedFrames; }
    void reset();

private:
    std::span<const std::byte> dropBacklog(std::span<const std::byte> bytes);
    void convertPending();

    int m_channels;
    std::size_t m_maxBacklogFrames;
    std::size_t m_frameBytes;
    std::vector<std::byte> m_pending;
    std::array<float, kFrameSize> m_frame{};
    std::uint64_t m_droppedFrames = 0;
};

template <typename Sink> void CaptureChunker::push(std::span<const std::byte> bytes, Sink&& sink)
{
    bytes = dropBacklog(bytes);
    while (!bytes.empty()) {
        const std::size_t take = std::min(bytes.size(), m_frameBytes - m_pending.size());
        m_pending.insert(m_pending.end(), bytes.begin(), bytes.begin() + std::ptrdiff_t(take));
        bytes = bytes.subspan(take);
        if (m_pending.size() < m_frameBytes)
            break;
        convertPending();
        m_pending.clear();
        sink(ConstFrameView(m_frame));
    }
}

} // namespace parlino::voice::device
