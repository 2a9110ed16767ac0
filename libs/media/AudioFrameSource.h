#pragma once

namespace parlino::voice::media {

class AudioFrameSink;

// Produces 10 ms mono frames at 48 kHz on its own thread and hands them to one sink.
// setSink(nullptr) detaches: once it returns, the previous sink is never called again.
class AudioFrameSource
{
public:
    virtual ~AudioFrameSource() = default;
    virtual void setSink(AudioFrameSink* sink) = 0;
};

} // namespace parlino::voice::media
