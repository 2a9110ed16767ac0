#pragma once

#include "media/AudioFrame.h"

namespace parlino::voice::media {

// Receives 10 ms mono frames at 48 kHz, samples in [-1, 1]. Called on an audio thread: an
// implementation must not block on the GUI thread.
class AudioFrameSink
{
public:
    virtual ~AudioFrameSink() = default;
    virtual void onAudioFrame(ConstFrameView frame) = 0;
};

} // namespace parlino::voice::media
