#pragma once

#include "media/AudioFrame.h"

#include <QString>
#include <functional>
#include <memory>

namespace parlino::voice {

// One denoise state: frames in 16-bit sample scale (±32768), denoised in place.
class DenoiseEngine
{
public:
    enum class Status {
        Denoised, // the frame holds the denoised samples
        Skipped,  // not processed this time; the frame is as it was
        Failed,   // the engine is unusable from now on; the frame is as it was
    };
    struct FrameResult
    {
        Status status = Status::Denoised;
        float voiceProbability = 0.0f;
        const char* error = nullptr; // static text unless denoised
    };

    virtual ~DenoiseEngine() = default;
    virtual FrameResult processFrame(FrameView frame) = 0;
};

// An engine, or why none could be made.
struct EngineLoad
{
    std::unique_ptr<DenoiseEngine> engine;
    QString error;
};

using EngineLoader = std::function<EngineLoad()>;

} // namespace parlino::voice
