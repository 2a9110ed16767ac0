#include "state/RealtimeStore.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using parlino::state::RealtimeStore;

namespace {

QJsonObject entry(const QString& userId, const QString& displayName)
{
    return {{"channelId", "room"}, {"userId", userId}, {"displayName", displayName}};
}

TEST(RealtimeStore, StartsDisconnectedWithoutLatencyOrTyping)
{
    RealtimeStore store;
    EXPECT_EQ(store.status(), "disconnected");
    EXPECT_FALSE(store.reconnecting());
    EXPECT_TRUE(store.property("latencyMs").isNull());
    EXPECT_TRUE(store.property("typing").toMap().isEmpty());
}

TEST(RealtimeStore, AcceptsOnlyTheFourStatuses)
{
    RealtimeStore store;
    QSignalSpy changed(&store, &RealtimeStore::statusChanged);
    for (const char* status : {"connecting", "connected", "error", "disconnected"}) {
        EXPECT_TRUE(store.setStatus(QString::fromLatin1(status)));
        EXPECT_EQ(store.property("status").toString(), QString::fromLatin1(status));
    }
    EXPECT_FALSE(store.setStatus(QStringLiteral("reconnecting")));
    EXPECT_FALSE(store.setStatus(QString()));
    EXPECT_EQ(store.status(), "disconnected");
    EXPECT_EQ(changed.count(), 4);
}

TEST(RealtimeStore, ReconnectingEndsWhenTheStatusLeavesConnecting)
{
    RealtimeStore store;
    store.setReconnecting(true);
    store.setStatus(QStringLiteral("connecting"));
    EXPECT_TRUE(store.reconnecting());
    store.setStatus(QStringLiteral("connected"));
    EXPECT_FALSE(store.reconnecting());
}

TEST(RealtimeStore, LatencyIsAWholeNumberOrNull)
{
    RealtimeStore store;
    QSignalSpy changed(&store, &RealtimeStore::latencyMsChanged);
    store.setLatency(42);
    EXPECT_EQ(store.property("latencyMs").toInt(), 42);
    store.setLatency(42);
    store.setLatency(-3);
    EXPECT_EQ(store.latencyMs(), 0);
    store.setLatency(std::nullopt);
    EXPECT_TRUE(store.property("latencyMs").isNull());
    EXPECT_EQ(changed.count(), 3);
}

TEST(RealtimeStore, TypingKeepsOneEntryPerUserAndRoom)
{
    RealtimeStore store;
    ASSERT_TRUE(store.setTyping("room", entry("u1", "Ada")));
    ASSERT_TRUE(store.setTyping("room", entry("u2", "Linus")));
    ASSERT_TRUE(store.setTyping("room", entry("u1", "Ada L.")));
    ASSERT_TRUE(store.setTyping("other", entry("u1", "Ada")));
    const auto inRoom = store.typingIn("room");
    ASSERT_EQ(inRoom.size(), 2);
    EXPECT_EQ(inRoom[0].value("userId").toString(), "u2");
    EXPECT_EQ(inRoom[1].value("displayName").toString(), "Ada L.");
    EXPECT_FALSE(store.setTyping("room", QJsonObject{{"displayName", "Nobody"}}));

    store.clearTyping("room", "u1");
    store.clearTyping("other", "u1");
    EXPECT_EQ(store.typingIn("room").size(), 1);
    const QVariantMap typing = store.property("typing").toMap();
    EXPECT_EQ(typing.keys(), QStringList{"room"});
    EXPECT_EQ(store.typingEntries("room").value(0).toMap().value("displayName").toString(),
              "Linus");
}

TEST(RealtimeStore, ResetGoesBackToTheInitialValues)
{
    RealtimeStore store;
    store.setReconnecting(true);
    store.setStatus(QStringLiteral("connecting"));
    store.setLatency(12);
    store.setTyping("room", entry("u1", "Ada"));
    QSignalSpy typing(&store, &RealtimeStore::typingChanged);
    store.reset();
    EXPECT_EQ(store.status(), "disconnected");
    EXPECT_FALSE(store.reconnecting());
    EXPECT_FALSE(store.latencyMs().has_value());
    EXPECT_TRUE(store.typing().isEmpty());
    EXPECT_EQ(typing.count(), 1);
}

} // namespace
