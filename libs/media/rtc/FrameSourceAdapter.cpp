/*
 * Bridges the engine's float audio frames into libwebrtc's audio source interface. onAudioFrame
 * converts each frame to 16-bit PCM and passes it to every registered sink, under the same mutex
 * AddSink and RemoveSink use.
 */
#include "media/rtc/FrameSourceAdapter.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace parlino::voice::media::glue {

void FrameSourceAdapter::AddSink(webrtc::AudioTrackSinkInterface* sink)
{
    std::lock_guard lock(m_mutex);
    if (sink && std::find(m_sinks.begin(), m_sinks.end(), sink) == m_sinks.end())
        m_sinks.push_back(sink);
}

void FrameSourceAdapter::RemoveSink(webrtc::AudioTrackSinkInterface* sink)
{
    std::lock_guard lock(m_mutex);
    std::erase(m_sinks, sink);
}

void FrameSourceAdapter::onAudioFrame(ConstFrameView frame)
{
    std::array<int16_t, kFrameSize> pcm{};
    std::transform(frame.begin(), frame.end(), pcm.begin(), [](float sample) {
        // Samples beyond ±1 are clamped first, so 1.5 becomes 32767 rather than wrapping.
        return static_cast<int16_t>(std::lround(std::clamp(sample, -1.0F, 1.0F) * 32767.0F));
    });
    std::lock_guard lock(m_mutex);
    for (auto* sink : m_sinks)
        sink->OnData(pcm.data(), 16, kSampleRate, 1, kFrameSize);
}

} // namespace parlino::voice::media::glue
