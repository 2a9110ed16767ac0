#include "voice/processing/RnnoiseEngine.h"

#include "voice/VoiceLog.h"
#include "voice/processing/rnnoise/RnnoiseModule.h"

#include <mutex>

namespace parlino::voice {

namespace {
// The wasm runtime keeps its trap target and call depth in globals, so calls into any instance
// are serialised. Only one pipeline runs at a time, so the capture thread normally finds it free.
std::mutex& runtimeMutex()
{
    static std::mutex mutex;
    return mutex;
}
} // namespace

static_assert(PARLINO_RNNOISE_FRAME_SIZE == kFrameSize);

EngineLoad RnnoiseEngine::load()
{
    const char* error = nullptr;
    ParlinoRnnoise* module = nullptr;
    {
        std::lock_guard lock(runtimeMutex());
        module = parlino_rnnoise_open(&error);
    }
    if (!module)
        return {nullptr, QString::fromUtf8(error)};
    return {std::unique_ptr<DenoiseEngine>(new RnnoiseEngine(module)), {}};
}

RnnoiseEngine::RnnoiseEngine(ParlinoRnnoise* module)
    : m_module(module)
{}

RnnoiseEngine::~RnnoiseEngine()
{
    const char* error = nullptr;
    {
        std::lock_guard lock(runtimeMutex());
        error = parlino_rnnoise_close(m_module);
    }
    if (error)
        qCWarning(lcVoice).noquote() << "[RNNoise] releasing the denoise state failed:" << error;
}

DenoiseEngine::FrameResult RnnoiseEngine::processFrame(FrameView frame)
{
    std::unique_lock lock(runtimeMutex(), std::try_to_lock);
    if (!lock.owns_lock())
        return {Status::Skipped, 0.0f, "RNNoise runtime busy"};
    FrameResult result;
    if (parlino_rnnoise_process(m_module, frame.data(), &result.voiceProbability, &result.error) !=
        0)
        result.status = Status::Failed;
    return result;
}

} // namespace parlino::voice
