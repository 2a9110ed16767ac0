#include "voice/device/PlayoutBuffer.h"

namespace parlino::voice::device {

PlayoutBuffer::PlayoutBuffer(int channels, std::size_t maxFramesPerRead)
    : m_channels(std::clamp(channels, 1, 2))
    , m_maxFramesPerRead(std::max<std::size_t>(maxFramesPerRead, 1))
    , m_frameBytes(kFrameSize * std::size_t(m_channels) * sizeof(std::int16_t))
    , m_readPos(m_frameBytes)
{}

void PlayoutBuffer::reset()
{
    m_readPos = m_frameBytes;
    m_underruns = 0;
}

void PlayoutBuffer::encode(const std::array<std::int16_t, kFrameSize>& frame)
{
    std::byte* data = m_encoded.data();
    for (const std::int16_t sample : frame) {
        for (int c = 0; c < m_channels; ++c) {
            std::memcpy(data, &sample, sizeof(sample));
            data += sizeof(sample);
        }
    }
}

} // namespace parlino::voice::device
