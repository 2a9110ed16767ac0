#pragma once

#include "voice/processing/Denoiser.h"
#include "voice/processing/FrameAccumulator.h"
#include "voice/processing/SpeakingDetector.h"

#include <atomic>

namespace parlino::voice {

// The microphone's native capture path: device blocks of any size in, 480-sample frames out in
// capture order, denoised inline on the capture thread when noise suppression is on, and the
// local speaking level measured on the raw signal. Nothing here waits for the GUI thread; the
// GUI reads the switches and the speaking state through atomics.
class MicrophoneProcessor
{
public:
    explicit MicrophoneProcessor(const EngineLoader& load = Denoiser::defaultLoader());

    // Any thread.
    void setNoiseSuppression(bool enabled) { m_denoiser.setEnabled(enabled); }
    bool isNoiseSuppressionActive() const { return m_denoiser.isActive(); }
    bool isSpeaking(SpeakingDetector::Clock::time_point now, bool muted) const
    {
        return m_speaking.isSpeaking(now, muted);
    }
    // The engine's voice-activity probability for the last denoised frame, or -1 before any.
    float lastVoiceProbability() const
    {
        return m_voiceProbability.load(std::memory_order_relaxed);
    }
    const Denoiser& denoiser() const { return m_denoiser; }

    // Capture thread: sink(ConstFrameView) receives each finished frame.
    template <typename Sink>
    void process(std::span<const float> block, SpeakingDetector::Clock::time_point now,
                 Sink&& sink);

private:
    FrameAccumulator::Handoff denoise(FrameView frame);

    Denoiser m_denoiser;
    FrameAccumulator m_frames;
    SpeakingDetector m_speaking;
    std::atomic<float> m_voiceProbability{-1.0f};
};

template <typename Sink>
void MicrophoneProcessor::process(std::span<const float> block,
                                  SpeakingDetector::Clock::time_point now, Sink&& sink)
{
    m_speaking.addSamples(block, now);
    m_frames.setEnabled(m_denoiser.isActive());
    m_frames.push(
        block, [this](std::uint64_t, FrameView frame) { return denoise(frame); }, sink);
}

} // namespace parlino::voice
