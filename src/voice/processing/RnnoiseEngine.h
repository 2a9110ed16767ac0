#pragma once

#include "voice/processing/DenoiseEngine.h"

struct ParlinoRnnoise;

namespace parlino::voice {

// RNNoise from the compiled-in WebAssembly module: one module instance and one denoise state.
class RnnoiseEngine final : public DenoiseEngine
{
public:
    static EngineLoad load();

    ~RnnoiseEngine() override;
    RnnoiseEngine(const RnnoiseEngine&) = delete;
    RnnoiseEngine& operator=(const RnnoiseEngine&) = delete;

    // Capture thread. Never waits: while another thread is inside the module (building or
    // tearing down another pipeline) the frame comes back unprocessed with an error.
    FrameResult processFrame(FrameView frame) override;

private:
    explicit RnnoiseEngine(ParlinoRnnoise* module);

    ParlinoRnnoise* m_module;
};

} // namespace parlino::voice
