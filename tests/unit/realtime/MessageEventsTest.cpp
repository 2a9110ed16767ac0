/*
 * Replays recorded hub events for channel messages, conversation messages, reactions and typing
 * through the shared fixture, then checks the stores they change. Table tests reset only the
 * stores they inspect before each case and then run the case's setup and events in order. Typing
 * tests move the manual timers to check when entries expire.
 */
#include "HubEventsFixture.h"
#include "state/ProfilePatch.h"

namespace parlino::test {
namespace {

// Seeds a message authored by an id other than kOwnId, standing in for one that was loaded before
// any event arrived.
service::ChannelMessage existingMessage(const QString& id, const QString& channelId)
{
    service::ChannelMessage m;
    m.id = id;
    m.channelId = channelId;
    m.authorId = QStringLiteral("u-ada");
    m.authorDisplayName = QStringLiteral("Ada");
    m.content = QStringLiteral("before");
    m.createdAt = QStringLiteral("2024-06-01T09:00:00.000Z");
    return m;
}

// Joins id and content for each message, so one comparison checks order, presence and edited text
// at once.
QStringList contentsOf(const QList<service::ChannelMessage>& list)
{
    QStringList out;
    for (const auto& m : list)
        out << m.id + "=" + m.content;
    return out;
}

TEST_F(HubEventsTest, ChannelMessageEventsUpdateTheMessageStoreAndUnreadCounts)
{
    struct Case
    {
        const char* name;
        std::function<void(HubEventsTest&)> setup;
        QList<RecordedEvent> events;
        QStringList messages; // c-general, in order
        int unread;           // c-general
    };
    // Builds a setup that sets the viewport channel and whether it is scrolled to the bottom;
    // unread counting depends on both.
    const auto viewport = [](std::optional<QString> channel, bool atBottom) {
        return [=](HubEventsTest& t) { t.readState.setViewportState(channel, atBottom); };
    };
    // Expectations are for c-general only. A message counts as unread unless it is on screen at
    // the bottom or is the user's own. A duplicate is stored and counted once, and a message
    // without an id or an edit of an unknown message changes nothing.
    const Case cases[] = {
        {"new message elsewhere counts as unread",
         viewport("c-other", true),
         {recorded("NewMessage.fromAda")},
         {"m-ada-1=hello there"},
         1},
        {"new message on screen at the bottom is read",
         viewport("c-general", true),
         {recorded("NewMessage.fromAda")},
         {"m-ada-1=hello there"},
         0},
        {"new message on screen scrolled up is unread",
         viewport("c-general", false),
         {recorded("NewMessage.fromAda")},
         {"m-ada-1=hello there"},
         1},
        {"own message never counts",
         viewport(std::nullopt, false),
         {recorded("NewMessage.own")},
         {"m-me-1=my own words"},
         0},
        {"a repeated message is kept and counted once",
         viewport(std::nullopt, false),
         {recorded("NewMessage.fromAda"), recorded("NewMessage.fromAda")},
         {"m-ada-1=hello there"},
         1},
        {"a message without an id is ignored",
         viewport(std::nullopt, false),
         {recordedWith("NewMessage.fromAda", {{"id", kAbsent}})},
         {},
         0},
        {"an edit replaces the message",
         viewport("c-general", true),
         {recorded("NewMessage.fromAda"), recorded("MessageUpdated")},
         {"m-ada-1=hello there (edited)"},
         0},
        {"an edit of an unknown message changes nothing",
         [](HubEventsTest& t) {
             t.messages.setMessages("c-general", {existingMessage("m-old", "c-general")}, false,
                                    std::nullopt);
         },
         {recorded("MessageUpdated")},
         {"m-old=before"},
         0},
        {"a delete removes the message",
         viewport("c-general", true),
         {recorded("NewMessage.fromAda"), recorded("MessageDeleted")},
         {},
         0},
        {"a delete in another channel leaves this one",
         viewport("c-general", true),
         {recorded("NewMessage.fromAda"),
          recordedWith("MessageDeleted", {{"channelId", "c-other"}})},
         {"m-ada-1=hello there"},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the message and read-state stores are reset; the fixture is built once for the
        // whole table, so every other store carries over between cases.
        messages.reset();
        readState.reset();
        c.setup(*this);
        for (const RecordedEvent& e : c.events)
            apply(e);
        EXPECT_EQ(contentsOf(messages.messages("c-general")), c.messages);
        EXPECT_EQ(readState.count("c-general"), c.unread);
    }
}

TEST_F(HubEventsTest, ReactionEventsReplaceTheReactionsOfOneMessage)
{
    messages.setMessages("c-general", {existingMessage("m-ada-1", "c-general")}, false,
                         std::nullopt);
    // The recorded reaction targets the seeded message, which must already exist for the update to
    // land.
    apply(recorded("MessageReactionUpdated"));
    const auto* message = messages.message("c-general", "m-ada-1");
    ASSERT_TRUE(message);
    ASSERT_EQ(message->reactions.size(), 1);
    EXPECT_EQ(message->reactions.at(0).unicodeEmoji, QStringLiteral("👍"));
    EXPECT_EQ(message->reactions.at(0).count, 2);
    EXPECT_TRUE(message->reactions.at(0).reactedByCurrentUser);

    // Reactions that are not a list say nothing; an empty list clears them.
    apply(recordedWith("MessageReactionUpdated", {{"reactions", "nope"}}));
    EXPECT_EQ(messages.message("c-general", "m-ada-1")->reactions.size(), 1);
    apply(recordedWith("MessageReactionUpdated", {{"reactions", QJsonArray()}}));
    EXPECT_TRUE(messages.message("c-general", "m-ada-1")->reactions.isEmpty());
}

TEST_F(HubEventsTest, ConversationMessageEventsUpdateTheConversationStore)
{
    struct Case
    {
        const char* name;
        QList<RecordedEvent> events;
        QStringList contents;
        int reactions;
    };
    const Case cases[] = {
        {"created", {recorded("ConversationMessageCreated")}, {"psst"}, 0},
        {"created twice is kept once",
         {recorded("ConversationMessageCreated"), recorded("ConversationMessageCreated")},
         {"psst"},
         0},
        {"updated",
         {recorded("ConversationMessageCreated"), recorded("ConversationMessageUpdated")},
         {"psst, edited"},
         0},
        {"reactions",
         {recorded("ConversationMessageCreated"), recorded("ConversationMessageReactionUpdated")},
         {"psst"},
         1},
        {"deleted",
         {recorded("ConversationMessageCreated"), recorded("ConversationMessageDeleted")},
         {},
         0},
        {"without a conversation id",
         {recordedWith("ConversationMessageCreated", {{"conversationId", QJsonValue::Null}})},
         {},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the conversation store is reset between cases, which is the one store this table
        // reads.
        conversations.reset();
        for (const RecordedEvent& e : c.events)
            apply(e);
        QStringList contents;
        int reactions = 0;
        // Reactions are summed over every message of the conversation; the null-conversation-id
        // case must leave it with no messages at all.
        for (const auto& m : conversations.messages("conv-ada")) {
            contents << m.content;
            reactions += int(m.reactions.size());
        }
        EXPECT_EQ(contents, c.contents);
        EXPECT_EQ(reactions, c.reactions);
    }
}

TEST_F(HubEventsTest, TypingFromTheSameUserKeepsOneEntryThatExpiresAfterTheLastEvent)
{
    // Trace: the first event comes at 0, and the second at 2000 restarts the expiry to 5000. After
    // 2999 more the clock reads 4999 and the entry stays; one more millisecond removes it.
    apply(recorded("TypingStarted"));
    timers.advance(2000);
    apply(recorded("TypingStarted"));
    EXPECT_EQ(typing.displayNames("c-general"), QStringList{"Ada"});

    timers.advance(2999);
    EXPECT_EQ(typing.displayNames("c-general"), QStringList{"Ada"})
        << "the second event restarted the expiry";
    timers.advance(1);
    EXPECT_TRUE(typing.typingIn("c-general").isEmpty());
    // Once its last typist expires, the channel's key itself leaves the map.
    EXPECT_FALSE(typing.typing().contains("c-general"));
}

TEST_F(HubEventsTest, ConversationTypingSharesTheTypingMapUnderTheConversationId)
{
    apply(recorded("TypingStarted"));
    apply(recorded("ConversationTypingStarted"));
    // The conversation entry is stored under the conversation id, with channelId set to that id
    // and only the four user fields kept.
    const QList<QJsonObject> entries = typing.typingIn("conv-ada");
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.at(0), (QJsonObject{{"channelId", "conv-ada"},
                                          {"userId", "u-ada"},
                                          {"username", "ada"},
                                          {"displayName", "Ada"}}));
    // The channel entry is kept whole, as received.
    EXPECT_EQ(typing.typingIn("c-general").at(0),
              recorded("TypingStarted").arguments.at(0).toObject());

    // Both entries started at 0, so advancing 3000 clears the whole map.
    timers.advance(3000);
    EXPECT_TRUE(typing.typing().isEmpty());
}

TEST_F(HubEventsTest, TypingOfTwoUsersExpiresSeparately)
{
    // The first user expires at 3000 and the second, started at 1000, at 4000: reaching 3000
    // leaves only the second, and reaching 4000 leaves none.
    apply(recorded("TypingStarted"));
    timers.advance(1000);
    apply(recordedWith("TypingStarted", {{"userId", "u-linus"}, {"displayName", "Linus"}}));
    EXPECT_EQ(typing.displayNames("c-general"), (QStringList{"Ada", "Linus"}));
    timers.advance(2000);
    EXPECT_EQ(typing.displayNames("c-general"), QStringList{"Linus"});
    timers.advance(1000);
    EXPECT_TRUE(typing.displayNames("c-general").isEmpty());
}

} // namespace
} // namespace parlino::test
