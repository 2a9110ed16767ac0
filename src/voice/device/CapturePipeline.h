#pragma once

#include "media/EchoCanceller.h"
#include "voice/processing/MicrophoneProcessor.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace parlino::voice::device {

// One 10 ms microphone frame's way on the audio thread: echo cancellation against the speaker
// signal, then speaking detection and RNNoise (switchable live, bypassed when it cannot run).
// Detection sees the signal after echo cancellation, so remote voices coming out of the
// speakers do not mark the local user as speaking.
class CapturePipeline
{
public:
    explicit CapturePipeline(const EngineLoader& load = Denoiser::defaultLoader())
        : m_microphone(load)
    {}

    // Any thread.
    void setNoiseSuppression(bool enabled) { m_microphone.setNoiseSuppression(enabled); }
    bool isNoiseSuppressionActive() const { return m_microphone.isNoiseSuppressionActive(); }
    bool isSpeaking(SpeakingDetector::Clock::time_point now, bool muted) const
    {
        return m_microphone.isSpeaking(now, muted);
    }
    // 0 to 2; amplified samples saturate instead of wrapping.
    void setInputGain(double gain)
    {
        const double clamped = std::isfinite(gain) ? std::clamp(gain, 0.0, 2.0) : 1.0;
        m_gain.store(float(clamped), std::memory_order_relaxed);
    }
    float inputGain() const { return m_gain.load(std::memory_order_relaxed); }
    // RMS of the last frame after echo cancellation, before denoising; 0 before any.
    float level() const { return m_level.load(std::memory_order_relaxed); }
    const media::EchoCanceller& echoCanceller() const { return m_echo; }

    // Audio thread: the frame about to be played.
    void analyzeRender(std::span<const std::int16_t, kFrameSize> frame)
    {
        m_echo.analyzeRender(frame);
    }

    // Audio thread: sink(ConstFrameView) gets the frame to send.
    template <typename Sink>
    void process(ConstFrameView captured, SpeakingDetector::Clock::time_point now, Sink&& sink)
    {
        std::copy(captured.begin(), captured.end(), m_frame.begin());
        m_echo.processCapture(FrameView(m_frame));
        if (const float gain = m_gain.load(std::memory_order_relaxed); gain != 1.0F) {
            for (float& s : m_frame)
                s = std::clamp(s * gain, -1.0F, 1.0F);
        }
        double sum = 0.0;
        for (const float s : m_frame)
            sum += double(s) * s;
        m_level.store(float(std::sqrt(sum / double(kFrameSize))), std::memory_order_relaxed);
        m_microphone.process(std::span<const float>(m_frame), now, sink);
    }

private:
    media::EchoCanceller m_echo;
    MicrophoneProcessor m_microphone;
    std::array<float, kFrameSize> m_frame{};
    std::atomic<float> m_level{0.0f};
    std::atomic<float> m_gain{1.0F};
};

} // namespace parlino::voice::device
