/*
 * Builds the engine once in the constructor, then for each frame scales the samples into the
 * member buffer, runs the engine, and copies the result back only when the engine reports
 * Denoised. A null loader, a failed load or a failed frame sets the bypass flag, after which
 * isActive() stays false and frames pass through untouched.
 */
#include "voice/processing/Denoiser.h"

#include "voice/VoiceLog.h"
#include "voice/processing/RnnoiseEngine.h"

#include <algorithm>
#include <cmath>

namespace parlino::voice {

Denoiser::Denoiser(const EngineLoader& load)
{
    // A null loader is handled like a failed load, so an empty std::function is never called.
    EngineLoad loaded = load ? load() : EngineLoad{nullptr, QStringLiteral("no engine loader")};
    if (!loaded.engine) {
        qCWarning(lcVoice).noquote()
            << "[RNNoise] AudioWorklet başlatılamadı, bypass:"
            << (loaded.error.isEmpty() ? QStringLiteral("unknown error") : loaded.error);
        m_bypassed.store(true);
        return;
    }
    m_engine = std::move(loaded.engine);
}

EngineLoader Denoiser::defaultLoader()
{
    return &RnnoiseEngine::load;
}

float Denoiser::toEngineScale(float sample)
{
    // A NaN would poison the engine's recurrent state for good.
    if (std::isnan(sample))
        return 0.0f;
    // For example, 1.5 becomes 49152 and is clamped to 32767, while -1.0 maps exactly to -32768.
    return std::clamp(sample * kScale, -32768.0f, 32767.0f);
}

float Denoiser::fromEngineScale(float sample)
{
    if (std::isnan(sample))
        return 0.0f;
    return std::clamp(sample / kScale, -1.0f, 1.0f);
}

std::optional<float> Denoiser::processFrame(FrameView frame)
{
    if (!isActive())
        return std::nullopt;
    // The engine works on m_scaled, so the caller's frame stays unchanged when the engine skips or
    // fails.
    std::transform(frame.begin(), frame.end(), m_scaled.begin(), &Denoiser::toEngineScale);
    const DenoiseEngine::FrameResult result = m_engine->processFrame(m_scaled);
    switch (result.status) {
    case DenoiseEngine::Status::Denoised:
        std::transform(m_scaled.begin(), m_scaled.end(), frame.begin(), &Denoiser::fromEngineScale);
        return result.voiceProbability;
    case DenoiseEngine::Status::Skipped:
        return std::nullopt;
    case DenoiseEngine::Status::Failed:
        qCWarning(lcVoice).noquote() << "[RNNoise] denoising failed, bypass:"
                                     << QString::fromUtf8(result.error ? result.error : "unknown");
        // Nothing in Denoiser clears this flag, so every later frame passes through.
        m_bypassed.store(true);
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace parlino::voice
