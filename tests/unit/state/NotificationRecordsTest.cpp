/*
 * Checks the pure conversion functions that turn loosely shaped service JSON into notification
 * records, lists and counters, and into the text and navigation payload of a system notification.
 * Each test runs a table of inputs through one function and compares the results, so a new edge
 * case is one more row. The rows pin down how tolerant the functions are: a wrongly typed field
 * becomes an absent value, or the element is dropped, rather than the whole input failing, and
 * only the listed wrapper shapes are unpacked. The last test shows that the extra object built
 * from a notification reads back through parseNotificationTarget into an equal target.
 */
#include "realtime/notifications/SystemNotificationText.h"
#include "state/notifications/ClientNotification.h"
#include "state/notifications/NotificationTarget.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <TestUtil.h>
#include <gtest/gtest.h>

namespace parlino::test {
namespace {

using namespace parlino::state;
using namespace parlino::realtime;

// Parses any single JSON value, including bare scalars such as null or 3, by wrapping the text in
// brackets so QJsonDocument accepts it as an array and then taking element 0. Malformed text gives
// an empty document, so at(0) yields an undefined value instead of stopping the test here.
QJsonValue json(const char* text)
{
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray("[") + text + "]");
    return doc.array().at(0);
}

TEST(NotificationRecords, ServiceTypesMapToClientTypes)
{
    // Several service types collapse to one client type: both tag kinds become channelTag and both
    // reaction kinds become reaction. Any type not listed, including the empty string, falls back
    // to system.
    const std::pair<const char*, const char*> cases[] = {
        {"user_tagged", "channelTag"},
        {"role_tagged", "channelTag"},
        {"reply_received", "reply"},
        {"message_reacted", "reaction"},
        {"conversation_message_reacted", "reaction"},
        {"friend_request_received", "friendRequest"},
        {"friend_request_accepted", "friendAccepted"},
        {"conversation_message_received", "conversation"},
        {"conversation_member_added", "conversation"},
        {"conversation_voice_ping", "conversationVoicePing"},
        {"server_announcement", "system"},
        {"", "system"},
    };
    // The service string is streamed into the failure message so that a failing row names itself.
    for (const auto& [service, client] : cases)
        EXPECT_EQ(clientNotificationType(service), client) << service;
}

TEST(NotificationRecords, RecordMapsEveryFieldAndToleratesWrongTypes)
{
    // The record carries one field of every kind plus an unknown key that must be ignored.
    // conversationId is deliberately a number and the actor's avatar is null.
    const auto full = ClientNotification::fromRecord(json(R"({
        "id": "n1", "type": "reply_received", "friendshipId": null, "serverId": "s1",
        "serverName": "Lounge", "channelId": "c1", "channelName": "general", "messageId": "m1",
        "conversationId": 3, "actor": {"userId": "u1", "displayName": "Ada", "avatarUrl": null},
        "title": "T", "body": "B", "isRead": true, "createdAt": "2024-01-01T00:00:00Z",
        "readAt": "2024-01-02T00:00:00Z", "unknown": 1})"));
    ASSERT_TRUE(full);
    // type holds the mapped client value, while rawType keeps the service string unchanged.
    EXPECT_EQ(full->type, "reply");
    EXPECT_EQ(full->rawType, "reply_received");
    EXPECT_EQ(full->friendshipId, std::nullopt);
    EXPECT_EQ(full->serverName, QStringLiteral("Lounge"));
    // Ids are accepted only as JSON strings, so the numeric conversationId is dropped rather than
    // converted.
    EXPECT_EQ(full->conversationId, std::nullopt) << "a number is not an id";
    EXPECT_EQ(full->actorId, QStringLiteral("u1"));
    EXPECT_EQ(full->actorDisplayName, QStringLiteral("Ada"));
    EXPECT_EQ(full->actorAvatarUrl, std::nullopt);
    // preview is filled from the record's body.
    EXPECT_EQ(full->preview, QStringLiteral("B"));
    EXPECT_TRUE(full->isRead);
    EXPECT_EQ(full->readAt, QStringLiteral("2024-01-02T00:00:00Z"));

    // A minimal record with only an id and an actor given as a plain string instead of an object.
    // The actor fields stay empty and type and isRead take their defaults.
    const auto bare = ClientNotification::fromRecord(json(R"({"id": "n2", "actor": "Ada"})"));
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->type, "system");
    EXPECT_EQ(bare->actorId, std::nullopt);
    EXPECT_FALSE(bare->isRead);

    // Values that are not objects yield no record at all rather than an empty one.
    EXPECT_FALSE(ClientNotification::fromRecord(json("[]")));
    EXPECT_FALSE(ClientNotification::fromRecord(json("null")));
}

TEST(NotificationRecords, ListsAreAcceptedInTwoShapesOnly)
{
    // Only two shapes are unpacked: a top-level array, or an object whose notifications key holds
    // an array. Non-object elements such as the 5 are skipped and their neighbours keep their
    // order. A single object under notifications, or any other key, gives an empty list.
    const std::pair<const char*, QStringList> cases[] = {
        {R"([{"id": "a"}, 5, {"id": "b"}])", {"a", "b"}},
        {R"({"notifications": [{"id": "c"}]})", {"c"}},
        {R"({"notifications": {"id": "c"}})", {}},
        {R"({"items": [{"id": "c"}]})", {}},
        {"null", {}},
        {R"("text")", {}},
    };
    for (const auto& [text, ids] : cases) {
        QStringList got;
        for (const auto& n : normalizeNotificationList(json(text)))
            got << n.id;
        EXPECT_EQ(got, ids) << text;
    }
}

TEST(NotificationRecords, TagCountsNormaliseToPositiveWholeCounts)
{
    // A count must be a JSON number above zero and a channel id must be a string, so zeros,
    // negatives, string counts, numeric ids and stray elements are dropped. Under channelTagCounts
    // the list form is read. A plain object is read as a map from channel id to count, where 1.9
    // truncates to 1. A channelTagCounts key set to null gives nothing, and the other keys are not
    // used as a map.
    const std::pair<const char*, ChannelTagCounts> cases[] = {
        {R"([{"channelId": "a", "count": 2}, {"channelId": "b", "count": 0},
             {"channelId": "c", "count": -1}, {"channelId": 4, "count": 1},
             {"channelId": "d", "count": "3"}, 7])",
         {{"a", 2}}},
        {R"([{"channelId": "z", "count": 0}, {"channelId": "y", "count": -5}])", {}},
        {R"({"channelTagCounts": [{"channelId": "a", "count": 1}]})", {{"a", 1}}},
        {R"({"channelTagCounts": null, "a": 3})", {}},
        {R"({"a": 3, "b": 0, "c": "2", "d": 1.9})", {{"a", 3}, {"d", 1}}},
        {"null", {}},
        {"12", {}},
    };
    for (const auto& [text, counts] : cases)
        EXPECT_EQ(normalizeChannelTagCounts(json(text)), counts) << text;
    // unreadCountFrom accepts only JSON numbers. Negatives clamp to 0, strings give 0, and a value
    // past int range such as 1e300 saturates at the int maximum instead of overflowing.
    EXPECT_EQ(unreadCountFrom(json("3")), 3);
    EXPECT_EQ(unreadCountFrom(json("-2")), 0);
    EXPECT_EQ(unreadCountFrom(json(R"("3")")), 0);
    EXPECT_EQ(unreadCountFrom(json("1e300")), std::numeric_limits<int>::max());
}

// Starts from a default notification with id n1 and lets each case set only the fields it needs.
ClientNotification notificationWith(std::function<void(ClientNotification&)> change)
{
    ClientNotification n;
    n.id = "n1";
    change(n);
    return n;
}

TEST(SystemNotificationText, TitleAndBodyFollowTheSourceAndActor)
{
    struct Case
    {
        const char* name;
        ClientNotification notification;
        QString title;
        QString body;
    };
    // The title is the trimmed actor and the conversation joined by a middle dot when a
    // conversation is known, otherwise the server name, otherwise the fallback title. The body is
    // prefixed with the conversation name or with #channel, and uses the body field before the
    // title field. Names made only of spaces count as missing for the title.
    const Case cases[] = {
        {"conversation with an actor", notificationWith([](auto& n) {
             n.actorDisplayName = " Ada ";
             n.conversationName = "Book club";
             n.serverName = "Lounge";
             n.body = "see you";
         }),
         "Ada \u00b7 Book club", "Book club: see you"},
        {"server channel without a conversation", notificationWith([](auto& n) {
             n.serverName = "Lounge";
             n.channelName = "general";
             n.title = "Mentioned";
         }),
         "Lounge", "#general: Mentioned"},
        {"nothing known", notificationWith([](auto&) {}), "Parlino", "Yeni bildirim"},
        {"blank names fall through", notificationWith([](auto& n) {
             n.conversationName = "   ";
             n.serverName = " ";
             n.actorDisplayName = "  ";
             n.body = "";
             n.title = "Title";
         }),
         "Parlino", "   : Title"},
        {"white space collapses", notificationWith([](auto& n) { n.body = "a \n\t b  "; }),
         "Parlino", "a b"},
    };
    // SCOPED_TRACE labels every failure inside the loop with the case name.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SystemNotificationText text = composeSystemNotification(c.notification);
        EXPECT_EQ(text.title, c.title);
        // The expected body is simplified before it is compared, so the blank-names row really
        // expects ": Title". A blank conversation name still produces the prefix, and its spaces
        // collapse away.
        EXPECT_EQ(text.body, c.body.simplified());
    }
}

// The limit of 180 characters includes the ellipsis character.
TEST(SystemNotificationText, BodiesAreCutAt180Characters)
{
    const QString ellipsis(QChar(0x2026));
    EXPECT_EQ(shortenNotificationBody(QString(180, 'x')), QString(180, 'x'));
    // Example: 181 x's become 179 x's plus one ellipsis, which is 180 characters in total.
    EXPECT_EQ(shortenNotificationBody(QString(181, 'x')), QString(179, 'x') + ellipsis);
    // The 181-character input is cut to 179 characters, which ends on the space. That space is
    // trimmed before the ellipsis is added, leaving 178 x's.
    EXPECT_EQ(shortenNotificationBody(QString(178, 'x') + " yz"), QString(178, 'x') + ellipsis)
        << "trailing white space before the cut goes";
    // A body made only of white space gets the same fallback text that is used when nothing is
    // known.
    EXPECT_EQ(shortenNotificationBody("      "), "Yeni bildirim");
    // A character outside the basic plane is never split.
    const QString smile = QString::fromUtf8("\U0001F600");
    // The emoji takes two UTF-16 units at positions 178 and 179. Keeping 179 units would split the
    // pair, so the whole pair is dropped and the result is 178 x's plus the ellipsis.
    const QString cut = shortenNotificationBody(QString(178, 'x') + smile + "tail");
    EXPECT_EQ(cut, QString(178, 'x') + ellipsis);
}

TEST(NotificationTarget, ExtraRoundTripsAndStrangeExtrasGiveNoTarget)
{
    ClientNotification n;
    n.id = "n1";
    n.serverId = "s1";
    n.channelId = "c1";
    n.messageId = "m1";
    // Unset optional fields are written into the extra as JSON null rather than left out, as the
    // conversationId check shows.
    const QJsonObject extra = notificationExtra(n);
    EXPECT_TRUE(extra.value("conversationId").isNull());
    const auto target = parseNotificationTarget(extra);
    ASSERT_TRUE(target);
    EXPECT_EQ(*target, (NotificationTarget{"n1", std::nullopt, "s1", "c1", "m1", std::nullopt,
                                           std::nullopt}));

    // A target is refused when kind is not notification, when notificationId is missing or is not
    // a string, or when the value is not an object.
    const char* refused[] = {R"({"kind": "other", "notificationId": "n1"})",
                             R"({"kind": "notification", "notificationId": 5})",
                             R"({"kind": "notification"})", "null", R"(["notification"])"};
    for (const char* text : refused)
        EXPECT_FALSE(parseNotificationTarget(json(text))) << text;
    // A wrongly typed optional field only empties that field, and the target itself is still
    // produced.
    const auto partial = parseNotificationTarget(
        json(R"({"kind": "notification", "notificationId": "n", "serverId": 3})"));
    ASSERT_TRUE(partial);
    EXPECT_EQ(partial->serverId, std::nullopt);
}

} // namespace
} // namespace parlino::test
