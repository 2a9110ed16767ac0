#include "state/notifications/NotificationTarget.h"

namespace parlino::state {
namespace {

QJsonValue orNull(const std::optional<QString>& value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

std::optional<QString> textOf(const QJsonObject& object, QLatin1String key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

} // namespace

QJsonObject notificationExtra(const ClientNotification& n)
{
    return QJsonObject{
        {QStringLiteral("kind"), QStringLiteral("notification")},
        {QStringLiteral("notificationId"), n.id},
        {QStringLiteral("friendshipId"), orNull(n.friendshipId)},
        {QStringLiteral("serverId"), orNull(n.serverId)},
        {QStringLiteral("channelId"), orNull(n.channelId)},
        {QStringLiteral("messageId"), orNull(n.messageId)},
        {QStringLiteral("conversationId"), orNull(n.conversationId)},
        {QStringLiteral("conversationMessageId"), orNull(n.conversationMessageId)},
    };
}

std::optional<NotificationTarget> parseNotificationTarget(const QJsonValue& extra)
{
    if (!extra.isObject())
        return std::nullopt;
    const QJsonObject object = extra.toObject();
    const QJsonValue id = object.value(QLatin1String("notificationId"));
    if (object.value(QLatin1String("kind")).toString() != QLatin1String("notification") ||
        !id.isString())
        return std::nullopt;
    NotificationTarget target;
    target.notificationId = id.toString();
    target.friendshipId = textOf(object, QLatin1String("friendshipId"));
    target.serverId = textOf(object, QLatin1String("serverId"));
    target.channelId = textOf(object, QLatin1String("channelId"));
    target.messageId = textOf(object, QLatin1String("messageId"));
    target.conversationId = textOf(object, QLatin1String("conversationId"));
    target.conversationMessageId = textOf(object, QLatin1String("conversationMessageId"));
    return target;
}

} // namespace parlino::state
