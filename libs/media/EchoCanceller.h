#pragma once

#include "media/AudioFrame.h"

#include <cstdint>
#include <memory>
#include <span>

namespace parlino::voice::media {

// libwebrtc's audio processing on the microphone: echo cancellation against what the speakers
// play, with its gain control and its own noise suppression off (noise suppression is
// RNNoise's job, and a changing gain would fight the speaking threshold). Capture and render
// frames may come from different threads; each direction from one thread at a time.
class EchoCanceller
{
public:
    struct Settings
    {
        bool echoCancellation = false;
        bool gainControl = false;
        bool noiseSuppression = false;
        bool highPassFilter = false;

        bool operator==(const Settings&) const = default;
    };

    EchoCanceller();
    ~EchoCanceller();
    EchoCanceller(const EchoCanceller&) = delete;
    EchoCanceller& operator=(const EchoCanceller&) = delete;

    // False when libwebrtc could not create the module; frames then pass unchanged.
    bool isAvailable() const;
    // What the module itself reports as configured.
    Settings settings() const;

    // A frame as it goes to the speakers.
    void analyzeRender(std::span<const std::int16_t, kFrameSize> frame);
    // A microphone frame in [-1, 1], cleaned of echo in place. False when the module refused it
    // (the frame is then left as captured).
    bool processCapture(FrameView frame);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace parlino::voice::media
