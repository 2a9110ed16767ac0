/*
 * Runs the local service in-process, seeded with demo data, with a recording transport in place of
 * the hub. The tests call ChatHub directly and check the recorded events by target name and event
 * name. Targets use forms such as "user:<id>" and "group:channel:<id>".
 */
#include "realtime/ChatHub.h"

#include "ServiceClient.h"

#include <gtest/gtest.h>

using namespace parlino::test;

namespace {

// The hub methods over the service state, with a recording transport in place of the hub.
class ChatHubTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        service = std::make_unique<ls::LocalService>(ls::ServiceOptions{});
        // The recording transport is installed before seeding, so any events raised from then on
        // are recorded.
        service->core().setRealtime(&realtime);
        ASSERT_TRUE(service->seed("demo"));
    }

    QString idOf(const QString& username) const
    {
        // Returns an empty id for an unknown username, and the hub then sees an empty user id.
        for (const QJsonObject& u : service->core().store.users) {
            if (u.value("username").toString() == username)
                return u.value("id").toString();
        }
        return {};
    }

    // Matches the name column exactly and returns the first match, or an empty id.
    QString find(const ls::Store::Table& table, const QString& name) const
    {
        for (const QJsonObject& row : table) {
            if (row.value("name").toString() == name)
                return row.value("id").toString();
        }
        return {};
    }

    RecordingRealtime realtime;
    std::unique_ptr<ls::LocalService> service;
};

TEST_F(ChatHubTest, AuthenticatesOnlyValidTokens)
{
    ls::ChatHub hub(service->core());
    const QString access =
        service->core().issueSession(idOf("ada")).value("accessToken").toString();
    EXPECT_EQ(hub.authenticate(access), idOf("ada"));
    // Changing the token by one appended character is enough for it to be rejected.
    EXPECT_FALSE(hub.authenticate(access + "x").has_value());
    // Advancing the service clock by an hour expires the token, so its lifetime is at most 3600
    // seconds on that clock.
    service->core().clock.advance(3600);
    EXPECT_FALSE(hub.authenticate(access).has_value());
}

TEST_F(ChatHubTest, GroupJoinsNeedMembership)
{
    ls::ChatHub hub(service->core());
    const QString retro = find(service->core().store.servers, "Retro Computing");
    const QString chat = find(service->core().store.channels, "chat");
    struct Case
    {
        const char* user;
        const char* method;
        QString id;
        bool ok;
    };
    // Each case gives the user, the hub method, the group id, and whether the join must succeed
    // under the seeded membership. An id that matches no row and an empty id both fail.
    const Case cases[] = {{"demo", "JoinServer", retro, true},
                          {"grace", "JoinServer", retro, false},
                          {"linus", "JoinChannel", chat, true},
                          {"grace", "JoinChannel", chat, false},
                          {"grace", "JoinConversation", "missing", false},
                          {"demo", "JoinServer", "", false}};
    for (const Case& c : cases) {
        const ls::HubCallResult result =
            hub.invoke(idOf(c.user), "connection", c.method, QJsonArray{c.id});
        EXPECT_EQ(result.ok, c.ok) << c.user << " " << c.method;
    }
    // A join with no argument fails, an unknown method fails, and Ping succeeds with no arguments.
    EXPECT_FALSE(hub.invoke(idOf("demo"), "connection", "JoinServer", QJsonArray{}).ok);
    EXPECT_FALSE(hub.invoke(idOf("demo"), "connection", "Explode", QJsonArray{"x"}).ok);
    EXPECT_TRUE(hub.invoke(idOf("demo"), "connection", "Ping", QJsonArray{}).ok);
}

TEST_F(ChatHubTest, TypingGoesToTheChannelGroup)
{
    ls::ChatHub hub(service->core());
    const QString chat = find(service->core().store.channels, "chat");
    ASSERT_TRUE(hub.invoke(idOf("linus"), "connection", "StartTyping", QJsonArray{chat}).ok);
    // Exactly one TypingStarted event goes to the channel's group. Its payload carries the user's
    // id, the user's display name and the channel id.
    ASSERT_EQ(realtime.count("group:channel:" + chat, "TypingStarted"), 1);
    const QJsonObject payload = realtime.events.back().arguments.at(0).toObject();
    EXPECT_EQ(payload.value("userId").toString(), idOf("linus"));
    EXPECT_EQ(payload.value("displayName").toString(), "Linus");
    EXPECT_EQ(payload.value("channelId").toString(), chat);
}

TEST_F(ChatHubTest, FirstConnectionAnnouncesPresence)
{
    ls::ChatHub hub(service->core());
    hub.connected(idOf("ada"), "connection-" + idOf("ada"));
    // Ada's connection is announced to Demo directly.
    EXPECT_EQ(realtime.count("user:" + idOf("demo"), "FriendPresenceChanged"), 1);
    // At least one, because the announcement may go to more than one group or be sent more than
    // once per server.
    EXPECT_GE(
        realtime.count("group:server:" + find(service->core().store.servers, "Parlino Lounge"),
                       "PresenceChanged"),
        1);
}

TEST_F(ChatHubTest, LastDisconnectAnnouncesOffline)
{
    ls::ChatHub hub(service->core());
    // Disconnecting Demo's connection, which was never reported as connected to this hub, still
    // sends Ada one offline presence event.
    hub.disconnected(idOf("demo"), "connection-" + idOf("demo"));
    ASSERT_EQ(realtime.count("user:" + idOf("ada"), "FriendPresenceChanged"), 1);
    EXPECT_EQ(realtime.events.back().arguments.at(0).toObject().value("status").toString(),
              "offline");
}

} // namespace
