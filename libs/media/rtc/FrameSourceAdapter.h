#pragma once

#include "media/AudioFrameSink.h"

#include <api/media_stream_interface.h>
#include <api/notifier.h>
#include <mutex>
#include <vector>

namespace parlino::voice::media::glue {

// The libwebrtc audio source behind a local track: float frames from an AudioFrameSource become
// 16-bit frames for every sink libwebrtc registered (the send stream's encoder).
class FrameSourceAdapter : public webrtc::Notifier<webrtc::AudioSourceInterface>,
                           public AudioFrameSink
{
public:
    SourceState state() const override { return kLive; }
    bool remote() const override { return false; }
    void AddSink(webrtc::AudioTrackSinkInterface* sink) override;
    void RemoveSink(webrtc::AudioTrackSinkInterface* sink) override;

    void onAudioFrame(ConstFrameView frame) override;

private:
    std::mutex m_mutex;
    std::vector<webrtc::AudioTrackSinkInterface*> m_sinks;
};

} // namespace parlino::voice::media::glue
