#pragma once

// Where a clicked operating-system notification leads, carried in the notification's `extra`.

#include "state/notifications/ClientNotification.h"

#include <QJsonObject>

namespace parlino::state {

struct NotificationTarget
{
    QString notificationId;
    std::optional<QString> friendshipId;
    std::optional<QString> serverId;
    std::optional<QString> channelId;
    std::optional<QString> messageId;
    std::optional<QString> conversationId;
    std::optional<QString> conversationMessageId;

    friend bool operator==(const NotificationTarget&, const NotificationTarget&) = default;
};

// `kind` "notification", the notification id and the related ids (null when absent).
QJsonObject notificationExtra(const ClientNotification& notification);
// Nothing unless `kind` is "notification" and `notificationId` is a string; other ids are kept
// only when they are strings.
std::optional<NotificationTarget> parseNotificationTarget(const QJsonValue& extra);

} // namespace parlino::state
