// Two of our client's rooms in one voice channel of the real local service: tokens from the
// service's voice join, signalling on /rtc, media through the service's media server.

#include "VoiceRoomHarness.h"
#include "voice/livekit/RoomTypes.h"
#include "voice/media/ToneSource.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace parlino::test;
using parlino::voice::livekit::Room;
using parlino::voice::livekit::TrackPublication;
using parlino::voice::livekit::TrackSource;
using parlino::voice::media::ToneSource;

namespace {

constexpr int kMediaTimeoutMs = 30000;
// A 0.3 sine has an RMS of about 0.21; anything above this is the tone, not codec noise.
constexpr double kHeard = 0.05;
constexpr double kSilent = 0.005;

class VoiceRoomTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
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
        for (Room* room : {&aliceRoom, &bobRoom}) {
            room->setAudioSink(alice.userId, TrackSource::Microphone, nullptr);
            room->setAudioSink(bob.userId, TrackSource::Microphone, nullptr);
            room->disconnectFromRoom();
        }
    }

    static bool connect(Room& room, const VoiceUser& user)
    {
        if (!room.connectToRoom(user.roomUrl, user.roomToken))
            return false;
        return waitUntil([&] { return room.state() == Room::State::Connected; }, kMediaTimeoutMs);
    }

    // Both connected, both publishing, each hearing the other.
    void joinBothAndTalk()
    {
        ASSERT_TRUE(connect(aliceRoom, alice));
        ASSERT_TRUE(connect(bobRoom, bob));
        aliceRoom.setAudioSink(bob.userId, TrackSource::Microphone, &aliceHears);
        bobRoom.setAudioSink(alice.userId, TrackSource::Microphone, &bobHears);
        ASSERT_TRUE(aliceRoom.publishMicrophone(&aliceTone));
        ASSERT_TRUE(bobRoom.publishMicrophone(&bobTone));
        ASSERT_TRUE(waitUntil([&] { return bobHears.rms() > kHeard; }, kMediaTimeoutMs))
            << "bob hears " << bobHears.rms() << " after " << bobHears.frames() << " frames";
        ASSERT_TRUE(waitUntil([&] { return aliceHears.rms() > kHeard; }, kMediaTimeoutMs))
            << "alice hears " << aliceHears.rms() << " after " << aliceHears.frames() << " frames";
    }

    LocalServiceProcess service;
    QString channelId;
    VoiceUser alice;
    VoiceUser bob;
    Room aliceRoom{Room::Options{.allowLoopbackMedia = true}};
    Room bobRoom{Room::Options{.allowLoopbackMedia = true}};
    ToneSource aliceTone{440.0, 0.3F};
    ToneSource bobTone{660.0, 0.3F};
    ReceivedAudio aliceHears;
    ReceivedAudio bobHears;
};

TEST_F(VoiceRoomTest, EachParticipantHearsTheOther)
{
    joinBothAndTalk();
    const auto* seenByBob = bobRoom.remoteParticipant(alice.userId);
    ASSERT_NE(seenByBob, nullptr);
    EXPECT_EQ(seenByBob->identity, alice.userId);
    ASSERT_NE(aliceRoom.remoteParticipant(bob.userId), nullptr);
}

TEST_F(VoiceRoomTest, MutedMicrophoneFallsSilentAndIsShownMuted)
{
    joinBothAndTalk();
    QSignalSpy muted(&bobRoom, &Room::trackMuted);
    aliceRoom.setMicrophoneEnabled(false);
    ASSERT_TRUE(waitUntil([&] { return bobHears.rms() < kSilent; }, kMediaTimeoutMs))
        << bobHears.rms();
    ASSERT_TRUE(waitUntil([&] { return !muted.isEmpty(); }, kMediaTimeoutMs));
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
    const ControlAnswer answer = service.control(
        "POST", "/control/rtc/mute",
        QJsonObject{{"room", "channel:" + channelId}, {"identity", alice.userId}, {"muted", true}});
    ASSERT_EQ(answer.status, 204);
    ASSERT_TRUE(waitUntil([&] { return !localMuted.isEmpty() && !remoteMuted.isEmpty(); },
                          kMediaTimeoutMs));
    EXPECT_FALSE(aliceRoom.isMicrophoneEnabled());
    EXPECT_TRUE(waitUntil([&] { return bobHears.rms() < kSilent; }, kMediaTimeoutMs));
}

TEST_F(VoiceRoomTest, VolumeZeroSilencesOnlyThatParticipant)
{
    joinBothAndTalk();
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
    ToneSource bobSilence{660.0, 0.0F};
    QStringList bobSeesSpeaking;
    QObject::connect(&bobRoom, &Room::activeSpeakersChanged,
                     [&](const QStringList& identities) { bobSeesSpeaking = identities; });
    ASSERT_TRUE(aliceRoom.publishMicrophone(&aliceTone));
    ASSERT_TRUE(bobRoom.publishMicrophone(&bobSilence));

    ASSERT_TRUE(waitUntil([&] { return bobHears.speaking(); }, kMediaTimeoutMs));
    // Bob's silence has reached Alice for a while by the time the server names the speakers.
    ASSERT_TRUE(waitUntil([&] { return aliceHears.frames() > 50; }, kMediaTimeoutMs));
    ASSERT_TRUE(waitUntil([&] { return bobSeesSpeaking.contains(alice.userId); }, kMediaTimeoutMs));
    EXPECT_FALSE(aliceHears.speaking());
    EXPECT_FALSE(bobSeesSpeaking.contains(bob.userId));
    aliceRoom.setAudioSink(bob.userId, TrackSource::Microphone, nullptr);
    bobRoom.unpublishMicrophone();
}

TEST_F(VoiceRoomTest, DroppedSignalConnectionResumesAndAudioKeepsFlowing)
{
    joinBothAndTalk();
    QSignalSpy reconnected(&bobRoom, &Room::reconnected);
    QSignalSpy gone(&bobRoom, &Room::participantDisconnected);
    ASSERT_EQ(service.control("POST", "/control/rtc/drop").status, 204);
    ASSERT_TRUE(waitUntil([&] { return !reconnected.isEmpty(); }, kMediaTimeoutMs));
    ASSERT_TRUE(
        waitUntil([&] { return aliceRoom.state() == Room::State::Connected; }, kMediaTimeoutMs));
    EXPECT_TRUE(gone.isEmpty());
    EXPECT_NE(bobRoom.remoteParticipant(alice.userId), nullptr);

    // Still one session each, and a mute made after the resume still reaches the other side.
    QSignalSpy muted(&bobRoom, &Room::trackMuted);
    aliceRoom.setMicrophoneEnabled(false);
    ASSERT_TRUE(waitUntil([&] { return !muted.isEmpty(); }, kMediaTimeoutMs));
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
    aliceRoom.setAudioSink(bob.userId, TrackSource::Microphone, nullptr);
    aliceRoom.disconnectFromRoom();
    ASSERT_TRUE(waitUntil([&] { return !gone.isEmpty(); }, kMediaTimeoutMs));
    EXPECT_EQ(gone.first().at(0).toString(), alice.userId);
    EXPECT_EQ(bobRoom.remoteParticipant(alice.userId), nullptr);
}

// Tokens the media server must refuse, each with the room still reachable for a good token.
TEST_F(VoiceRoomTest, BadTokensAreRefused)
{
    const QString good = alice.roomToken;
    const qsizetype lastDot = good.lastIndexOf('.');
    QString flipped = good;
    flipped[lastDot + 1] = flipped[lastDot + 1] == 'A' ? QChar('B') : QChar('A');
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
        Room room{Room::Options{.allowLoopbackMedia = true}};
        QSignalSpy failed(&room, &Room::connectFailed);
        ASSERT_TRUE(room.connectToRoom(alice.roomUrl, c.token));
        ASSERT_TRUE(waitUntil([&] { return !failed.isEmpty(); }, kMediaTimeoutMs));
        EXPECT_EQ(room.state(), Room::State::Disconnected);
    }
    EXPECT_EQ(service.control("GET", "/control/rtc/rooms/channel:" + channelId)
                  .json.toObject()
                  .value("participants")
                  .toInt(),
              0);
    EXPECT_TRUE(connect(aliceRoom, alice));
}

} // namespace
