// Two peer connections in one process, offer/answer and ICE exchanged directly on loopback: the
// tone one side sends must arrive, decoded, at the other side's sink.

#include "MediaTestSupport.h"
#include "TestUtil.h"
#include "media/LocalAudioTrack.h"
#include "media/MediaEngine.h"
#include "media/PeerSession.h"
#include "media/RemoteAudioTrack.h"
#include "media/ToneSource.h"

#include <gtest/gtest.h>

using namespace parlino::voice;
using namespace parlino::voice::media;
using parlino::test::guiDispatcher;
using parlino::test::kToneRms;
using parlino::test::LevelSink;

namespace {

// Upper bound in milliseconds for every wait: the connection in SetUp and each level check.
constexpr int kConnectTimeoutMs = 30000;

// Connects a caller and a callee created by one engine before every test, so each test starts with
// the remote track already attached to sink.
class MediaLoopbackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PeerSession::Callbacks callerCallbacks;
        // Candidates go straight to the other peer, with no signalling in between. Both pointers
        // are assigned before negotiate() runs.
        callerCallbacks.iceCandidate = [this](const IceCandidate& c) {
            callee->addIceCandidate(c);
        };
        callerCallbacks.stateChanged = [this](PeerState s) { callerState = s; };
        PeerSession::Callbacks calleeCallbacks;
        calleeCallbacks.iceCandidate = [this](const IceCandidate& c) {
            caller->addIceCandidate(c);
        };
        calleeCallbacks.stateChanged = [this](PeerState s) { calleeState = s; };
        // The sink is attached as soon as the track appears, so its level is available to the
        // tests. The shared_ptr keeps the track for the tests and for TearDown.
        calleeCallbacks.remoteAudioTrack = [this](std::shared_ptr<RemoteAudioTrack> track) {
            track->setSink(&sink);
            received = std::move(track);
        };

        std::string error;
        caller = engine.createPeer({}, callerCallbacks, &error);
        ASSERT_TRUE(caller) << error;
        callee = engine.createPeer({}, calleeCallbacks, &error);
        ASSERT_TRUE(callee) << error;
        // tone and quieter are fixture members, so each source lives as long as sent does.
        sent = caller->addAudioTrack("microphone-track", "local-stream", &tone, &error);
        ASSERT_TRUE(sent) << error;

        negotiate();
        // A stored failure keeps this condition false until the timeout, and then the message is
        // printed.
        ASSERT_TRUE(parlino::test::waitUntil(
            [this] {
                return failure.empty() && callerState == PeerState::Connected &&
                       calleeState == PeerState::Connected && received;
            },
            kConnectTimeoutMs))
            << failure;
    }

    void TearDown() override
    {
        // Detaches sink so that the remote track no longer refers to it once the fixture's members
        // are destroyed.
        if (received)
            received->setSink(nullptr);
    }

    // Runs the offer/answer exchange in strict order, each step starting inside the previous
    // step's callback: caller offer, callee applies it, callee answer, caller applies it. The
    // first error is stored in failure and ends the chain.
    void negotiate()
    {
        caller->setLocalDescription([this](MediaResult<SessionDescription> offer) {
            // return void(...) assigns the message and leaves the void lambda in one statement.
            if (!offer.ok())
                return void(failure = "offer: " + offer.error);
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
    }

    // Waits for the received level to settle inside [low, high].
    bool levelBetween(double low, double high)
    {
        // rms() reflects only the latest frame, so this polls until one reading lands in the range
        // or the timeout passes.
        return parlino::test::waitUntil([&] { return sink.rms() >= low && sink.rms() <= high; },
                                        kConnectTimeoutMs);
    }

    MediaEngine engine{guiDispatcher(), MediaEngine::Options{.allowLoopback = true}};
    // RMS is kToneRms, about 0.3 / 1.4142 = 0.212.
    ToneSource tone{440.0, static_cast<float>(parlino::test::kToneAmplitude)};
    // RMS about 0.05 / 1.4142 = 0.035, far enough below the tone's band to tell the two sources
    // apart.
    ToneSource quieter{660.0, 0.05F};
    LevelSink sink;
    std::unique_ptr<PeerSession> caller;
    std::unique_ptr<PeerSession> callee;
    std::unique_ptr<LocalAudioTrack> sent;
    std::shared_ptr<RemoteAudioTrack> received;
    PeerState callerState = PeerState::New;
    PeerState calleeState = PeerState::New;
    std::string failure;
};

TEST_F(MediaLoopbackTest, ToneSentByOnePeerArrivesAtTheOther)
{
    EXPECT_EQ(received->trackId(), "microphone-track");
    EXPECT_EQ(received->streamIds(), std::vector<std::string>{"local-stream"});
    EXPECT_FALSE(sent->mid().empty());
    // A ±40% band around 0.212, that is 0.127 to 0.297, which allows for codec loss.
    EXPECT_TRUE(levelBetween(kToneRms * 0.6, kToneRms * 1.4)) << "rms " << sink.rms();
}

TEST_F(MediaLoopbackTest, PlaybackVolumeScalesTheReceivedAudio)
{
    ASSERT_TRUE(levelBetween(kToneRms * 0.6, kToneRms * 1.4)) << "rms " << sink.rms();
    received->setVolume(2.0);
    // Doubling moves the expected level to between 0.297 and 0.551.
    EXPECT_TRUE(levelBetween(kToneRms * 1.4, kToneRms * 2.6)) << "rms " << sink.rms();
    received->setVolume(0.0);
    // At volume 0 the received audio must be exactly silent.
    EXPECT_TRUE(levelBetween(0.0, 0.0)) << "rms " << sink.rms();
    received->setVolume(7.5);
    // A request above the range reads back as 2.0, so the test expects volume to be capped there.
    EXPECT_FLOAT_EQ(received->volume(), 2.0F);
}

TEST_F(MediaLoopbackTest, DisabledTrackSendsSilenceAndEnablingResumes)
{
    ASSERT_TRUE(levelBetween(kToneRms * 0.6, kToneRms * 1.4)) << "rms " << sink.rms();
    sent->setEnabled(false);
    // A disabled track is expected to keep delivering frames, but near zero, below 0.01.
    EXPECT_TRUE(levelBetween(0.0, 0.01)) << "rms " << sink.rms();
    sent->setEnabled(true);
    EXPECT_TRUE(levelBetween(kToneRms * 0.6, kToneRms * 1.4)) << "rms " << sink.rms();
}

TEST_F(MediaLoopbackTest, ReplacedSourceArrivesOnTheSameRemoteTrack)
{
    ASSERT_TRUE(levelBetween(kToneRms * 0.6, kToneRms * 1.4)) << "rms " << sink.rms();
    ASSERT_TRUE(sent->replaceSource(&quieter));
    const double quietRms = 0.05 / 1.4142;
    // A band of 0.0177 to 0.0530, which does not overlap the loud tone's lower bound of 0.127.
    EXPECT_TRUE(levelBetween(quietRms * 0.5, quietRms * 1.5)) << "rms " << sink.rms();
    // The first source is detached: the replacement goes back to it without renegotiating.
    ASSERT_TRUE(sent->replaceSource(&tone));
    EXPECT_TRUE(levelBetween(kToneRms * 0.6, kToneRms * 1.4)) << "rms " << sink.rms();
}

} // namespace
