// The room against an in-test media server: the loopback signal server for the protobuf side and
// two peer connections of a second media engine standing in for the forwarding unit.

#include "voice/livekit/Room.h"

#include "FakeSignalServer.h"
#include "MediaTestSupport.h"
#include "TestUtil.h"
#include "media/LocalAudioTrack.h"
#include "media/LocalVideoTrack.h"
#include "media/MediaEngine.h"
#include "media/PeerSession.h"
#include "media/RemoteAudioTrack.h"
#include "media/RemoteVideoTrack.h"
#include "media/ScreenCapturer.h"
#include "media/ToneSource.h"
#include "media/VideoFrameSink.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace parlino::voice::livekit;
using namespace parlino::voice::media;
using parlino::test::FakeSignalServer;
using parlino::test::kToneRms;
using parlino::test::LevelSink;
using parlino::test::waitUntil;

namespace {

// One timeout for every wait that needs media negotiated and flowing.
constexpr int kMediaTimeoutMs = 30000;

// Counts pictures and keeps the latest size; written on the decoding thread.
class SizeSink final : public VideoFrameSink
{
public:
    // Width and height are stored separately, so showing() only succeeds once both match a frame's
    // size.
    void onVideoFrame(const VideoFrameView& frame) override
    {
        m_width.store(frame.width);
        m_height.store(frame.height);
        m_frames.fetch_add(1);
    }
    bool showing(int width, int height) const
    {
        return m_width.load() == width && m_height.load() == height;
    }
    int frames() const { return m_frames.load(); }

private:
    std::atomic<int> m_width{0};
    std::atomic<int> m_height{0};
    std::atomic<int> m_frames{0};
};

class RoomTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every join makes the local identity "me" and adds one other participant publishing
        // TR_other. subscriber_primary is read when the join is built, so tests set that field
        // before connectRoom.
        server.customizeJoin = [this](wire::JoinResponse& join) {
            join.mutable_participant()->set_identity("me");
            auto* other = join.add_other_participants();
            other->set_sid("PA_other");
            other->set_identity("other");
            other->set_name("Other");
            auto* track = other->add_tracks();
            track->set_sid("TR_other");
            track->set_type(wire::AUDIO);
            track->set_source(wire::MICROPHONE);
            track->set_name("microphone");
            join.set_subscriber_primary(subscriberPrimary);
        };
        // Every request the room sends is answered by serve().
        server.onRequest = [this](const wire::SignalRequest& r) { serve(r); };

        // sfuIn receives what the room publishes, and sfuOut sends media to the room's subscriber
        // connection. Each trickles its candidates with the matching target.
        PeerSession::Callbacks in;
        in.iceCandidate = [this](const IceCandidate& c) { trickle(c, wire::PUBLISHER); };
        // Keeping the shared_ptr holds the received track alive, and its audio is measured in
        // forwarded.
        in.remoteAudioTrack = [this](std::shared_ptr<RemoteAudioTrack> track) {
            track->setSink(&forwarded);
            fromClient = std::move(track);
        };
        in.remoteVideoTrack = [this](std::shared_ptr<RemoteVideoTrack> track) {
            track->setSink(&forwardedPictures);
            fromClientVideo = std::move(track);
        };
        PeerSession::Callbacks out;
        out.iceCandidate = [this](const IceCandidate& c) { trickle(c, wire::SUBSCRIBER); };
        // Both peers use the sfu engine, which runs on the GUI dispatcher with loopback allowed.
        sfuIn = sfu.createPeer({}, in);
        sfuOut = sfu.createPeer({}, out);
        ASSERT_TRUE(sfuIn && sfuOut);
    }

    // Detaches every sink this fixture handed out, so no track or room is left holding pointers to
    // the sink members.
    void TearDown() override
    {
        if (fromClient)
            fromClient->setSink(nullptr);
        if (fromClientVideo)
            fromClientVideo->setSink(nullptr);
        room.setVideoSink(QStringLiteral("other"), TrackSource::ScreenShare, nullptr);
        room.setAudioSink(QStringLiteral("other"), TrackSource::Microphone, nullptr);
    }

    // What a forwarding unit would answer.
    void serve(const wire::SignalRequest& request)
    {
        // Only offers, answers, trickles and addTrack get replies; serve runs on every request the
        // signal server receives.
        switch (request.message_case()) {
        case wire::SignalRequest::kOffer: {
            // offers and lastOffer let tests check whether renegotiation happened and what the
            // newest offer contains.
            ++offers;
            lastOffer = request.offer().sdp();
            // The room's publisher offer is applied to sfuIn, and the answer it generates is sent
            // back.
            sfuIn->setRemoteDescription({SessionDescription::Type::Offer, request.offer().sdp()},
                                        [this](MediaResult<bool> applied) {
                                            ASSERT_TRUE(applied.ok()) << applied.error;
                                            sfuIn->setLocalDescription(
                                                [this](MediaResult<SessionDescription> answer) {
                                                    wire::SignalResponse r;
                                                    r.mutable_answer()->set_type("answer");
                                                    r.mutable_answer()->set_sdp(answer.value.sdp);
                                                    server.send(r);
                                                });
                                        });
            break;
        }
        case wire::SignalRequest::kAnswer:
            // The room's answer to an offer made by sfuOut; the result is ignored.
            sfuOut->setRemoteDescription({SessionDescription::Type::Answer, request.answer().sdp()},
                                         [](MediaResult<bool>) {});
            break;
        case wire::SignalRequest::kTrickle: {
            // Parses the candidate JSON that trickle() builds, then routes by target: PUBLISHER
            // goes to sfuIn, anything else to sfuOut.
            const auto json = QJsonDocument::fromJson(
                                  QByteArray::fromStdString(request.trickle().candidateinit()))
                                  .object();
            IceCandidate c{json.value(QStringLiteral("sdpMid")).toString().toStdString(),
                           json.value(QStringLiteral("sdpMLineIndex")).toInt(),
                           json.value(QStringLiteral("candidate")).toString().toStdString()};
            (request.trickle().target() == wire::PUBLISHER ? sfuIn : sfuOut)->addIceCandidate(c);
            break;
        }
        // Confirms any addTrack with the fixed sid TR_mine, echoing the request's cid along with
        // name, type and source. Every local publication in these tests therefore gets that sid.
        case wire::SignalRequest::kAddTrack: {
            wire::SignalResponse r;
            r.mutable_track_published()->set_cid(request.add_track().cid());
            auto* track = r.mutable_track_published()->mutable_track();
            track->set_sid("TR_mine");
            track->set_name(request.add_track().name());
            track->set_type(request.add_track().type());
            track->set_source(request.add_track().source());
            server.send(r);
            break;
        }
        // Other requests such as mute or sync state are only recorded by the fake server, where
        // tests count them.
        default:
            break;
        }
    }

    // Serialises a candidate as compact JSON with the three fields the kTrickle branch reads back.
    void trickle(const IceCandidate& c, wire::SignalTarget target)
    {
        QJsonObject json{{QStringLiteral("candidate"), QString::fromStdString(c.candidate)},
                         {QStringLiteral("sdpMid"), QString::fromStdString(c.sdpMid)},
                         {QStringLiteral("sdpMLineIndex"), c.sdpMLineIndex}};
        wire::SignalResponse r;
        r.mutable_trickle()->set_candidateinit(
            QJsonDocument(json).toJson(QJsonDocument::Compact).toStdString());
        r.mutable_trickle()->set_target(target);
        server.send(r);
    }

    // The other participant's microphone, offered to the room's subscriber connection.
    void offerRemoteMicrophone()
    {
        // The stream id joins participant sid and track sid with '|', the same form the
        // screen-share test uses.
        sfuOutTrack = sfuOut->addAudioTrack("TR_other", "PA_other|TR_other", &remoteTone);
        ASSERT_TRUE(sfuOutTrack);
        sfuOut->setLocalDescription([this](MediaResult<SessionDescription> offer) {
            ASSERT_TRUE(offer.ok()) << offer.error;
            wire::SignalResponse r;
            r.mutable_offer()->set_type("offer");
            r.mutable_offer()->set_sdp(offer.value.sdp);
            server.send(r);
        });
    }

    // In subscriber-primary mode the remote microphone is offered only after the signal connection
    // is up. Either way, success means connected fired exactly once.
    bool connectRoom()
    {
        QSignalSpy connectedSpy(&room, &Room::connected);
        if (!room.connectToRoom(server.url(), QStringLiteral("token")))
            return false;
        if (subscriberPrimary) {
            if (!waitUntil([&] { return server.connected(); }))
                return false;
            offerRemoteMicrophone();
        }
        return waitUntil([&] { return connectedSpy.count() == 1; }, kMediaTimeoutMs);
    }

    // Keeps polling until the measured RMS sits inside the range, so a level that settles late
    // still passes.
    static bool levelBetween(const LevelSink& sink, double low, double high)
    {
        return waitUntil([&] { return sink.rms() >= low && sink.rms() <= high; }, kMediaTimeoutMs);
    }

    // Read by customizeJoin, so it must be set before connectRoom.
    bool subscriberPrimary = false;
    ToneSource remoteTone{440.0, static_cast<float>(parlino::test::kToneAmplitude)};
    ToneSource micTone{440.0, static_cast<float>(parlino::test::kToneAmplitude)};
    // Its RMS is 0.05 / √2 ≈ 0.035, the level checked after the microphone source is replaced.
    ToneSource quietTone{660.0, 0.05F};
    LevelSink forwarded;
    LevelSink played;
    FakeSignalServer server;
    MediaEngine sfu{parlino::test::guiDispatcher(), MediaEngine::Options{.allowLoopback = true}};
    std::unique_ptr<PeerSession> sfuIn;
    std::unique_ptr<PeerSession> sfuOut;
    std::unique_ptr<LocalAudioTrack> sfuOutTrack;
    std::shared_ptr<RemoteAudioTrack> fromClient;
    std::shared_ptr<RemoteVideoTrack> fromClientVideo;
    SizeSink forwardedPictures;
    SizeSink shownPictures;
    std::unique_ptr<ScreenCapturer> remoteCapturer;
    std::unique_ptr<LocalVideoTrack> sfuOutVideo;
    int offers = 0;
    std::string lastOffer;
    // Declared last, so the room is destroyed before the engine, sessions, tracks and sinks above
    // it.
    Room room{Room::Options{.allowLoopbackMedia = true}};
};

TEST_F(RoomTest, RemoteMicrophoneIsSubscribedAndPlayedAtItsVolume)
{
    // Makes connectRoom offer the remote microphone through sfuOut.
    subscriberPrimary = true;
    QSignalSpy joinedParticipants(&room, &Room::participantConnected);
    QSignalSpy subscribed(&room, &Room::trackSubscribed);
    // The sink is set before the participant is known, and the test expects it to be used once the
    // track arrives.
    room.setAudioSink(QStringLiteral("other"), TrackSource::Microphone, &played);
    ASSERT_TRUE(connectRoom());
    EXPECT_EQ(room.state(), Room::State::Connected);
    ASSERT_EQ(joinedParticipants.count(), 1);
    EXPECT_EQ(joinedParticipants.at(0).at(0).toString(), QStringLiteral("other"));
    ASSERT_NE(room.remoteParticipant(QStringLiteral("other")), nullptr);
    EXPECT_EQ(room.remoteParticipant(QStringLiteral("other"))->name, QStringLiteral("Other"));

    ASSERT_TRUE(waitUntil([&] { return subscribed.count() == 1; }, kMediaTimeoutMs));
    EXPECT_EQ(subscribed.at(0).at(0).toString(), QStringLiteral("other"));
    const auto publication = subscribed.at(0).at(1).value<TrackPublication>();
    EXPECT_EQ(publication.sid, QStringLiteral("TR_other"));
    EXPECT_EQ(publication.source, TrackSource::Microphone);

    // At volume 1 the level stays within ±40% of the tone's RMS. Volume 2 moves it to between 1.4
    // and 2.6 times, and volume 0 must give exactly zero.
    EXPECT_TRUE(levelBetween(played, kToneRms * 0.6, kToneRms * 1.4)) << played.rms();
    room.setVolume(QStringLiteral("other"), TrackSource::Microphone, 2.0);
    EXPECT_TRUE(levelBetween(played, kToneRms * 1.4, kToneRms * 2.6)) << played.rms();
    room.setVolume(QStringLiteral("other"), TrackSource::Microphone, 0.0);
    EXPECT_TRUE(levelBetween(played, 0.0, 0.0)) << played.rms();
    // Screen-share audio keeps its own volume.
    EXPECT_DOUBLE_EQ(room.volume(QStringLiteral("other"), TrackSource::ScreenShareAudio), 1.0);
}

TEST_F(RoomTest, MicrophoneIsPublishedUnderItsNameAndMutedForEveryone)
{
    QSignalSpy published(&room, &Room::localTrackPublished);
    ASSERT_TRUE(connectRoom());
    ASSERT_TRUE(room.publishMicrophone(&micTone));
    // A second microphone is refused while one is already published.
    EXPECT_FALSE(room.publishMicrophone(&quietTone));

    ASSERT_TRUE(waitUntil([&] { return published.count() == 1; }));
    // Exactly one addTrack must have been sent, with the microphone's name, type and source, DTX
    // left enabled and not muted.
    ASSERT_EQ(server.count(wire::SignalRequest::kAddTrack), 1);
    for (const auto& r : server.received) {
        if (r.message_case() != wire::SignalRequest::kAddTrack)
            continue;
        EXPECT_EQ(r.add_track().name(), "microphone");
        EXPECT_EQ(r.add_track().type(), wire::AUDIO);
        EXPECT_EQ(r.add_track().source(), wire::MICROPHONE);
        EXPECT_FALSE(r.add_track().disable_dtx());
        EXPECT_FALSE(r.add_track().muted());
    }
    // The publication carries the sid from the server's reply, not one made up on the client.
    EXPECT_EQ(published.at(0).at(0).value<TrackPublication>().sid, QStringLiteral("TR_mine"));

    EXPECT_TRUE(levelBetween(forwarded, kToneRms * 0.6, kToneRms * 1.4)) << forwarded.rms();
    // The publisher offer negotiated Opus at 48 kHz.
    EXPECT_NE(lastOffer.find("opus/48000"), std::string::npos);

    // Disabling sends one mute request for TR_mine with muted set, and the forwarded level drops
    // to near silence.
    room.setMicrophoneEnabled(false);
    EXPECT_FALSE(room.isMicrophoneEnabled());
    ASSERT_TRUE(waitUntil([&] { return server.count(wire::SignalRequest::kMute) == 1; }));
    EXPECT_EQ(server.received.back().mute().sid(), "TR_mine");
    EXPECT_TRUE(server.received.back().mute().muted());
    EXPECT_TRUE(levelBetween(forwarded, 0.0, 0.01)) << forwarded.rms();

    // Replacing the source swaps the audio without another offer.
    room.setMicrophoneEnabled(true);
    // Counted after re-enabling, so only the source replacement is checked for renegotiation.
    const int offersBefore = offers;
    ASSERT_TRUE(room.replaceMicrophoneSource(&quietTone));
    const double quietRms = 0.05 / 1.4142;
    EXPECT_TRUE(levelBetween(forwarded, quietRms * 0.5, quietRms * 1.5)) << forwarded.rms();
    EXPECT_EQ(offers, offersBefore);
}

TEST_F(RoomTest, SpeakerQualityAndParticipantUpdatesBecomeRoomEvents)
{
    QSignalSpy speakers(&room, &Room::activeSpeakersChanged);
    QSignalSpy quality(&room, &Room::connectionQualityChanged);
    QSignalSpy muted(&room, &Room::trackMuted);
    QSignalSpy unpublished(&room, &Room::trackUnpublished);
    QSignalSpy left(&room, &Room::participantDisconnected);
    ASSERT_TRUE(connectRoom());

    // One response is reused for four messages, each cleared before the next is built.
    wire::SignalResponse r;
    auto* speaker = r.mutable_speakers_changed()->add_speakers();
    speaker->set_sid("PA_other");
    speaker->set_active(true);
    speaker->set_level(0.8F);
    server.send(r);
    r.Clear();
    auto* mine = r.mutable_connection_quality()->add_updates();
    mine->set_participant_sid("PA_me");
    // The local and remote entries both change, giving two quality events, the local one first.
    mine->set_quality(wire::EXCELLENT);
    auto* theirs = r.mutable_connection_quality()->add_updates();
    theirs->set_participant_sid("PA_other");
    theirs->set_quality(wire::POOR);
    server.send(r);
    r.Clear();
    auto* other = r.mutable_update()->add_participants();
    other->set_sid("PA_other");
    other->set_identity("other");
    // Version 2 marks TR_other muted, which gives the single trackMuted event.
    other->set_version(2);
    auto* track = other->add_tracks();
    track->set_sid("TR_other");
    track->set_source(wire::MICROPHONE);
    track->set_muted(true);
    server.send(r);
    r.Clear();
    auto* gone = r.mutable_update()->add_participants();
    gone->set_sid("PA_other");
    gone->set_identity("other");
    // The last message, so waiting for its disconnect event covers the earlier ones. Its track is
    // reported unpublished before the participant leaves.
    gone->set_state(wire::ParticipantInfo::DISCONNECTED);
    server.send(r);

    ASSERT_TRUE(waitUntil([&] { return left.count() == 1; }));
    ASSERT_EQ(speakers.count(), 1);
    EXPECT_EQ(speakers.at(0).at(0).toStringList(), QStringList{QStringLiteral("other")});
    ASSERT_EQ(quality.count(), 2);
    EXPECT_EQ(quality.at(0).at(0).toString(), QStringLiteral("me"));
    EXPECT_EQ(quality.at(0).at(1).value<ConnectionQuality>(), ConnectionQuality::Excellent);
    EXPECT_EQ(quality.at(1).at(1).value<ConnectionQuality>(), ConnectionQuality::Poor);
    ASSERT_EQ(muted.count(), 1);
    EXPECT_EQ(muted.at(0).at(1).value<TrackPublication>().sid, QStringLiteral("TR_other"));
    ASSERT_EQ(unpublished.count(), 1);
    EXPECT_TRUE(room.remoteParticipants().isEmpty());
}

TEST_F(RoomTest, DroppedSignalIsResumedWithTheSessionState)
{
    QSignalSpy published(&room, &Room::localTrackPublished);
    QSignalSpy reconnecting(&room, &Room::reconnecting);
    QSignalSpy reconnected(&room, &Room::reconnected);
    QSignalSpy disconnected(&room, &Room::disconnected);
    ASSERT_TRUE(connectRoom());
    ASSERT_TRUE(room.publishMicrophone(&micTone));
    ASSERT_TRUE(waitUntil([&] { return published.count() == 1; }));

    // After the drop the room reconnects once, never reports disconnected, and ends up Connected
    // again.
    server.dropConnection();
    ASSERT_TRUE(waitUntil([&] { return reconnected.count() == 1; }));
    EXPECT_EQ(reconnecting.count(), 1);
    EXPECT_EQ(disconnected.count(), 0);
    EXPECT_EQ(room.state(), Room::State::Connected);

    // The resume request asks for reconnect=1 with the local participant's sid.
    const QUrlQuery query(server.requestUrls.back());
    EXPECT_EQ(query.queryItemValue(QStringLiteral("reconnect")), QStringLiteral("1"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("sid")), QStringLiteral("PA_me"));
    // The sync state lists exactly the one published track, TR_mine, as a microphone.
    ASSERT_TRUE(waitUntil([&] { return server.count(wire::SignalRequest::kSyncState) == 1; }));
    for (const auto& r : server.received) {
        if (r.message_case() != wire::SignalRequest::kSyncState)
            continue;
        ASSERT_EQ(r.sync_state().publish_tracks_size(), 1);
        EXPECT_EQ(r.sync_state().publish_tracks(0).track().sid(), "TR_mine");
        EXPECT_EQ(r.sync_state().publish_tracks(0).track().source(), wire::MICROPHONE);
    }
}

TEST_F(RoomTest, RefusedResumeDisconnectsTheRoomOnce)
{
    QSignalSpy reconnecting(&room, &Room::reconnecting);
    QSignalSpy disconnected(&room, &Room::disconnected);
    // The fake server refuses resumption, so the drop has to end the room.
    server.refuseResume = true;
    ASSERT_TRUE(connectRoom());
    server.dropConnection();
    ASSERT_TRUE(waitUntil([&] { return disconnected.count() == 1; }));
    EXPECT_EQ(reconnecting.count(), 1);
    EXPECT_EQ(room.state(), Room::State::Disconnected);
    // Flushes queued events so a second disconnected emission would show up.
    QCoreApplication::processEvents();
    EXPECT_EQ(disconnected.count(), 1);
}

TEST_F(RoomTest, InsecureAddressIsRefusedBeforeConnecting)
{
    EXPECT_FALSE(room.connectToRoom(QStringLiteral("ws://media.example.com"), "token"));
    EXPECT_EQ(room.state(), Room::State::Disconnected);
    EXPECT_TRUE(server.requestUrls.empty());
}

// The returned pointer aims into server.received and stays valid only while that list is
// unchanged.
const wire::AddTrackRequest* lastAddTrack(const FakeSignalServer& server)
{
    const wire::AddTrackRequest* found = nullptr;
    for (const auto& r : server.received) {
        if (r.message_case() == wire::SignalRequest::kAddTrack)
            found = &r.add_track();
    }
    return found;
}

TEST_F(RoomTest, ScreenShareIsPublishedAsVideoAndStoppedByUnpublishing)
{
    QSignalSpy published(&room, &Room::localTrackPublished);
    QSignalSpy unpublished(&room, &Room::localTrackUnpublished);
    // Refused before the room is connected.
    EXPECT_FALSE(room.publishScreenShare(ScreenCapturer::createPattern({}, {})));
    ASSERT_TRUE(connectRoom());
    // The share is advertised as 1280x720 from these settings, while the pattern really captures
    // 320x180.
    const ScreenShareSettings settings{ScreenShareResolution::P720, 30};
    ASSERT_TRUE(room.publishScreenShare(
        ScreenCapturer::createPattern({.width = 320, .height = 180}, {.frameRate = 15}), settings));
    // A second share is refused while one is published, and so is a null capturer.
    EXPECT_FALSE(room.publishScreenShare(ScreenCapturer::createPattern({}, {})));
    EXPECT_FALSE(room.publishScreenShare(nullptr));

    ASSERT_TRUE(waitUntil([&] { return published.count() == 1; }));
    const auto* request = lastAddTrack(server);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->name(), "screen_share");
    EXPECT_EQ(request->type(), wire::VIDEO);
    EXPECT_EQ(request->source(), wire::SCREEN_SHARE);
    EXPECT_EQ(request->width(), 1280U);
    EXPECT_EQ(request->height(), 720U);
    const auto publication = published.at(0).at(0).value<TrackPublication>();
    EXPECT_EQ(publication.sid, QStringLiteral("TR_mine"));
    EXPECT_EQ(publication.source, TrackSource::ScreenShare);
    EXPECT_FALSE(publication.audio);
    EXPECT_TRUE(room.isScreenSharePublished());

    // The forwarding side receives the pictures at their captured size.
    ASSERT_TRUE(waitUntil([&] { return forwardedPictures.showing(320, 180); }, kMediaTimeoutMs))
        << forwardedPictures.frames();
    ASSERT_TRUE(waitUntil([&] { return lastOffer.find("m=video") != std::string::npos; }));

    const int offersBefore = offers;
    // Unpublishing triggers a new offer whose video section is inactive. A second unpublish emits
    // nothing.
    room.unpublishScreenShare();
    EXPECT_FALSE(room.isScreenSharePublished());
    ASSERT_EQ(unpublished.count(), 1);
    EXPECT_EQ(unpublished.at(0).at(0).value<TrackPublication>().source, TrackSource::ScreenShare);
    // The sender is removed: the next offer no longer sends video.
    ASSERT_TRUE(waitUntil([&] { return offers > offersBefore; }));
    const auto video = lastOffer.find("m=video");
    ASSERT_NE(video, std::string::npos);
    EXPECT_NE(lastOffer.find("a=inactive", video), std::string::npos);
    room.unpublishScreenShare();
    EXPECT_EQ(unpublished.count(), 1);
}

TEST_F(RoomTest, EndedCaptureUnpublishesTheShareAndSaysWhy)
{
    QSignalSpy published(&room, &Room::localTrackPublished);
    QSignalSpy unpublished(&room, &Room::localTrackUnpublished);
    QSignalSpy ended(&room, &Room::screenShareEnded);
    ASSERT_TRUE(connectRoom());
    // Goes away after a few pictures, as a closed window does.
    ASSERT_TRUE(room.publishScreenShare(ScreenCapturer::createPattern(
        {.width = 64, .height = 64, .endAfterFrames = 10}, {.frameRate = 30})));
    ASSERT_TRUE(waitUntil([&] { return ended.count() == 1; }));
    EXPECT_FALSE(ended.at(0).at(0).toString().isEmpty());
    EXPECT_FALSE(room.isScreenSharePublished());
    // Whether it ended before or after the server confirmed it, nothing stays published.
    QCoreApplication::processEvents();
    // Unpublished must match published, which covers an end that comes before the server confirms
    // the share as well as after.
    EXPECT_EQ(unpublished.count(), published.count());
    // A new share can start.
    EXPECT_TRUE(room.publishScreenShare(ScreenCapturer::createPattern({}, {})));
}

// Whether the participant update or the media comes first, the share is subscribed once.
class RoomScreenShareOrderTest : public RoomTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(RoomScreenShareOrderTest, RemoteScreenShareIsSubscribedWithItsSourceAndShown)
{
    // True sends the remote media before the participant update, false sends the update first.
    const bool mediaFirst = GetParam();
    QSignalSpy remotePublished(&room, &Room::trackPublished);
    QSignalSpy subscribed(&room, &Room::trackSubscribed);
    QSignalSpy unsubscribed(&room, &Room::trackUnsubscribed);
    room.setVideoSink(QStringLiteral("other"), TrackSource::ScreenShare, &shownPictures);
    ASSERT_TRUE(connectRoom());

    // Builds an update for "other" at the given version, always with the microphone and, when
    // sharing, with TR_screen as screen-share video.
    auto participantWith = [](bool sharing, int version) {
        wire::SignalResponse r;
        auto* other = r.mutable_update()->add_participants();
        other->set_sid("PA_other");
        other->set_identity("other");
        other->set_version(static_cast<quint32>(version));
        auto* mic = other->add_tracks();
        mic->set_sid("TR_other");
        mic->set_type(wire::AUDIO);
        mic->set_source(wire::MICROPHONE);
        if (sharing) {
            auto* screen = other->add_tracks();
            screen->set_sid("TR_screen");
            screen->set_type(wire::VIDEO);
            screen->set_source(wire::SCREEN_SHARE);
            screen->set_name("screen_share");
        }
        return r;
    };
    if (!mediaFirst)
        server.send(participantWith(true, 2));

    remoteCapturer =
        ScreenCapturer::createPattern({.width = 480, .height = 270}, {.frameRate = 15});
    std::string error;
    // Uses the same '|'-joined sid pair as the stream id.
    sfuOutVideo =
        sfuOut->addVideoTrack("TR_screen", "PA_other|TR_screen", *remoteCapturer, {}, &error);
    ASSERT_TRUE(sfuOutVideo) << error;
    // The pattern capturer runs on the GUI dispatcher, and its error callback is ignored.
    remoteCapturer->start(parlino::test::guiDispatcher(), [](const std::string&) {});
    sfuOut->setLocalDescription([this](MediaResult<SessionDescription> offer) {
        ASSERT_TRUE(offer.ok()) << offer.error;
        wire::SignalResponse r;
        r.mutable_offer()->set_type("offer");
        r.mutable_offer()->set_sdp(offer.value.sdp);
        server.send(r);
    });

    if (mediaFirst) {
        // The room answers after the track reached it, still unknown to the roster.
        ASSERT_TRUE(waitUntil([&] { return server.count(wire::SignalRequest::kAnswer) == 1; }));
        EXPECT_EQ(subscribed.count(), 0);
        server.send(participantWith(true, 2));
    }
    ASSERT_TRUE(waitUntil([&] { return subscribed.count() == 1; }, kMediaTimeoutMs));
    EXPECT_EQ(subscribed.at(0).at(0).toString(), QStringLiteral("other"));
    const auto publication = subscribed.at(0).at(1).value<TrackPublication>();
    EXPECT_EQ(publication.sid, QStringLiteral("TR_screen"));
    EXPECT_EQ(publication.source, TrackSource::ScreenShare);
    // At least one trackPublished was seen, and the latest is the screen share.
    ASSERT_GE(remotePublished.count(), 1);
    EXPECT_EQ(remotePublished.last().at(1).value<TrackPublication>().source,
              TrackSource::ScreenShare);
    ASSERT_TRUE(waitUntil([&] { return shownPictures.showing(480, 270); }, kMediaTimeoutMs))
        << shownPictures.frames();

    // The sharer stops: the publication goes away and the subscription with it.
    server.send(participantWith(false, 3));
    ASSERT_TRUE(waitUntil([&] { return unsubscribed.count() == 1; }));
    EXPECT_EQ(unsubscribed.at(0).at(0).toString(), QStringLiteral("other"));
    EXPECT_EQ(unsubscribed.at(0).at(1).value<TrackPublication>().source, TrackSource::ScreenShare);
    remoteCapturer->stop();
}

INSTANTIATE_TEST_SUITE_P(Orders, RoomScreenShareOrderTest, ::testing::Bool());

TEST_F(RoomTest, ServerLeaveDisconnectsTheRoom)
{
    QSignalSpy disconnected(&room, &Room::disconnected);
    ASSERT_TRUE(connectRoom());
    wire::SignalResponse r;
    // The server's leave message has to end the room completely.
    r.mutable_leave()->set_reason(wire::ROOM_DELETED);
    server.send(r);
    ASSERT_TRUE(waitUntil([&] { return disconnected.count() == 1; }));
    EXPECT_EQ(room.state(), Room::State::Disconnected);
    // The room empties its participant list, and both microphone and screen-share publishing are
    // refused afterwards.
    EXPECT_TRUE(room.remoteParticipants().isEmpty());
    EXPECT_FALSE(room.publishMicrophone(&micTone));
    EXPECT_FALSE(room.publishScreenShare(ScreenCapturer::createPattern({}, {})));
}

} // namespace
