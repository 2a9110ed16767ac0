#include "voice/processing/MicrophoneProcessor.h"

namespace parlino::voice {

MicrophoneProcessor::MicrophoneProcessor(const EngineLoader& load)
    : m_denoiser(load)
{}

FrameAccumulator::Handoff MicrophoneProcessor::denoise(FrameView frame)
{
    // Inline denoising always finishes the frame: denoised, or untouched when the engine skipped
    // or failed, so no frame ever waits for a fallback here.
    if (const std::optional<float> probability = m_denoiser.processFrame(frame))
        m_voiceProbability.store(*probability, std::memory_order_relaxed);
    return FrameAccumulator::Handoff::Ready;
}

} // namespace parlino::voice
