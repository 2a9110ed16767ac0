/*
 * Checks NotificationCounts. normaliseTagCounts turns each accepted JSON shape of per-channel tag
 * counts into a channel-to-count map. applyCenter and markChannelRead keep the unread total and
 * the per-channel tag counts in step.
 */
#include "views/workspace/NotificationCounts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using parlino::views::NotificationCounts;

namespace {

// Arrays stay arrays; anything else becomes doc.object(), which is empty when the text is not a
// JSON object.
QJsonValue json(const char* text)
{
    const QJsonDocument doc = QJsonDocument::fromJson(text);
    return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
}

// Items without channelId, zero or negative counts, counts given as strings, and bare numbers are
// dropped; only positive integer counts stay.
TEST(NotificationCounts, TagCountsAcceptEveryFormAndKeepOnlyPositiveCounts)
{
    using Map = QHash<QString, int>;
    const struct
    {
        QJsonValue value;
        Map expected;
    } cases[] = {
        {json(R"([{"channelId":"a","count":2},{"channelId":"b","count":0},{"count":4},
                  {"channelId":"c","count":"5"},7])"),
         Map{{"a", 2}}},
        {json(R"({"channelTagCounts":[{"channelId":"x","count":1}]})"), Map{{"x", 1}}},
        {json(R"({"channelTagCounts":{"y":3}})"), Map{{"y", 3}}},
        {json(R"({"a":3,"b":-1,"c":"2","d":0})"), Map{{"a", 3}}},
        {QJsonValue(QJsonValue::Null), Map{}},
        {QJsonValue(12), Map{}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NotificationCounts::normaliseTagCounts(c.value), c.expected)
            << QJsonDocument(QJsonArray{c.value}).toJson(QJsonDocument::Compact).toStdString();
}

TEST(NotificationCounts, ReadingAChannelDropsItsMentionsAndItsUnreadNotifications)
{
    NotificationCounts counts;
    counts.applyCenter(json(R"({"notifications":[
                           {"id":"1","channelId":"general","isRead":false},
                           {"id":"2","channelId":"general","isRead":false},
                           {"id":"3","channelId":"general","isRead":true},
                           {"id":"4","channelId":"random","isRead":false},
                           {"id":"5","conversationId":"dm","isRead":false}]})"),
                       QJsonValue(4), json(R"([{"channelId":"general","count":2}])"));
    // The total comes from the second argument, 4, not from counting the unread items in the list.
    EXPECT_EQ(counts.unreadCount(), 4);
    EXPECT_EQ(counts.channelTagCount("general"), 2);

    counts.markChannelRead("general");
    // Reading general removes its two unread notifications, 4 - 2 = 2; the already-read one did
    // not count.
    EXPECT_EQ(counts.unreadCount(), 2);
    EXPECT_EQ(counts.channelTagCount("general"), 0);
    counts.markChannelRead("general");
    // A repeated read has nothing left to remove, so the total stays at 2.
    EXPECT_EQ(counts.unreadCount(), 2);
}

TEST(NotificationCounts, MalformedUnreadCountReadsAsZero)
{
    NotificationCounts counts;
    // A string "3" and a negative -2 both leave the total at 0.
    counts.applyCenter(QJsonValue(), QJsonValue("3"), QJsonValue());
    EXPECT_EQ(counts.unreadCount(), 0);
    counts.applyCenter(QJsonValue(), QJsonValue(-2), QJsonValue());
    EXPECT_EQ(counts.unreadCount(), 0);
}

} // namespace
