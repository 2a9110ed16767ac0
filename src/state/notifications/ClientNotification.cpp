#include "state/notifications/ClientNotification.h"

#include <QJsonArray>
#include <QJsonObject>
#include <cmath>

namespace parlino::state {
namespace {

std::optional<QString> optionalText(const QJsonObject& object, QLatin1String key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

// Counts arrive as JSON numbers; anything that is not a finite number counts as nothing.
std::optional<int> wholeCount(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number))
        return std::nullopt;
    const double whole = std::floor(number);
    if (whole >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (whole <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(whole);
}

} // namespace

QString clientNotificationType(const QString& serviceType)
{
    static const QHash<QString, QString> kTypes{
        {QStringLiteral("user_tagged"), QStringLiteral("channelTag")},
        {QStringLiteral("role_tagged"), QStringLiteral("channelTag")},
        {QStringLiteral("reply_received"), QStringLiteral("reply")},
        {QStringLiteral("message_reacted"), QStringLiteral("reaction")},
        {QStringLiteral("conversation_message_reacted"), QStringLiteral("reaction")},
        {QStringLiteral("friend_request_received"), QStringLiteral("friendRequest")},
        {QStringLiteral("friend_request_accepted"), QStringLiteral("friendAccepted")},
        {QStringLiteral("conversation_message_received"), QStringLiteral("conversation")},
        {QStringLiteral("conversation_member_added"), QStringLiteral("conversation")},
        {QStringLiteral("conversation_voice_ping"), QStringLiteral("conversationVoicePing")},
    };
    return kTypes.value(serviceType, QStringLiteral("system"));
}

std::optional<ClientNotification> ClientNotification::fromRecord(const QJsonValue& record)
{
    if (!record.isObject())
        return std::nullopt;
    const QJsonObject object = record.toObject();
    ClientNotification n;
    n.id = object.value(QLatin1String("id")).toString();
    n.rawType = object.value(QLatin1String("type")).toString();
    n.type = clientNotificationType(n.rawType);
    n.friendshipId = optionalText(object, QLatin1String("friendshipId"));
    n.serverId = optionalText(object, QLatin1String("serverId"));
    n.serverName = optionalText(object, QLatin1String("serverName"));
    n.channelId = optionalText(object, QLatin1String("channelId"));
    n.channelName = optionalText(object, QLatin1String("channelName"));
    n.messageId = optionalText(object, QLatin1String("messageId"));
    n.conversationId = optionalText(object, QLatin1String("conversationId"));
    n.conversationName = optionalText(object, QLatin1String("conversationName"));
    n.conversationMessageId = optionalText(object, QLatin1String("conversationMessageId"));
    const QJsonObject actor = object.value(QLatin1String("actor")).toObject();
    n.actorId = optionalText(actor, QLatin1String("userId"));
    n.actorDisplayName = optionalText(actor, QLatin1String("displayName"));
    n.actorAvatarUrl = optionalText(actor, QLatin1String("avatarUrl"));
    n.title = optionalText(object, QLatin1String("title"));
    n.body = optionalText(object, QLatin1String("body"));
    n.preview = n.body;
    n.isRead = object.value(QLatin1String("isRead")).toBool(false);
    n.createdAt = object.value(QLatin1String("createdAt")).toString();
    n.readAt = optionalText(object, QLatin1String("readAt"));
    return n;
}

QList<ClientNotification> normalizeNotificationList(const QJsonValue& value)
{
    QJsonArray records;
    if (value.isArray())
        records = value.toArray();
    else if (value.isObject() && value.toObject().value(QLatin1String("notifications")).isArray())
        records = value.toObject().value(QLatin1String("notifications")).toArray();
    QList<ClientNotification> list;
    list.reserve(records.size());
    for (const QJsonValue& record : std::as_const(records)) {
        if (auto mapped = ClientNotification::fromRecord(record))
            list.append(std::move(*mapped));
    }
    return list;
}

ChannelTagCounts normalizeChannelTagCounts(const QJsonValue& value)
{
    ChannelTagCounts counts;
    if (value.isArray()) {
        const QJsonArray entries = value.toArray();
        for (const QJsonValue& entry : entries) {
            const QJsonObject object = entry.toObject();
            const QJsonValue channelId = object.value(QLatin1String("channelId"));
            const std::optional<int> count = wholeCount(object.value(QLatin1String("count")));
            if (channelId.isString() && count && *count > 0)
                counts.insert(channelId.toString(), *count);
        }
        return counts;
    }
    if (!value.isObject())
        return counts;
    const QJsonObject object = value.toObject();
    if (object.contains(QLatin1String("channelTagCounts")))
        return normalizeChannelTagCounts(object.value(QLatin1String("channelTagCounts")));
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const std::optional<int> count = wholeCount(it.value());
        if (count && *count > 0)
            counts.insert(it.key(), *count);
    }
    return counts;
}

int unreadCountFrom(const QJsonValue& value)
{
    return std::max(0, wholeCount(value).value_or(0));
}

} // namespace parlino::state
