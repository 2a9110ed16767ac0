#include "voice/device/CaptureChunker.h"

#include <algorithm>
#include <cstring>

namespace parlino::voice::device {

CaptureChunker::CaptureChunker(int channels, std::size_t maxBacklogFrames)
    : m_channels(std::clamp(channels, 1, 2))
    , m_maxBacklogFrames(std::max<std::size_t>(maxBacklogFrames, 1))
    , m_frameBytes(kFrameSize * std::size_t(m_channels) * sizeof(std::int16_t))
{
    // The audio thread never allocates: the partial frame lives in reserved storage.
    m_pending.reserve(m_frameBytes);
}

void CaptureChunker::reset()
{
    m_pending.clear();
    m_droppedFrames = 0;
}

std::span<const std::byte> CaptureChunker::dropBacklog(std::span<const std::byte> bytes)
{
    const std::size_t whole = (m_pending.size() + bytes.size()) / m_frameBytes;
    if (whole <= m_maxBacklogFrames)
        return bytes;
    const std::size_t dropFrames = whole - m_maxBacklogFrames;
    m_droppedFrames += dropFrames;
    // The partial frame is always shorter than a frame, so whole frames dropped from the front of
    // pending + bytes keep the frame boundaries where they were.
    std::size_t drop = dropFrames * m_frameBytes;
    const std::size_t fromPending = std::min(drop, m_pending.size());
    m_pending.erase(m_pending.begin(), m_pending.begin() + std::ptrdiff_t(fromPending));
    drop -= fromPending;
    return bytes.subspan(drop);
}

void CaptureChunker::convertPending()
{
    const std::byte* data = m_pending.data();
    constexpr float kScale = 1.0f / 32768.0f;
    for (std::size_t i = 0; i < kFrameSize; ++i) {
        float sum = 0.0f;
        for (int c = 0; c < m_channels; ++c) {
            std::int16_t sample;
            std::memcpy(&sample, data, sizeof(sample));
            data += sizeof(sample);
            sum += float(sample);
        }
        m_frame[i] = sum * kScale / float(m_channels);
    }
}

} // namespace parlino::voice::device
