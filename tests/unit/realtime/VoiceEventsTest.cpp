/*
 * Checks how voice hub events reach the voice side, which the fixture fakes and records as a log
 * of call strings. Channel and conversation voice-state events update the matching roster, and
 * when the user's active channel or conversation is that room, the user is also added to or
 * removed from the current call. Forced moves and voice pings are covered too, with the toasts
 * list and the reads log showing user-facing messages and re-reads.
 */
#include "HubEventsFixture.h"

namespace parlino::test {
namespace {

TEST_F(HubEventsTest, VoiceStateEventsReachTheVoiceRosters)
{
    // activeChannel and activeConversation place the user in a room before the event; calls is the
    // exact log expected, in order.
    struct Case
    {
        const char* name;
        std::optional<QString> activeChannel;
        std::optional<QString> activeConversation;
        RecordedEvent event;
        QStringList calls;
    };
    // A missing display name falls back to the user id and a null avatar is logged as "-"; a leave
    // while in another channel only touches the roster, and an event without a user id logs
    // nothing.
    const Case cases[] = {
        {"join elsewhere",
         std::nullopt,
         std::nullopt,
         recorded("VoiceStateChanged.joined"),
         {"upsertChannel v-lobby u-ada Ada https://cdn.invalid/ada.png"}},
        {"join of the room the user is in",
         "v-lobby",
         std::nullopt,
         recorded("VoiceStateChanged.joined"),
         {"upsertChannel v-lobby u-ada Ada https://cdn.invalid/ada.png", "add u-ada"}},
        {"join without a name shows the id",
         std::nullopt,
         std::nullopt,
         recordedWith("VoiceStateChanged.joined",
                      {{"displayName", kAbsent}, {"avatarUrl", QJsonValue::Null}}),
         {"upsertChannel v-lobby u-ada u-ada -"}},
        {"leave elsewhere",
         "v-other",
         std::nullopt,
         recorded("VoiceStateChanged.left"),
         {"removeChannel v-lobby u-ada"}},
        {"leave of the room the user is in",
         "v-lobby",
         std::nullopt,
         recorded("VoiceStateChanged.left"),
         {"removeChannel v-lobby u-ada", "remove u-ada"}},
        {"conversation join, not in its room",
         "v-lobby",
         std::nullopt,
         recorded("ConversationVoiceStateChanged.joined"),
         {"upsertConversation conv-ada u-ada u-ada"}},
        {"conversation join in its room",
         std::nullopt,
         "conv-ada",
         recorded("ConversationVoiceStateChanged.joined"),
         {"upsertConversation conv-ada u-ada u-ada", "add u-ada"}},
        {"conversation leave in its room",
         std::nullopt,
         "conv-ada",
         recorded("ConversationVoiceStateChanged.left"),
         {"removeConversation conv-ada u-ada", "remove u-ada"}},
        {"no user id",
         "v-lobby",
         std::nullopt,
         recordedWith("VoiceStateChanged.joined", {{"userId", kAbsent}}),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture lives across loop passes, so the log and the active rooms are reset for
        // every case.
        voice.log.clear();
        voice.activeChannel = c.activeChannel;
        voice.activeConversation = c.activeConversation;
        apply(c.event);
        EXPECT_EQ(voice.log, c.calls);
    }
}

// The move is followed only from the channel the event names: from "v-elsewhere" nothing is
// logged, and from "v-lobby" a single join to "v-afk" happens without a toast.
TEST_F(HubEventsTest, ForcedVoiceMoveFollowsOnlyFromTheNamedChannel)
{
    voice.activeChannel = "v-elsewhere";
    apply(recorded("VoiceChannelMoveRequested"));
    EXPECT_TRUE(voice.log.isEmpty());

    voice.activeChannel = "v-lobby";
    apply(recorded("VoiceChannelMoveRequested"));
    EXPECT_EQ(voice.log, QStringList{"join v-afk"});
    EXPECT_TRUE(toasts.isEmpty());
}

// failJoin makes the fake join fail, and exactly one error toast must result.
TEST_F(HubEventsTest, AFailedForcedVoiceMoveShowsOneErrorToast)
{
    voice.activeChannel = "v-lobby";
    voice.failJoin = true;
    apply(recorded("VoiceChannelMoveRequested"));
    EXPECT_EQ(toasts, QStringList{"error: The voice channel could not be changed."});
}

// The toast is built from the actor and conversation names: a name of only spaces reads as
// "Unknown" and a null conversation name reads as "voice chat". Each ping also re-reads the
// conversation and refreshes its voice state.
TEST_F(HubEventsTest, VoicePingRefreshesTheConversationAndInvites)
{
    struct Case
    {
        const char* name;
        RecordedEvent event;
        QStringList toasts;
    };
    const Case cases[] = {
        {"names trimmed",
         recorded("ConversationVoicePingReceived"),
         {"info: Ada is inviting you to voice chat for Ada & Me"}},
        {"no names",
         recordedWith("ConversationVoicePingReceived",
                      {{"actorDisplayName", "   "}, {"conversationName", QJsonValue::Null}}),
         {"info: Unknown is inviting you to voice chat for voice chat"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        toasts.clear();
        voice.log.clear();
        reads.log.clear();
        apply(c.event);
        EXPECT_EQ(toasts, c.toasts);
        EXPECT_EQ(reads.log, QStringList{"conversation:conv-ada"});
        EXPECT_EQ(voice.log, QStringList{"refresh conv-ada"});
    }
}

// A ping sent by the signed-in user must produce no toast, re-read or voice call.
TEST_F(HubEventsTest, OwnVoicePingIsIgnored)
{
    apply(recordedWith("ConversationVoicePingReceived", {{"actorUserId", kOwnId}}));
    EXPECT_TRUE(toasts.isEmpty());
    EXPECT_TRUE(reads.log.isEmpty());
    EXPECT_TRUE(voice.log.isEmpty());
}

} // namespace
} // namespace parlino::test
