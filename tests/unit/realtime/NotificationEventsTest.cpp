#include "HubEventsFixture.h"
#include "TestUtil.h"

#include <QWindow>

namespace parlino::test {
namespace {

QStringList idsIn(const NotificationStore& store)
{
    QStringList ids;
    for (const auto& n : store.notifications())
        ids << n.id + (n.isRead ? " read" : " unread");
    return ids;
}

TEST_F(HubEventsTest, IncomingNotificationsAreStoredMarkedReadOrDropped)
{
    struct Case
    {
        const char* name;
        std::optional<QString> activeChannel;
        std::optional<QString> activeConversation;
        RecordedEvent event;
        QStringList stored;
        int unread;
        QStringList reads; // service calls
        int shown;         // operating-system notifications
    };
    const Case cases[] = {
        {"a mention elsewhere",
         "c-general",
         std::nullopt,
         recorded("NotificationCreated.mention"),
         {"n-1 unread"},
         1,
         {},
         1},
        {"a mention in the open channel is read at once",
         "c-random",
         std::nullopt,
         recorded("NotificationCreated.mention"),
         {},
         0,
         {"read:n-1"},
         0},
        {"a message in the open conversation is read at once",
         std::nullopt,
         "conv-ada",
         recorded("NotificationCreated.conversation"),
         {},
         0,
         {"read:n-3"},
         0},
        {"a read notification in the open channel is simply stored",
         "c-random",
         std::nullopt,
         recordedWith("NotificationCreated.mention", {{"isRead", true}}),
         {"n-1 read"},
         0,
         {},
         1},
        {"own actions produce nothing",
         std::nullopt,
         std::nullopt,
         recordedWith("NotificationCreated.mention",
                      {{"actor", QJsonObject{{"userId", kOwnId}, {"displayName", "Me"}}}}),
         {},
         0,
         {},
         0},
        {"a friend request refreshes the friends overview",
         std::nullopt,
         std::nullopt,
         recorded("NotificationCreated.friendRequest"),
         {"n-2 unread"},
         1,
         {"friends"},
         1},
        {"a record without an id is dropped",
         std::nullopt,
         std::nullopt,
         recordedWith("NotificationCreated.mention", {{"id", kAbsent}}),
         {},
         0,
         {},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        notifications.reset();
        reads.log.clear();
        const qsizetype shownBefore = notifier.shown().size();
        servers.setActiveChannel(c.activeChannel);
        conversations.setActiveConversation(c.activeConversation);

        apply(c.event);
        EXPECT_EQ(idsIn(notifications), c.stored);
        EXPECT_EQ(notifications.unreadCount(), c.unread);
        EXPECT_EQ(reads.log, c.reads);
        EXPECT_EQ(notifier.shown().size() - shownBefore, c.shown);
    }
}

TEST_F(HubEventsTest, ANotificationForTheOpenConversationMarksItsEarlierOnesRead)
{
    apply(recorded("NotificationCreated.conversation"));
    apply(recorded("NotificationCreated.mention"));
    EXPECT_EQ(notifications.unreadCount(), 2);
    conversations.setActiveConversation("conv-ada");
    apply(recordedWith("NotificationCreated.conversation", {{"id", "n-4"}}));
    EXPECT_EQ(idsIn(notifications), (QStringList{"n-3 read", "n-1 unread"}));
    EXPECT_EQ(notifications.unreadCount(), 1);
    EXPECT_EQ(reads.log, QStringList{"read:n-4"});
}

TEST_F(HubEventsTest, CountSnapshotsReplaceTheCountersInAnyAcceptedShape)
{
    struct Case
    {
        const char* name;
        QJsonObject payload;
        int unread;
        ChannelTagCounts counts;
    };
    const Case cases[] = {
        {"recorded",
         recorded("NotificationCountsUpdated").arguments.at(0).toObject(),
         4,
         {{"c-random", 2}}},
        {"counts as a map",
         {{"unreadCount", 1}, {"channelTagCounts", QJsonObject{{"c-a", 3}}}},
         1,
         {{"c-a", 3}}},
        {"nested counts",
         {{"unreadCount", 2},
          {"channelTagCounts", QJsonObject{{"channelTagCounts", QJsonObject{{"c-b", 1}}}}}},
         2,
         {{"c-b", 1}}},
        {"unread not a number",
         {{"unreadCount", "7"}, {"channelTagCounts", QJsonValue::Null}},
         0,
         {}},
        {"negative unread", {{"unreadCount", -3}}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        notifications.applyCountsSnapshot(9, {{"c-old", 9}});
        apply("NotificationCountsUpdated", QJsonArray{c.payload});
        EXPECT_EQ(notifications.unreadCount(), c.unread);
        EXPECT_EQ(notifications.channelTagCounts(), c.counts);
    }
}

TEST_F(HubEventsTest, SystemNotificationAppearsOnlyWhileTheMainWindowIsInTheBackground)
{
    QWindow window;
    window.resize(200, 100);
    inBackground = [&window] { return NotificationBridge::windowInBackground(&window); };

    // Hidden: shown.
    apply(recorded("NotificationCreated.mention"));
    ASSERT_EQ(notifier.shown().size(), 1);
    EXPECT_EQ(notifier.shown().at(0).title, QStringLiteral("Ada \u00b7 Parlino Lounge"));
    EXPECT_EQ(notifier.shown().at(0).body, QStringLiteral("#random: @me look at this"));

    // Focused and visible: stored, not shown.
    window.show();
    window.requestActivate();
    ASSERT_TRUE(waitUntil([&] { return window.isActive(); }));
    apply(recorded("NotificationCreated.friendRequest"));
    EXPECT_EQ(notifier.shown().size(), 1);
    EXPECT_EQ(idsIn(notifications), (QStringList{"n-2 unread", "n-1 unread"}));

    // Minimized: shown again.
    window.setWindowStates(Qt::WindowMinimized);
    apply(recorded("NotificationCreated.conversation"));
    EXPECT_EQ(notifier.shown().size(), 2);
}

TEST_F(HubEventsTest, EveryEventIgnoresMalformedArguments)
{
    // Some state for a wrong handler to damage.
    servers.setServers({serverRecord("s-lounge")});
    servers.setChannels("s-lounge", {channelRecord("c-general", "s-lounge")});
    servers.setActiveServer("s-lounge");
    servers.setActiveChannel("c-general");
    apply(recorded("NewMessage.fromAda"));
    apply(recorded("NotificationCreated.mention"));
    voice.activeChannel = "v-lobby";
    voice.log.clear();

    const auto snapshot = [this] {
        QJsonObject state;
        QJsonArray list;
        for (const auto& m : messages.messages("c-general"))
            list.append(m.toJson());
        state["messages"] = list;
        state["servers"] = QJsonValue(servers.servers().size());
        state["channels"] = QJsonValue(servers.channels("s-lounge").size());
        state["active"] = servers.activeChannelId().value_or("");
        state["notifications"] = QJsonValue(notifications.notifications().size());
        state["unread"] = notifications.unreadCount();
        state["typing"] = QJsonValue(typing.typing().size());
        state["signedIn"] = auth.isAuthenticated();
        state["voice"] = QJsonArray::fromStringList(voice.log);
        state["toasts"] = QJsonArray::fromStringList(toasts);
        state["leaves"] = QJsonArray::fromStringList(hubLeaves);
        return state;
    };
    const QJsonObject before = snapshot();
    const QList<QJsonArray> malformed = {
        {},
        {QJsonValue::Null},
        {"NewMessage"},
        {42},
        {QJsonValue(QJsonArray{1, 2})},
        {QJsonObject{{"id", 1},
                     {"channelId", true},
                     {"serverId", QJsonArray()},
                     {"userId", QJsonObject()},
                     {"conversationId", 5},
                     {"messageId", false}}},
    };
    for (const QString& event : router.eventNames()) {
        // These carry nothing: they act on any arguments.
        if (event == "PlatformAccessRevoked" || event == "UserBlockUpdated" ||
            event == "FriendshipUpdated" || event == "FriendshipRemoved")
            continue;
        // Any object is a counts snapshot, missing counts reading as none.
        const bool anyObject = event == "NotificationCountsUpdated";
        for (const QJsonArray& arguments : malformed) {
            if (anyObject && arguments.at(0).isObject())
                continue;
            SCOPED_TRACE(event.toStdString() + " " +
                         QJsonDocument(arguments).toJson(QJsonDocument::Compact).toStdString());
            apply(event, arguments);
            EXPECT_EQ(snapshot(), before);
        }
    }
}

TEST_F(HubEventsTest, TheRouterAnswersExactlyTheHubEvents)
{
    const QStringList expected = {"ChannelLayoutChanged",
                                  "ConversationMessageCreated",
                                  "ConversationMessageDeleted",
                                  "ConversationMessageReactionUpdated",
                                  "ConversationMessageUpdated",
                                  "ConversationTypingStarted",
                                  "ConversationUpdated",
                                  "ConversationVoicePingReceived",
                                  "ConversationVoiceStateChanged",
                                  "FriendPresenceChanged",
                                  "FriendshipRemoved",
                                  "FriendshipUpdated",
                                  "MessageDeleted",
                                  "MessageReactionUpdated",
                                  "MessageUpdated",
                                  "NewMessage",
                                  "NotificationCountsUpdated",
                                  "NotificationCreated",
                                  "PlatformAccessRevoked",
                                  "PresenceChanged",
                                  "ServerBanStateChanged",
                                  "ServerMembersChanged",
                                  "ServerMuteStateChanged",
                                  "ServerRemoved",
                                  "ServerRolesChanged",
                                  "ServerTextMuteStateChanged",
                                  "ServerTimeoutStateChanged",
                                  "ServerUpdated",
                                  "TypingStarted",
                                  "UserBlockUpdated",
                                  "UserProfileUpdated",
                                  "VoiceChannelMoveRequested",
                                  "VoiceStateChanged"};
    EXPECT_EQ(router.eventNames(), expected);
    // Every recorded payload names one of them.
    for (const QString& key : recordedEvents().keys())
        EXPECT_TRUE(expected.contains(recordedEvents().value(key)["event"].toString()))
            << key.toStdString();
}

} // namespace
} // namespace parlino::test
