#pragma once

// The client's model of the service's notification records, and the tolerant readers of the
// list and count payloads the notification center receives.

#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

namespace parlino::state {

struct ClientNotification
{
    QString id;
    QString type;    // client type: channelTag, reply, reaction, friendRequest, ...
    QString rawType; // the service's type
    std::optional<QString> friendshipId;
    std::optional<QString> serverId;
    std::optional<QString> serverName;
    std::optional<QString> channelId;
    std::optional<QString> channelName;
    std::optional<QString> messageId;
    std::optional<QString> conversationId;
    std::optional<QString> conversationName;
    std::optional<QString> conversationMessageId;
    std::optional<QString> actorId;
    std::optional<QString> actorDisplayName;
    std::optional<QString> actorAvatarUrl;
    std::optional<QString> title;
    std::optional<QString> body;
    std::optional<QString> preview; // equal to body
    bool isRead = false;
    QString createdAt;
    std::optional<QString> readAt;

    // Maps one service record; a non-object gives nothing.
    static std::optional<ClientNotification> fromRecord(const QJsonValue& record);
    friend bool operator==(const ClientNotification&, const ClientNotification&) = default;
};

using ChannelTagCounts = QHash<QString, int>;

QString clientNotificationType(const QString& serviceType);

// An array of records, or an object whose `notifications` is one; anything else is empty.
QList<ClientNotification> normalizeNotificationList(const QJsonValue& value);
// Channel id to a positive whole count, from any of the accepted shapes.
ChannelTagCounts normalizeChannelTagCounts(const QJsonValue& value);
// A number gives its whole value (never below 0); anything else 0.
int unreadCountFrom(const QJsonValue& value);

} // namespace parlino::state
