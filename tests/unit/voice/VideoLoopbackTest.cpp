// Two peer connections in one process exchanging offer/answer and ICE on loopback: generated
// screen pictures sent by one side must arrive, decoded and at the captured size, at the other.

#include "TestUtil.h"
#include "VideoTestSupport.h"
#include "media/LocalVideoTrack.h"
#include "media/MediaEngine.h"
#include "media/PeerSession.h"
#include "media/RemoteVideoTrack.h"
#include "media/ScreenCapturer.h"

#include <gtest/gtest.h>

using namespace parlino::voice::media;
using parlino::test::PictureSink;
using parlino::test::videoDispatcher;
using parlino::test::waitUntil;

namespace {

// Upper bound in milliseconds for each wait on negotiation and on decoded pictures.
constexpr int kMediaTimeoutMs = 30000;

// The expected values are the size the receiver must see once the capturer fits the source inside
// maxWidth by maxHeight with its aspect kept.
struct SizeCase
{
    int sourceWidth;
    int sourceHeight;
    int maxWidth;
    int maxHeight;
    int expectedWidth;
    int expectedHeight;
};

class VideoLoopbackTest : public ::testing::TestWithParam<SizeCase>
{
protected:
    // Detaches the sink first, then drops the sending track before the capturer is stopped. The
    // null checks cover a test that failed before connect or capture set everything up.
    void TearDown() override
    {
        if (received)
            received->setSink(nullptr);
        sent.reset();
        if (capturer)
            capturer->stop();
    }

    // Builds caller and callee on one engine and wires each side's ICE candidates straight into
    // the other. It attaches sink to the remote video track the callee reports, and returns once
    // that track exists or a step has failed.
    void connect(ScreenCapturer& source, const VideoEncoding& encoding)
    {
        PeerSession::Callbacks callerCallbacks;
        callerCallbacks.iceCandidate = [this](const IceCandidate& c) {
            callee->addIceCandidate(c);
        };
        PeerSession::Callbacks calleeCallbacks;
        calleeCallbacks.iceCandidate = [this](const IceCandidate& c) {
            caller->addIceCandidate(c);
        };
        calleeCallbacks.remoteVideoTrack = [this](std::shared_ptr<RemoteVideoTrack> track) {
            track->setSink(&sink);
            received = std::move(track);
        };
        std::string error;
        caller = engine.createPeer({}, callerCallbacks, &error);
        ASSERT_TRUE(caller) << error;
        callee = engine.createPeer({}, calleeCallbacks, &error);
        ASSERT_TRUE(callee) << error;
        // The track is added before the offer is created, so the offer carries a video section for
        // it.
        sent = caller->addVideoTrack("screen-track", "local-stream", source, encoding, &error);
        ASSERT_TRUE(sent) << error;

        // Each negotiation step starts inside the previous step's completion, which keeps the
        // order offer, remote offer, answer, remote answer. The first error is recorded in failure
        // and ends the chain.
        caller->setLocalDescription([this](MediaResult<SessionDescription> offer) {
            if (!offer.ok())
                return void(failure = "offer: " + offer.error);
            offerSdp = offer.value.sdp;
            callee->setRemoteDescription(offer.value, [this](MediaResult<bool> applied) {
                if (!applied.ok())
                    return void(failure = "remote offer: " + applied.error);
                callee->setLocalDescription([this](MediaResult<SessionDescription> answer) {
                    if (!answer.ok())
                        return void(failure = "answer: " + answer.error);
                    caller->setRemoteDescription(answer.value, [this](MediaResult<bool> done) {
                        if (!done.ok())
                            failure = "remote answer: " + done.error;
                    });
                });
            });
        });
        // Waits for either outcome, a recorded failure or the callee's remote track; the next
        // assert tells the two apart.
        ASSERT_TRUE(waitUntil([this] { return !failure.empty() || received; }, kMediaTimeoutMs));
        ASSERT_TRUE(failure.empty()) << failure;
    }

    MediaEngine engine{videoDispatcher(), MediaEngine::Options{.allowLoopback = true}};
    PictureSink sink;
    std::unique_ptr<ScreenCapturer> capturer;
    std::unique_ptr<PeerSession> caller;
    std::unique_ptr<PeerSession> callee;
    std::unique_ptr<LocalVideoTrack> sent;
    std::shared_ptr<RemoteVideoTrack> received;
    std::string offerSdp;
    std::string failure;
};

TEST_P(VideoLoopbackTest, CapturedPicturesArriveAtTheCapturedSize)
{
    const auto& c = GetParam();
    capturer = ScreenCapturer::createPattern(
        {.width = c.sourceWidth, .height = c.sourceHeight},
        {.maxWidth = c.maxWidth, .maxHeight = c.maxHeight, .frameRate = 15});
    connect(*capturer, {.maxBitrateBps = 2500000,
                        .maxFramerate = 15,
                        .contentHint = VideoEncoding::ContentHint::Text});
    // Capture starts after negotiation. Any error the capturer reports is stored in failure and
    // checked at the end.
    capturer->start(videoDispatcher(), [this](const std::string& r) { failure = r; });

    EXPECT_EQ(received->trackId(), "screen-track");
    EXPECT_EQ(received->streamIds(), std::vector<std::string>{"local-stream"});
    // The offer must list VP8 with a 90000 clock rate.
    EXPECT_NE(offerSdp.find("VP8/90000"), std::string::npos);
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto seen = sink.latest();
            // Only the latest picture has to reach the expected size; earlier pictures may differ.
            return seen.width == c.expectedWidth && seen.height == c.expectedHeight;
        },
        kMediaTimeoutMs))
        << sink.latest().width << "x" << sink.latest().height << " after " << sink.frames();
    // The picture itself survives: the gradient runs dark at the top, bright at the bottom.
    ASSERT_TRUE(waitUntil([&] { return sink.latest().bottomGreen > 180; }, kMediaTimeoutMs))
        << sink.latest().bottomGreen;
    EXPECT_LT(sink.latest().topGreen, 80);
    EXPECT_TRUE(failure.empty()) << failure;
}

// 1280x720 into 640x360 halves both sides. 1000x1000 is limited by the 360 height, giving 360x360.
// 640x360 already fits within 1920x1080 and is unchanged.
INSTANTIATE_TEST_SUITE_P(Sizes, VideoLoopbackTest,
                         ::testing::Values(SizeCase{640, 360, 1920, 1080, 640, 360},
                                           // Larger sources are scaled down to fit, aspect kept.
                                           SizeCase{1280, 720, 640, 360, 640, 360},
                                           SizeCase{1000, 1000, 640, 360, 360, 360}));

TEST_F(VideoLoopbackTest, RemovingTheTrackEndsItsSendingSection)
{
    capturer = ScreenCapturer::createPattern({.width = 320, .height = 180}, {.frameRate = 15});
    connect(*capturer, {});
    capturer->start(videoDispatcher(), [](const std::string&) {});
    ASSERT_TRUE(waitUntil([&] { return sink.frames() > 0; }, kMediaTimeoutMs));
    // A non-empty mid shows that the track was bound to a negotiated media section before it is
    // removed.
    ASSERT_FALSE(sent->mid().empty());

    std::string removed;
    // Destroying the LocalVideoTrack takes it off the caller, so the next offer must describe the
    // video section without it.
    sent.reset();
    caller->setLocalDescription([&](MediaResult<SessionDescription> offer) {
        removed = offer.ok() ? offer.value.sdp : "failed: " + offer.error;
    });
    ASSERT_TRUE(waitUntil([&] { return !removed.empty(); }));
    const auto video = removed.find("m=video");
    ASSERT_NE(video, std::string::npos);
    // Both searches start at the video section, so only that section's direction is checked: it
    // must no longer send, and it must be marked inactive.
    EXPECT_EQ(removed.find("a=sendonly", video), std::string::npos);
    EXPECT_NE(removed.find("a=inactive", video), std::string::npos);
}

} // namespace
