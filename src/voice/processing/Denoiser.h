#pragma once

#include "voice/processing/DenoiseEngine.h"

#include <array>
#include <atomic>
#include <optional>

namespace parlino::voice {

// Noise suppression for one microphone pipeline: float samples in [-1, 1] go to the engine in
// 16-bit sample scale and come back clamped to [-1, 1]. When the engine cannot be loaded, or
// fails later, every frame passes through unchanged.
class Denoiser
{
public:
    static constexpr float kScale = 32768.0f;

    explicit Denoiser(const EngineLoader& load = defaultLoader());

    static EngineLoader defaultLoader();

    // Any thread: the live switch. A switched-off denoiser leaves frames untouched.
    void setEnabled(bool enabled) { m_enabled.store(enabled, std::memory_order_relaxed); }
    bool isEnabled() const { return m_enabled.load(std::memory_order_relaxed); }
    // No engine: it failed to load or failed while running.
    bool isBypassed() const { return m_bypassed.load(std::memory_order_relaxed); }
    bool isActive() const { return isEnabled() && !isBypassed(); }

    // Capture thread. Denoises in place and returns the voice-activity probability; returns
    // nothing and leaves the frame as it was when switched off, bypassed or skipped.
    std::optional<float> processFrame(FrameView frame);

    // The engine's scale: ×32768 clamped to [-32768, 32767], and back clamped to [-1, 1].
    static float toEngineScale(float sample);
    static float fromEngineScale(float sample);

private:
    std::unique_ptr<DenoiseEngine> m_engine;
    std::array<float, kFrameSize> m_scaled{};
    std::atomic<bool> m_enabled{true};
    std::atomic<bool> m_bypassed{false};
};

} // namespace parlino::voice
