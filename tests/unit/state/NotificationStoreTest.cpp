/*
 * Exercises NotificationStore, which keeps the notification list, the unread count and the
 * per-channel tag counts consistent as snapshots, single upserts and mark-as-read calls arrive.
 * Every test uses a store whose clock always returns kNow, so the readAt values set by marking are
 * predictable. Each test first fills the store through applyCenterSnapshot, applyCenterAnswers or
 * upserts, then checks how later calls change the list and both counters together. order() reduces
 * the list to ids with a star on read entries, so sort order and read state are compared in one
 * assertion.
 */
#include "state/notifications/NotificationStore.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <TestUtil.h>
#include <gtest/gtest.h>

namespace parlino::test {
namespace {

using namespace parlino::state;

// The fixed time returned by the store's clock, which is expected back as readAt after marking.
const QString kNow = QStringLiteral("2024-06-01T12:00:00.000Z");

// Builds a notification with only the fields the store uses: the id, the creation time for
// sorting, the read state, and the channel or conversation that the bulk mark calls match on.
ClientNotification entry(const QString& id, const QString& createdAt, bool isRead = false,
                         std::optional<QString> channelId = std::nullopt,
                         std::optional<QString> conversationId = std::nullopt)
{
    ClientNotification n;
    n.id = id;
    n.createdAt = createdAt;
    n.isRead = isRead;
    n.channelId = channelId;
    n.conversationId = conversationId;
    return n;
}

// Lists ids in store order and appends * to read ones. For example, {"b*", "a"} means b comes
// first and is read, and a is second and unread.
QStringList order(const NotificationStore& store)
{
    QStringList out;
    for (const auto& n : store.notifications())
        out << n.id + (n.isRead ? "*" : "");
    return out;
}

class NotificationStoreTest : public ::testing::Test
{
protected:
    // The store takes a function returning the current time as a string, and the fixed lambda
    // makes its timestamps deterministic.
    NotificationStore store{[] { return kNow; }};
};

TEST_F(NotificationStoreTest, CenterAnswersAreReadAsTheServiceSendsThem)
{
    // The count arrives wrapped in an object; anything else counts as none.
    const struct
    {
        QJsonValue unreadCount;
        int expected;
    } cases[] = {
        {QJsonObject{{"unreadCount", 7}}, 7},
        {QJsonObject{{"unreadCount", "7"}}, 0},
        {QJsonObject{{"unreadCount", -3}}, 0},
        {QJsonValue(7), 0},
        {QJsonValue(), 0},
    };
    // One store serves every row. Each applyCenterAnswers replaces the list and both counters, so
    // an earlier row leaves nothing behind for the next.
    for (const auto& c : cases) {
        service::notificationApi::CenterAnswers answers;
        answers.notifications = QJsonArray{
            QJsonObject{{"id", "a"}, {"createdAt", "2024-01-01T00:00:00Z"}, {"isRead", false}}};
        // Here the tag counts arrive as a plain object mapping a channel id to its count.
        answers.channelTagCounts = QJsonObject{{"c1", 2}};
        answers.unreadCount = c.unreadCount;
        store.applyCenterAnswers(answers);
        EXPECT_EQ(store.unreadCount(), c.expected)
            << c.unreadCount.toVariant().toString().toStdString();
        EXPECT_EQ(order(store), QStringList{"a"});
        EXPECT_EQ(store.channelTagCounts(), (ChannelTagCounts{{"c1", 2}}));
    }
}

TEST_F(NotificationStoreTest, CenterSnapshotSortsNewestFirstAndCleansCounters)
{
    // Times with and without fractional seconds must be compared as instants, and the unparsable
    // time sorts after the valid ones. Counts of zero or below are dropped, and the negative
    // unread count clamps to 0.
    store.applyCenterSnapshot(
        {entry("old", "2024-01-01T00:00:00Z"), entry("new", "2024-03-01T00:00:00.5Z"),
         entry("mid", "2024-02-01T00:00:00.123Z"), entry("bad", "not a time")},
        {{"c1", 2}, {"c2", 0}, {"c3", -1}}, -4);
    EXPECT_EQ(order(store), (QStringList{"new", "mid", "old", "bad"}));
    EXPECT_EQ(store.channelTagCounts(), (ChannelTagCounts{{"c1", 2}}));
    EXPECT_EQ(store.unreadCount(), 0);
}

TEST_F(NotificationStoreTest, UpsertCountsEachUnreadNotificationOnce)
{
    struct Step
    {
        ClientNotification notification;
        int unread;
    };
    // Upserting the same id again replaces the entry rather than duplicating it. The unread count
    // moves only when that entry's read state flips.
    const Step steps[] = {
        {entry("a", "2024-01-01T00:00:00Z"), 1},
        {entry("a", "2024-01-01T00:00:00Z"), 1},       // again: counted once
        {entry("a", "2024-01-01T00:00:00Z", true), 0}, // now read: one less
        {entry("a", "2024-01-01T00:00:00Z", true), 0},
        {entry("a", "2024-01-01T00:00:00Z"), 1}, // unread again
        {entry("b", "2024-01-02T00:00:00Z", true), 1},
    };
    for (const Step& step : steps) {
        store.upsertNotification(step.notification);
        EXPECT_EQ(store.unreadCount(), step.unread) << step.notification.id.toStdString();
    }
    // b is newer, so it sorts first even though it was added last.
    EXPECT_EQ(order(store), (QStringList{"b*", "a"}));
}

TEST_F(NotificationStoreTest, MarkingOneReadLowersItsChannelAndTheUnreadCount)
{
    // The snapshot's counters (c1 at 1, unread 2) are taken as given rather than recomputed from
    // the list. Entry c is already read.
    store.applyCenterSnapshot({entry("a", "2024-01-01T00:00:00Z", false, "c1"),
                               entry("b", "2024-01-02T00:00:00Z", false),
                               entry("c", "2024-01-03T00:00:00Z", true, "c1")},
                              {{"c1", 1}}, 2);
    // Marking a lowers the unread count by one and c1 by one. c1 reaches 0 and is removed, and
    // readAt is stamped with the clock's value.
    store.markNotificationAsRead("a");
    EXPECT_EQ(store.unreadCount(), 1);
    EXPECT_TRUE(store.channelTagCounts().isEmpty()) << "a channel reaching 0 is removed";
    EXPECT_EQ(store.notification("a")->readAt, kNow);

    // Without a channel only the unread count moves.
    store.applyCountsSnapshot(1, {{"c9", 4}});
    store.markNotificationAsRead("b");
    EXPECT_EQ(store.unreadCount(), 0);
    EXPECT_EQ(store.channelTagCounts(), (ChannelTagCounts{{"c9", 4}}));

    // Read or unknown ids change nothing.
    QSignalSpy changes(&store, &NotificationStore::notificationsChanged);
    store.markNotificationAsRead("c");
    store.markNotificationAsRead("zzz");
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(store.notification("c")->readAt, std::nullopt);
}

TEST_F(NotificationStoreTest, ChannelMarkRemovesItsWholeTagCount)
{
    store.applyCenterSnapshot({entry("a", "2024-01-01T00:00:00Z", false, "c1"),
                               entry("b", "2024-01-02T00:00:00Z", false, "c2")},
                              {{"c1", 5}, {"c2", 1}}, 7);
    // The whole c1 count of 5 is removed even though only one listed entry belongs to c1. The
    // unread count drops by that one entry, from 7 to 6.
    store.markChannelNotificationsAsRead("c1");
    EXPECT_EQ(store.channelTagCounts(), (ChannelTagCounts{{"c2", 1}}));
    EXPECT_EQ(store.unreadCount(), 6);
    EXPECT_EQ(order(store), (QStringList{"b", "a*"}));
}

TEST_F(NotificationStoreTest, ConversationMarkLeavesTagCountsAlone)
{
    store.applyCenterSnapshot({entry("a", "2024-01-01T00:00:00Z", false, "c1", "v1"),
                               entry("b", "2024-01-02T00:00:00Z", false, std::nullopt, "v1"),
                               entry("c", "2024-01-03T00:00:00Z", false, std::nullopt, "v2")},
                              {{"c1", 1}}, 3);
    // Both v1 entries become read and the unread count falls from 3 to 1, yet c1 keeps its count
    // although a belongs to c1.
    store.markConversationNotificationsAsRead("v1");
    EXPECT_EQ(store.unreadCount(), 1);
    EXPECT_EQ(store.channelTagCounts(), (ChannelTagCounts{{"c1", 1}}));
    EXPECT_EQ(order(store), (QStringList{"c", "b*", "a*"}));
}

TEST_F(NotificationStoreTest, MarkAllAndResetClearEverything)
{
    store.applyCenterSnapshot({entry("a", "2024-01-01T00:00:00Z")}, {{"c1", 1}}, 9);
    // Marking all sets every entry read and zeroes both counters. reset afterwards also empties
    // the list.
    store.markAllNotificationsAsRead();
    EXPECT_EQ(order(store), QStringList{"a*"});
    EXPECT_EQ(store.unreadCount(), 0);
    EXPECT_TRUE(store.channelTagCounts().isEmpty());
    store.applyCountsSnapshot(3, {{"c1", 1}});
    store.reset();
    EXPECT_TRUE(store.notifications().isEmpty());
    EXPECT_EQ(store.unreadCount(), 0);
    EXPECT_TRUE(store.channelTagCounts().isEmpty());
}

} // namespace
} // namespace parlino::test
