// Two clients in one voice channel: presence, audio, mute, deafen, push-to-talk, server mute,
// forced move, quality, and the media room tied to the service's voice state.

#include "VoiceSessionFixture.h"
#include "i18n/Dictionary.h"

using namespace parlino;
using parlino::test::VoiceClient;
using parlino::test::VoiceSessionFixture;
using parlino::test::waitUntil;

namespace {

bool speaking(const VoiceClient& client, const QString& userId)
{
    // False when the user is not listed, so a wait for not speaking also ends once the participant
    // is gone.
    const auto* p = client.participant(userId);
    return p && p->isSpeaking;
}

bool muted(const VoiceClient& client, const QString& userId)
{
    // Same rule as speaking: an unlisted user reads as not muted.
    const auto* p = client.participant(userId);
    return p && p->isMuted;
}

QString text(const char* key)
{
    // Lets toasts be compared with the displayed text rather than the key.
    return i18n::translate(QString::fromLatin1(key));
}

} // namespace

// Signs in both demo and ada; bothInLounge then places them in the same channel.
class VoiceSessionTest : public VoiceSessionFixture
{
protected:
    void SetUp() override
    {
        VoiceSessionFixture::SetUp();
        signIn(demo, s_service->demoIdentifier());
        signIn(ada, QStringLiteral("ada"));
    }
    void bothInLounge()
    {
        // Each client selects the channel's server before joining, as the sidebar does.
        openServer(demo);
        openServer(ada);
        ASSERT_TRUE(join(demo, lounge));
        ASSERT_TRUE(join(ada, lounge));
        const QStringList both = QStringList{demo.userId(), ada.userId()};
        QStringList sorted = both;
        sorted.sort();
        // Join returns before the other side is listed, so each local roster is polled until it
        // holds both sorted ids.
        ASSERT_TRUE(waitUntil([&] { return demo.participantIds() == sorted; }, 15000));
        ASSERT_TRUE(waitUntil([&] { return ada.participantIds() == sorted; }, 15000));
    }
};

TEST_F(VoiceSessionTest, BothSeeAndHearEachOtherAndEachSideSilencesTheRightOne)
{
    bothInLounge();
    QStringList both{demo.userId(), ada.userId()};
    both.sort();
    // A third member reads both in the channel's roster.
    EXPECT_EQ(serviceRoster(lounge), both);
    // One media participant per client.
    EXPECT_EQ(mediaParticipants("channel:" + lounge), 2);
    EXPECT_EQ(demo.voice().activeChannelId(), lounge);
    EXPECT_TRUE(demo.voice().canPublishMicrophone());

    // Each side's detector hears the other's tone.
    ASSERT_TRUE(waitUntil([&] { return speaking(demo, ada.userId()); }, 15000));
    ASSERT_TRUE(waitUntil([&] { return speaking(ada, demo.userId()); }, 15000));

    // Muting: the muted side's flag, the other side sees them muted and silent.
    demo.service().toggleMute();
    EXPECT_TRUE(demo.voice().isMuted());
    ASSERT_TRUE(waitUntil([&] { return muted(ada, demo.userId()); }, 10000));
    EXPECT_TRUE(waitUntil([&] { return !speaking(ada, demo.userId()); }, 5000));
    demo.service().toggleMute();
    EXPECT_FALSE(demo.voice().isMuted());
    ASSERT_TRUE(waitUntil([&] { return !muted(ada, demo.userId()); }, 10000));

    // Deafen: Ada hears nobody (volume 0, no detector) and her microphone goes off too.
    ada.service().toggleDeafen();
    EXPECT_TRUE(ada.voice().isDeafened());
    EXPECT_TRUE(ada.voice().isMuted());
    voice::VoiceRoom* adaRoom = ada.service().currentRoom();
    ASSERT_NE(adaRoom, nullptr);
    EXPECT_EQ(adaRoom->volume(demo.userId(), voice::livekit::TrackSource::Microphone), 0.0);
    EXPECT_FALSE(adaRoom->link().hasSpeakingDetector(demo.userId()));
    EXPECT_TRUE(waitUntil([&] { return !speaking(ada, demo.userId()); }, 5000));
    ASSERT_TRUE(waitUntil([&] { return muted(demo, ada.userId()); }, 10000));
    // Muting by hand while deafened only flips the wish; undeafening keeps it off.
    ada.service().toggleMute();
    EXPECT_TRUE(ada.voice().isMuted());
    ada.service().toggleDeafen();
    EXPECT_FALSE(ada.voice().isDeafened());
    EXPECT_TRUE(ada.voice().isMuted());
    // Undeafening restores full playback volume and the detector, while the mute chosen during
    // deafen stays.
    EXPECT_EQ(adaRoom->volume(demo.userId(), voice::livekit::TrackSource::Microphone), 1.0);
    EXPECT_TRUE(waitUntil([&] { return speaking(ada, demo.userId()); }, 15000));
    ada.service().toggleMute();
    EXPECT_FALSE(ada.voice().isMuted());

    // Push-to-talk: off with the key up, on while it is down.
    demo.settings.setVoiceActivationMode(QStringLiteral("push-to-talk"));
    EXPECT_TRUE(demo.voice().isMuted());
    ASSERT_TRUE(waitUntil([&] { return muted(ada, demo.userId()); }, 10000));
    demo.service().setPushToTalkInput(true);
    EXPECT_FALSE(demo.voice().isMuted());
    ASSERT_TRUE(waitUntil([&] { return !muted(ada, demo.userId()); }, 10000));
    demo.service().setPushToTalkInput(false);
    EXPECT_TRUE(demo.voice().isMuted());
    // Leaving push-to-talk while the key is held clears it; open mic turns it on.
    demo.service().setPushToTalkInput(true);
    demo.settings.setVoiceActivationMode(QStringLiteral("open-mic"));
    EXPECT_FALSE(demo.service().pushToTalkPressed());
    EXPECT_FALSE(demo.voice().isMuted());

    // A server mute through the service: Ada is told, muted, and cannot unmute.
    const auto muteAnswer =
        s_service->service("PUT", "/api/servers/" + serverId + "/members/" + ada.userId() + "/mute",
                           QJsonObject{{"isMuted", true}}, tokenOf(s_service->demoIdentifier()));
    ASSERT_LT(muteAnswer.status, 300);
    ASSERT_TRUE(waitUntil([&] { return ada.voice().isMuted(); }, 10000));
    // Ada's client is expected to show the server-muted toast.
    EXPECT_TRUE(ada.toasts().contains(text("voice.service.serverMutedStillListening")));
    ASSERT_TRUE(waitUntil([&] { return muted(demo, ada.userId()); }, 10000));
    // Toggling while server-muted keeps her muted and shows the blocked toast instead.
    ada.service().toggleMute();
    EXPECT_TRUE(ada.voice().isMuted());
    EXPECT_TRUE(ada.toasts().contains(text("voice.service.serverMutedBlocked")));
}

TEST_F(VoiceSessionTest, MemberVolumesAndLocalMutesFollowTheSettingsWithoutTouchingSavedVolumes)
{
    bothInLounge();
    voice::VoiceRoom* room = demo.service().currentRoom();
    ASSERT_NE(room, nullptr);
    using voice::livekit::TrackSource;
    const QString id = ada.userId();
    // Volumes apply to the audio of a participant once it arrives, which on a busy machine is
    // a while after both are listed.
    ASSERT_TRUE(waitUntil([&] { return room->link().hasSpeakingDetector(id); }, 15000));
    // volume is the setting in percent and expected the gain the room applies: 150 gives 1.5, 20
    // gives 0.2, and a local mute forces 0.0.
    struct Case
    {
        const char* what;
        int volume;
        bool locallyMuted;
        double expected;
    };
    const Case cases[] = {{"default", 100, false, 1.0},
                          {"amplified", 150, false, 1.5},
                          {"quiet", 20, false, 0.2},
                          {"locally muted", 150, true, 0.0},
                          {"unmuted again", 150, false, 1.5}};
    for (const Case& c : cases) {
        // Both the volume and the mute flag are set in every row, so each row does not depend on
        // the one before.
        demo.settings.setMemberVolume(serverId, id, c.volume);
        demo.settings.setMemberLocallyMuted(serverId, id, c.locallyMuted);
        // The member's microphone and screen-share audio follow the same gain.
        EXPECT_NEAR(room->volume(id, TrackSource::Microphone), c.expected, 1e-6) << c.what;
        EXPECT_NEAR(room->volume(id, TrackSource::ScreenShareAudio), c.expected, 1e-6) << c.what;
    }
    // Muting locally did not overwrite the saved volume: it is still 150.
    EXPECT_EQ(demo.settings.memberVolumesByServer().value(serverId).value(id), 150);
}

TEST_F(VoiceSessionTest, ConversationCallsPlayEveryoneAtFullVolume)
{
    // Finds a direct conversation that includes Ada; empty if none, which the next check rejects.
    const QString conversation = [&] {
        for (const auto& summary : demo.state().conversations.summaries()) {
            if (summary.type != QLatin1String("direct"))
                continue;
            for (const auto& member : summary.members) {
                if (member.userId == ada.userId())
                    return summary.id;
            }
        }
        return QString();
    }();
    ASSERT_FALSE(conversation.isEmpty());
    // Ada gets a 40 % server volume, yet the call below still plays her at 1.0.
    demo.settings.setMemberVolume(serverId, ada.userId(), 40);
    bool joined = false;
    // One joined flag serves both joins; each ASSERT reads it before it is overwritten.
    QCoro::waitFor([](actions::VoiceService& v, QString id, bool& out) -> QCoro::Task<> {
        out = co_await v.joinConversationVoice(id);
    }(demo.service(), conversation, joined));
    ASSERT_TRUE(joined);
    QCoro::waitFor([](actions::VoiceService& v, QString id, bool& out) -> QCoro::Task<> {
        out = co_await v.joinConversationVoice(id);
    }(ada.service(), conversation, joined));
    ASSERT_TRUE(joined);
    ASSERT_TRUE(waitUntil([&] { return demo.participant(ada.userId()) != nullptr; }, 15000));
    EXPECT_EQ(demo.voice().activeConversationId(), conversation);
    EXPECT_DOUBLE_EQ(
        demo.service().currentRoom()->volume(ada.userId(), voice::livekit::TrackSource::Microphone),
        1.0);
    // The conversation roster is refreshed from the service before it is checked for both members.
    QCoro::waitFor(demo.service().refreshConversationVoiceParticipants(conversation));
    EXPECT_EQ(demo.voice().conversationParticipants(conversation).size(), 2);
    // Cleared so the single ping POST can be counted exactly.
    clearRecorded();
    // Yields whether the ping answer is ok; it is awaited inside another coroutine so waitFor
    // drives a plain Task.
    const auto ping = [](actions::VoiceService& v, QString id) -> QCoro::Task<bool> {
        co_return (co_await v.pingConversationVoice(id)).ok();
    };
    bool pinged = false;
    QCoro::waitFor(
        [&]() -> QCoro::Task<> { pinged = co_await ping(demo.service(), conversation); }());
    EXPECT_TRUE(pinged);
    EXPECT_EQ(countRecorded("POST", "/conversations/" + conversation + "/voice/ping"), 1);
}

TEST_F(VoiceSessionTest, AForcedMoveJoinsTheNewChannelAndTheMediaRoomFollows)
{
    bothInLounge();
    // The demo user moves Ada to Gaming through the API; Ada's client is expected to follow
    // without a join call here.
    const auto moved = s_service->service(
        "PUT", "/api/servers/" + serverId + "/members/" + ada.userId() + "/voice-channel",
        QJsonObject{{"channelId", gaming}}, tokenOf(s_service->demoIdentifier()));
    ASSERT_LT(moved.status, 300);
    ASSERT_TRUE(waitUntil([&] { return ada.voice().activeChannelId() == gaming; }, 15000));
    ASSERT_TRUE(waitUntil([&] { return !ada.voice().connecting(); }, 15000));
    // Lounge drops to one media participant, the demo user, once Ada's media session moves.
    EXPECT_TRUE(waitUntil([&] { return mediaParticipants("channel:" + lounge) == 1; }, 10000));
    EXPECT_EQ(mediaParticipants("channel:" + gaming), 1);
    EXPECT_TRUE(
        waitUntil([&] { return demo.participantIds() == QStringList{demo.userId()}; }, 10000));
    EXPECT_EQ(serviceRoster(gaming), QStringList{ada.userId()});
}

TEST_F(VoiceSessionTest, TheMediaServerReportsQualityAndEndingEitherSideEndsBoth)
{
    bothInLounge();
    // The media server reports excellent for a fresh session before any quality is forced.
    ASSERT_TRUE(waitUntil([&] { return demo.voice().connectionQuality() == "excellent"; }, 10000));
    // Sets the quality the media server reports for the demo user in lounge.
    ASSERT_LT(s_service
                  ->control("POST", "/control/rtc/quality",
                            QJsonObject{{"room", "channel:" + lounge},
                                        {"identity", demo.userId()},
                                        {"quality", "poor"}})
                  .status,
              300);
    EXPECT_TRUE(waitUntil([&] { return demo.voice().connectionQuality() == "poor"; }, 10000));

    // The media side ends Ada's session: she is out locally, the service's state follows, and
    // her resume record stays.
    ASSERT_LT(s_service
                  ->control("POST", "/control/rtc/remove",
                            QJsonObject{{"room", "channel:" + lounge}, {"identity", ada.userId()}})
                  .status,
              300);
    ASSERT_TRUE(waitUntil([&] { return !ada.voice().activeScope(); }, 10000));
    EXPECT_EQ(ada.service().currentRoom(), nullptr);
    // Removal from the media side keeps the resume record, unlike a leave by the user.
    EXPECT_TRUE(ada.service().resumeRecord().has_value());
    EXPECT_TRUE(
        waitUntil([&] { return serviceRoster(lounge) == QStringList{demo.userId()}; }, 10000));

    // The service side ends the demo user's voice state (a kick of the state through leave):
    // the media session ends with it.
    const auto left = s_service->service("POST", "/api/channels/" + lounge + "/voice/leave",
                                         QJsonObject{}, tokenOf(s_service->demoIdentifier()));
    ASSERT_LT(left.status, 300);
    // The client ends its media session after the service drops its voice state, emptying the
    // media room.
    EXPECT_TRUE(waitUntil([&] { return mediaParticipants("channel:" + lounge) == 0; }, 10000));
    EXPECT_TRUE(waitUntil([&] { return !demo.voice().activeScope(); }, 10000));
}

TEST_F(VoiceSessionTest, NoiseSuppressionSwitchesInsideThePipelineWithoutUnpublishing)
{
    openServer(demo);
    ASSERT_TRUE(join(demo, lounge));
    voice::VoiceRoom* room = demo.service().currentRoom();
    ASSERT_NE(room, nullptr);
    // Waits until the demo user is shown unmuted, so the microphone is live before switching.
    ASSERT_TRUE(waitUntil([&] { return !muted(demo, demo.userId()); }, 10000));
    voice::MediaStack* stack = demo.service().mediaStack();
    // build turns noise suppression off, so it starts inactive.
    EXPECT_FALSE(stack->isNoiseSuppressionActive());
    // A burst of switches ends on the last one, and the microphone stays published throughout.
    for (const bool on : {true, false, true, false, true}) {
        demo.settings.setNoiseSuppressionEnabled(on);
        EXPECT_TRUE(room->link().isMicrophonePublished());
    }
    EXPECT_TRUE(stack->isNoiseSuppressionActive());
    EXPECT_TRUE(room->link().isMicrophoneEnabled());
    demo.settings.setNoiseSuppressionEnabled(false);
    EXPECT_FALSE(stack->isNoiseSuppressionActive());
    // The same room pointer shows no rejoin happened during the switches.
    EXPECT_EQ(demo.service().currentRoom(), room);
}
