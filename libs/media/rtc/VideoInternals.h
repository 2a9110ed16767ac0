#pragma once

// The libwebrtc side of the media engine's video types. Included only by the engine's own
// sources.

#include "media/LocalVideoTrack.h"
#include "media/RemoteVideoTrack.h"
#include "media/ScreenCapturer.h"
#include "media/rtc/CapturedVideoSource.h"
#include "media/rtc/VideoSinkAdapter.h"

#include <api/peer_connection_interface.h>
#include <api/scoped_refptr.h>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <modules/desktop_capture/desktop_capturer.h>
#include <mutex>
#include <thread>

namespace parlino::voice::media {

struct ScreenCapturer::Impl final : public webrtc::DesktopCapturer::Callback
{
    CaptureSettings settings;
    // Builds the platform capturer on the capture thread, which then owns it.
    std::function<std::unique_ptr<webrtc::DesktopCapturer>()> makeCapturer;
    rtc::scoped_refptr<glue::CapturedVideoSource> source;
    std::atomic<int> delivered{0};

    std::thread thread;
    mutable std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    bool finished = false;
    Dispatcher dispatch;
    // Owned on the owner's thread; the capture thread only holds it weakly in what it posts.
    std::shared_ptr<std::function<void(const std::string&)>> ended;
    // Capture thread only.
    bool failed = false;

    void OnCaptureResult(webrtc::DesktopCapturer::Result result,
                         std::unique_ptr<webrtc::DesktopFrame> frame) override;
    void run();
};

struct LocalVideoTrack::Impl
{
    rtc::scoped_refptr<webrtc::PeerConnectionInterface> peer;
    rtc::scoped_refptr<webrtc::RtpTransceiverInterface> transceiver;
    rtc::scoped_refptr<webrtc::VideoTrackInterface> track;
    std::string trackId;
};

struct RemoteVideoTrack::Impl
{
    rtc::scoped_refptr<webrtc::VideoTrackInterface> track;
    std::unique_ptr<glue::VideoSinkAdapter> adapter;
    std::string trackId;
    std::vector<std::string> streamIds;
};

} // namespace parlino::voice::media
