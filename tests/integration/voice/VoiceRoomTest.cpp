// Two of our client's rooms in one voice channel of the real local service: tokens from the
// service's voice join, signalling on /rtc, media through the service's media server.

#include "VoiceRoomHarness.h"
#include "media/ScreenCapturer.h"
#include "media/ToneSource.h"
#include "media/VideoFrameSink.h"
#include "voice/livekit/RoomTypes.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace parlino::test;
using parlino::voice::livekit::Room;
using parlino::voice::livekit::ScreenShareResolution;
using parlino::voice::livekit::ScreenShareSettings;
using parlino::voice::livekit::TrackPublication;
using parlino::voice::livekit::TrackSource;
using parlino::voice::media::ScreenCapturer;
using parlino::voice::media::ToneSource;
using parlino::voice::media::VideoFrameSink;
using parlino::voice::media::VideoFrameView;

namespace {

// Limit in milliseconds for each wait on media or signalling.
constexpr int kMediaTimeoutMs = 30000;
// A 0.3 sine has an RMS of about 0.21; anything above this is the tone, not codec noise.
constexpr double kHeard = 0.05;
// RMS below which a side counts as silent; values between kSilent and kHeard satisfy neither
// check.
constexpr double kSilent = 0.005;

// Counts received pictures and keeps the latest size; written on the decoding thread.
class ReceivedVideo final : public VideoFrameSink
{
public:
    void onVideoFrame(const VideoFrameView& frame) override
    {
        m_width.store(frame.width);
        m_height.store(frame.height);
        m_frames.fetch_add(1);
    }
    // True once the latest picture has exactly this size; it stays true until a picture of another
    // size arrives.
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

// Scans the captured signal arguments: argument 0 is the participant identity and argument 1 a
// TrackPublication, the layout of the track signals spied on in these tests.
bool hasSource(const QList<QVariantList>& signalArgs, const QString& identity, TrackSource source)
{
    return std::any_of(signalArgs.cbegin(), signalArgs.cend(), [&](const QVariantList& args) {
        return args.at(0).toString() == identity &&
               args.at(1).value<TrackPublication>().source == source;
    });
}

// Each test gets its own local service; SetUp joins "demo" as alice and "ada" as bob to the Lounge
// voice channel, and the rooms are connected only inside the tests.
class VoiceRoomTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body.
        ASSERT_TRUE(service.isRunning()) << service.startupLog().toStdString();
        channelId = voiceChannelId(service, "Lounge");
        ASSERT_FALSE(channelId.isEmpty());
        alice = joinVoice(service, "demo", channelId);
        bob = joinVoice(service, "ada", channelId);
        ASSERT_FALSE(alice.roomToken.isEmpty());
        ASSERT_FALSE(bob.roomToken.isEmpty());
    }

    void TearDown() override
    {
        // Both rooms always get the same cleanup, whether or not a test connected them; every sink
        // either of them could hold is cleared before disconnecting.
        for (Room* room : {&aliceRoom, &bobRoom}) {
            room->setVideoSink(alice.userId, TrackSource::ScreenShare, nullptr);
            room->setAudioSink(alice.userId, TrackSource::Microphone, nullptr);
            room->setAudioSink(bob.userId, TrackSource::Microphone, nullptr);
            room->disconnectFromRoom();
        }
    }

    // connectToRoom only starts the attempt, so success means the room reaches Connected before
    // the timeout.
    static bool connect(Room& room, const VoiceUser& user)
    {
        if (!room.connectToRoom(user.roomUrl, user.roomToken))
            return false;
        return waitUntil([&] { return room.state() == Room::State::Connected; }, kMediaTimeoutMs);
    }

    // Both connected, both publishing, each hearing the other.
    void joinBothAndTalk()
    {
        // A failed ASSERT here returns only from this helper, not from the calling test.
        ASSERT_TRUE(connect(aliceRoom, alice));
        ASSERT_TRUE(connect(bobRoom, bob));
        // Sinks go in before publishing, so the first decoded frames are not lost.
        aliceRoom.setAudioSink(bob.userId, TrackSource::Microphone, &aliceHears);
        bobRoom.setAudioSink(alice.userId, TrackSource::Microphone, &bobHears);
        ASSERT_TRUE(aliceRoom.publishMicrophone(&aliceTone));
        ASSERT_TRUE(bobRoom.publishMicrophone(&bobTone));
        // The message gives both rms and frame count, to tell "no frames arrived" from "frames
        // arrived but were quiet".
        ASSERT_TRUE(waitUntil([&] { return bobHears.rms() > kHeard; }, kMediaTimeoutMs))
            << "bob hears " << bobHears.rms() << " after " << bobHears.frames() << " frames";
        ASSERT_TRUE(waitUntil([&] { return aliceHears.rms() > kHeard; }, kMediaTimeoutMs))
            << "alice hears " << aliceHears.rms() << " after " << aliceHears.frames() << " frames";
    }

    LocalServiceProcess service;
    QString channelId;
    VoiceUser alice;
    VoiceUser bob;
    // Members are destroyed in reverse order, so the tones and sinks below go before these rooms;
    // TearDown detaches the sinks first.
    Room aliceRoom{Room::Options{.allowLoopbackMedia = true}};
    Room bobRoom{Room::Options{.allowLoopbackMedia = true}};
    // Different pitches at amplitude 0.3 for each side.
    ToneSource aliceTone{440.0, 0.3F};
    ToneSource bobTone{660.0, 0.3F};
    ReceivedAudio aliceHears;
    ReceivedAudio bobHears;
    ReceivedVideo bobSees;
};

TEST_F(VoiceRoomTest, EachParticipantHearsTheOther)
{
    joinBothAndTalk();
    // Null when the room does not know that identity.
    const auto* seenByBob = bobRoom.remoteParticipant(alice.userId);
    ASSERT_NE(seenByBob, nullptr);
    EXPECT_EQ(seenByBob->identity, alice.userId);
    ASSERT_NE(aliceRoom.remoteParticipant(bob.userId), nullptr);
}

TEST_F(VoiceRoomTest, MutedMicrophoneFallsSilentAndIsShownMuted)
{
    joinBothAndTalk();
    // The spy is attached before muting so the signal cannot be missed.
    QSignalSpy muted(&bobRoom, &Room::trackMuted);
    aliceRoom.setMicrophoneEnabled(false);
    ASSERT_TRUE(waitUntil([&] { return bobHears.rms() < kSilent; }, kMediaTimeoutMs))
        << bobHears.rms();
    ASSERT_TRUE(waitUntil([&] { return !muted.isEmpty(); }, kMediaTimeoutMs));
    // The first argument of trackMuted is the identity of the muted participant.
    EXPECT_EQ(muted.first().at(0).toString(), alice.userId);
    // Bob is still heard: only the muted side went quiet.
    EXPECT_GT(aliceHears.rms(), kHeard);

    aliceRoom.setMicrophoneEnabled(true);
    EXPECT_TRUE(waitUntil([&] { return bobHears.rms() > kHeard; }, kMediaTimeoutMs));
}

TEST_F(VoiceRoomTest, ServerMuteRequestMutesThePublisher)
{
    joinBothAndTalk();
    QSignalSpy localMuted(&aliceRoom, &Room::trackMuted);
    QSignalSpy remoteMuted(&bobRoom, &Room::trackMuted);
    // The control endpoint asks the server to mute alice; 204 means it accepted the request.
    const ControlAnswer answer = service.control(
        "POST", "/control/rtc/mute",
        QJsonObject{{"room", "channel:" + channelId}, {"identity", alice.userId}, {"muted", true}});
    ASSERT_EQ(answer.status, 204);
    // Both alice's own room and bob's view must report the mute, which shows the client carried
    // out the server's request.
    ASSERT_TRUE(waitUntil([&] { return !localMuted.isEmpty() && !remoteMuted.isEmpty(); },
                          kMediaTimeoutMs));
    EXPECT_FALSE(aliceRoom.isMicrophoneEnabled());
    EXPECT_TRUE(waitUntil([&] { return bobHears.rms() < kSilent; }, kMediaTimeoutMs));
}

TEST_F(VoiceRoomTest, VolumeZeroSilencesOnlyThatParticipant)
{
    joinBothAndTalk();
    // Volume applies only to bob's playback of alice, so alice still hears bob at full level.
    bobRoom.setVolume(alice.userId, TrackSource::Microphone, 0.0);
    ASSERT_TRUE(waitUntil([&] { return bobHears.rms() < kSilent; }, kMediaTimeoutMs))
        << bobHears.rms();
    EXPECT_GT(aliceHears.rms(), kHeard);
    bobRoom.setVolume(alice.userId, TrackSource::Microphone, 1.0);
    EXPECT_TRUE(waitUntil([&] { return bobHears.rms() > kHeard; }, kMediaTimeoutMs));
}

TEST_F(VoiceRoomTest, SpeakingIsDetectedForTheTalkingSideOnly)
{
    ASSERT_TRUE(connect(aliceRoom, alice));
    ASSERT_TRUE(connect(bobRoom, bob));
    aliceRoom.setAudioSink(bob.userId, TrackSource::Microphone, &aliceHears);
    bobRoom.setAudioSink(alice.userId, TrackSource::Microphone, &bobHears);
    // Amplitude 0, so bob publishes a real track that carries only silence.
    ToneSource bobSilence{660.0, 0.0F};
    QStringList bobSeesSpeaking;
    QObject::connect(&bobRoom, &Room::activeSpeakersChanged,
                     [&](const QStringList& identities) { bobSeesSpeaking = identities; });
    ASSERT_TRUE(aliceRoom.publishMicrophone(&aliceTone));
    ASSERT_TRUE(bobRoom.publishMicrophone(&bobSilence));

    // bobHears.speaking() comes from the local detector on the received audio, not from the
    // server.
    ASSERT_TRUE(waitUntil([&] { return bobHears.speaking(); }, kMediaTimeoutMs));
    // Bob's silence has reached Alice for a while by the time the server names the speakers.
    ASSERT_TRUE(waitUntil([&] { return aliceHears.frames() > 50; }, kMediaTimeoutMs));
    ASSERT_TRUE(waitUntil([&] { return bobSeesSpeaking.contains(alice.userId); }, kMediaTimeoutMs));
    // Alice's detector sees bob's silence as not speaking, and the server's list leaves bob out.
    EXPECT_FALSE(aliceHears.speaking());
    EXPECT_FALSE(bobSeesSpeaking.contains(bob.userId));
    aliceRoom.setAudioSink(bob.userId, TrackSource::Microphone, nullptr);
    // bobSilence is local to this test and goes away before TearDown, so the microphone that reads
    // it is unpublished here.
    bobRoom.unpublishMicrophone();
}

TEST_F(VoiceRoomTest, DroppedSignalConnectionResumesAndAudioKeepsFlowing)
{
    joinBothAndTalk();
    QSignalSpy reconnected(&bobRoom, &Room::reconnected);
    QSignalSpy gone(&bobRoom, &Room::participantDisconnected);
    // The control endpoint drops the signalling connections; 204 means it did.
    ASSERT_EQ(service.control("POST", "/control/rtc/drop").status, 204);
    ASSERT_TRUE(waitUntil([&] { return !reconnected.isEmpty(); }, kMediaTimeoutMs));
    ASSERT_TRUE(
        waitUntil([&] { return aliceRoom.state() == Room::State::Connected; }, kMediaTimeoutMs));
    // The resume must not be seen as leaving and rejoining.
    EXPECT_TRUE(gone.isEmpty());
    EXPECT_NE(bobRoom.remoteParticipant(alice.userId), nullptr);

    // Still one session each, and a mute made after the resume still reaches the other side.
    QSignalSpy muted(&bobRoom, &Room::trackMuted);
    aliceRoom.setMicrophoneEnabled(false);
    ASSERT_TRUE(waitUntil([&] { return !muted.isEmpty(); }, kMediaTimeoutMs));
    // The server counts exactly two participants, so neither resume added a second session.
    EXPECT_EQ(service.control("GET", "/control/rtc/rooms/channel:" + channelId)
                  .json.toObject()
                  .value("participants")
                  .toInt(),
              2);
}

TEST_F(VoiceRoomTest, LeavingParticipantDisappearsForTheOther)
{
    joinBothAndTalk();
    QSignalSpy gone(&bobRoom, &Room::participantDisconnected);
    // The sink is detached before leaving.
    aliceRoom.setAudioSink(bob.userId, TrackSource::Microphone, nullptr);
    aliceRoom.disconnectFromRoom();
    ASSERT_TRUE(waitUntil([&] { return !gone.isEmpty(); }, kMediaTimeoutMs));
    // The first argument of participantDisconnected is the identity that left.
    EXPECT_EQ(gone.first().at(0).toString(), alice.userId);
    EXPECT_EQ(bobRoom.remoteParticipant(alice.userId), nullptr);
}

// Tokens the media server must refuse, each with the room still reachable for a good token.
TEST_F(VoiceRoomTest, BadTokensAreRefused)
{
    const QString good = alice.roomToken;
    // The signature is the part after the last dot.
    const qsizetype lastDot = good.lastIndexOf('.');
    QString flipped = good;
    // Changes the first signature character to A, or to B if it already is A, so the token always
    // differs from the good one; for example "h.p.Az" becomes "h.p.Bz".
    flipped[lastDot + 1] = flipped[lastDot + 1] == 'A' ? QChar('B') : QChar('A');
    // Everything before the first dot, that is, the good token's header.
    const QString header = good.section('.', 0, 0);
    const struct
    {
        const char* name;
        QString token;
    } cases[] = {
        {"tampered signature", flipped},
        {"unsigned", header + ".eyJzdWIiOiJ4In0."},
        {"not a token", QStringLiteral("garbage")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh room for each case; connectToRoom still returns true because the refusal only
        // arrives later, as connectFailed.
        Room room{Room::Options{.allowLoopbackMedia = true}};
        QSignalSpy failed(&room, &Room::connectFailed);
        ASSERT_TRUE(room.connectToRoom(alice.roomUrl, c.token));
        ASSERT_TRUE(waitUntil([&] { return !failed.isEmpty(); }, kMediaTimeoutMs));
        EXPECT_EQ(room.state(), Room::State::Disconnected);
    }
    // No refused attempt left a participant behind, and the good token still connects afterwards.
    EXPECT_EQ(service.control("GET", "/control/rtc/rooms/channel:" + channelId)
                  .json.toObject()
                  .value("participants")
                  .toInt(),
              0);
    EXPECT_TRUE(connect(aliceRoom, alice));
}

// Whether the viewer is in the room before the share starts or joins once its pictures already
// flow (to a first viewer), the share reaches it with its source and its captured size, and
// unpublishing takes it away again.
class VoiceRoomScreenShareTest : public VoiceRoomTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(VoiceRoomScreenShareTest, ScreenShareReachesTheOtherParticipant)
{
    // True: bob connects before the share starts. False: a third member, linus, joins first and is
    // already receiving pictures when bob connects.
    const bool viewerFirst = GetParam();
    QSignalSpy subscribed(&bobRoom, &Room::trackSubscribed);
    QSignalSpy unsubscribed(&bobRoom, &Room::trackUnsubscribed);
    QSignalSpy shared(&aliceRoom, &Room::localTrackPublished);
    // The sink is set before connecting, so the subscribed track feeds bobSees from its first
    // picture.
    bobRoom.setVideoSink(alice.userId, TrackSource::ScreenShare, &bobSees);
    ASSERT_TRUE(connect(aliceRoom, alice));
    if (viewerFirst) {
        ASSERT_TRUE(connect(bobRoom, bob));
    }

    // The pattern captures at 320x180 and 15 fps; the checks below expect that captured size to
    // arrive, not 720p.
    ASSERT_TRUE(aliceRoom.publishScreenShare(
        ScreenCapturer::createPattern({.width = 320, .height = 180}, {.frameRate = 15}),
        ScreenShareSettings{ScreenShareResolution::P720, 15}));
    ASSERT_TRUE(waitUntil([&] { return !shared.isEmpty(); }, kMediaTimeoutMs));
    // The first argument of localTrackPublished is the publication.
    EXPECT_EQ(shared.first().at(0).value<TrackPublication>().source, TrackSource::ScreenShare);
    // The sink first, so the room that calls it goes before it.
    ReceivedVideo firstViewerSees;
    Room firstViewerRoom{Room::Options{.allowLoopbackMedia = true}};
    if (!viewerFirst) {
        const VoiceUser firstViewer = joinVoice(service, "linus", channelId);
        firstViewerRoom.setVideoSink(alice.userId, TrackSource::ScreenShare, &firstViewerSees);
        ASSERT_TRUE(connect(firstViewerRoom, firstViewer));
        // Waiting for the first viewer's pictures means the share is already flowing when bob
        // joins.
        ASSERT_TRUE(waitUntil([&] { return firstViewerSees.showing(320, 180); }, kMediaTimeoutMs));
        ASSERT_TRUE(connect(bobRoom, bob));
    }

    ASSERT_TRUE(
        waitUntil([&] { return hasSource(subscribed, alice.userId, TrackSource::ScreenShare); },
                  kMediaTimeoutMs));
    // Alice publishes nothing else in this test, so the first subscription is the screen share
    // that hasSource just found.
    const TrackPublication publication = subscribed.first().at(1).value<TrackPublication>();
    EXPECT_FALSE(publication.audio);
    EXPECT_EQ(publication.name, QStringLiteral("screen_share"));
    ASSERT_TRUE(waitUntil([&] { return bobSees.showing(320, 180); }, kMediaTimeoutMs))
        << bobSees.frames() << " pictures";

    aliceRoom.unpublishScreenShare();
    ASSERT_TRUE(
        waitUntil([&] { return hasSource(unsubscribed, alice.userId, TrackSource::ScreenShare); },
                  kMediaTimeoutMs));
    // The track removed is the same publication that was subscribed.
    EXPECT_EQ(unsubscribed.first().at(1).value<TrackPublication>().sid, publication.sid);
    const auto* sharer = bobRoom.remoteParticipant(alice.userId);
    ASSERT_NE(sharer, nullptr);
    // The participant stays known, but its track list no longer has a screen share.
    EXPECT_TRUE(
        std::none_of(sharer->tracks.cbegin(), sharer->tracks.cend(), [](const TrackPublication& t) {
            return t.source == TrackSource::ScreenShare;
        }));
}

// Runs the test once for each value of the parameter: true and false.
INSTANTIATE_TEST_SUITE_P(Orders, VoiceRoomScreenShareTest, ::testing::Bool());

// Without the right to stream in the channel (here for a third member in bob's place), the token
// leaves screen_share out and the media server refuses the video track, while the microphone is
// still published.
TEST_F(VoiceRoomTest, ScreenShareIsRefusedWithoutTheRightToStream)
{
    const QJsonObject channels =
        service.control("GET", "/control/state").json.toObject().value("channels").toObject();
    // The channel's server comes from the control state's channel map, keyed by channel id.
    const QString serverId = channels.value(channelId).toObject().value("serverId").toString();
    ASSERT_FALSE(serverId.isEmpty());
    // A plain member: administrators hold every right whatever the channel says.
    QString graceId;
    signIn(service, "grace", &graceId);
    ASSERT_FALSE(graceId.isEmpty());
    // Denies Stream to grace alone on this channel and allows nothing extra.
    const QJsonArray overrides{QJsonObject{{"targetType", "Member"},
                                           {"targetUserId", graceId},
                                           {"allowPermissions", QJsonArray{}},
                                           {"denyPermissions", QJsonArray{"Stream"}}}};
    // Sent with alice's access token; the update must be answered with 204.
    ASSERT_EQ(service
                  .service("PUT",
                           "/api/servers/" + serverId + "/channels/" + channelId + "/permissions",
                           QJsonObject{{"overrides", overrides}}, alice.accessToken)
                  .status,
              204);
    // grace takes bob's place, so TearDown's cleanup now uses grace's identity.
    bob = joinVoice(service, "grace", channelId);
    ASSERT_FALSE(bob.roomToken.isEmpty());

    QSignalSpy alicesView(&aliceRoom, &Room::trackPublished);
    QSignalSpy bobsOwn(&bobRoom, &Room::localTrackPublished);
    ASSERT_TRUE(connect(aliceRoom, alice));
    ASSERT_TRUE(connect(bobRoom, bob));
    // Returns true even though the server will refuse it; the refusal only shows in what is
    // published.
    ASSERT_TRUE(bobRoom.publishScreenShare(
        ScreenCapturer::createPattern({.width = 320, .height = 180}, {.frameRate = 15})));
    // Requests are answered in order: once the microphone is in, the share was decided.
    ASSERT_TRUE(bobRoom.publishMicrophone(&bobTone));
    ASSERT_TRUE(
        waitUntil([&] { return hasSource(alicesView, bob.userId, TrackSource::Microphone); },
                  kMediaTimeoutMs));
    // Alice never sees a screen share from this member.
    EXPECT_FALSE(hasSource(alicesView, bob.userId, TrackSource::ScreenShare));
    ASSERT_TRUE(waitUntil([&] { return !bobsOwn.isEmpty(); }, kMediaTimeoutMs));
    // Every track the member's own room reports as published is the microphone.
    for (const auto& args : bobsOwn)
        EXPECT_EQ(args.at(0).value<TrackPublication>().source, TrackSource::Microphone);
    EXPECT_FALSE(bobRoom.isScreenSharePublished());
}

} // namespace
