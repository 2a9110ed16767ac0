#pragma once

#include <api/media_stream_interface.h>
#include <api/notifier.h>
#include <api/video/video_frame.h>
#include <mutex>
#include <vector>

namespace parlino::voice::media::glue {

// The video track source a screen capturer feeds. Written without libwebrtc's own adapted
// source, whose out-of-line constructor is built with different debug checks than its headers
// show us, so the two disagree on the object's size.
class CapturedVideoSource : public webrtc::Notifier<webrtc::VideoTrackSourceInterface>
{
public:
    // Called on the capture thread; scales down to what the sinks ask for.
    void deliver(const webrtc::VideoFrame& frame);

    void AddOrUpdateSink(rtc::VideoSinkInterface<webrtc::VideoFrame>* sink,
                         const rtc::VideoSinkWants& wants) override;
    void RemoveSink(rtc::VideoSinkInterface<webrtc::VideoFrame>* sink) override;

    bool is_screencast() const override { return true; }
    absl::optional<bool> needs_denoising() const override { return false; }
    SourceState state() const override { return kLive; }
    bool remote() const override { return false; }
    bool GetStats(Stats*) override { return false; }
    bool SupportsEncodedOutput() const override { return false; }
    void GenerateKeyFrame() override {}
    void AddEncodedSink(rtc::VideoSinkInterface<webrtc::RecordableEncodedFrame>*) override {}
    void RemoveEncodedSink(rtc::VideoSinkInterface<webrtc::RecordableEncodedFrame>*) override {}

private:
    struct Sink
    {
        rtc::VideoSinkInterface<webrtc::VideoFrame>* sink;
        int maxPixels;
    };
    std::mutex m_mutex;
    std::vector<Sink> m_sinks;
};

} // namespace parlino::voice::media::glue
