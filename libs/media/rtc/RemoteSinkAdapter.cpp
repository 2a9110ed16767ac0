#include "media/rtc/RemoteSinkAdapter.h"

#include "media/PlaybackGain.h"

#include <algorithm>

namespace parlino::voice::media::glue {

void RemoteSinkAdapter::setSink(AudioFrameSink* sink)
{
    std::lock_guard lock(m_mutex);
    m_sink = sink;
    m_filled = 0;
}

void RemoteSinkAdapter::setTap(AudioFrameSink* tap)
{
    std::lock_guard lock(m_mutex);
    m_tap = tap;
}

void RemoteSinkAdapter::OnData(const void* audioData, int bitsPerSample, int sampleRate,
                               std::size_t numberOfChannels, std::size_t numberOfFrames)
{
    if (bitsPerSample != 16 || numberOfChannels == 0 || sampleRate <= 0 || !audioData)
        return;
    std::lock_guard lock(m_mutex);
    if (!m_sink && !m_tap)
        return;

    const auto* pcm = static_cast<const int16_t*>(audioData);
    m_mono.resize(numberOfFrames);
    for (std::size_t i = 0; i < numberOfFrames; ++i) {
        float sum = 0.0F;
        for (std::size_t c = 0; c < numberOfChannels; ++c)
            sum += static_cast<float>(pcm[i * numberOfChannels + c]);
        m_mono[i] = sum / static_cast<float>(numberOfChannels) / 32768.0F;
    }

    if (sampleRate == kSampleRate) {
        deliver(m_mono.data(), m_mono.size());
        return;
    }
    // Decoders normally run at 48 kHz already; anything else is converted, not dropped.
    if (m_resampler.InitializeIfNeeded(sampleRate, kSampleRate, 1) != 0)
        return;
    const std::size_t capacity = numberOfFrames * static_cast<std::size_t>(kSampleRate) /
                                     static_cast<std::size_t>(sampleRate) +
                                 1;
    m_resampled.resize(capacity);
    const int produced =
        m_resampler.Resample(m_mono.data(), m_mono.size(), m_resampled.data(), m_resampled.size());
    if (produced > 0)
        deliver(m_resampled.data(), static_cast<std::size_t>(produced));
}

void RemoteSinkAdapter::deliver(const float* samples, std::size_t count)
{
    const float gain = m_volume.load();
    while (count > 0) {
        const std::size_t take = std::min(count, kFrameSize - m_filled);
        std::copy_n(samples, take, m_frame.begin() + static_cast<std::ptrdiff_t>(m_filled));
        m_filled += take;
        samples += take;
        count -= take;
        if (m_filled == kFrameSize) {
            if (m_tap)
                m_tap->onAudioFrame(ConstFrameView(m_frame));
            if (m_sink) {
                applyPlaybackGain(m_frame, gain);
                m_sink->onAudioFrame(ConstFrameView(m_frame));
            }
            m_filled = 0;
        }
    }
}

} // namespace parlino::voice::media::glue
