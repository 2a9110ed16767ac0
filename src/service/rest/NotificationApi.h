#pragma once

// The notification center: the list, the unread count, the per-channel mention counts, and
// marking notifications read. The answers come back as sent; the notification store reads them
// with its own tolerant rules.

#include "service/records/MiscRecords.h"
#include "service/rest/RestCall.h"

namespace parlino::service::notificationApi {

using CenterAnswers = NotificationCenterAnswers;

// What to mark read: the given notifications, a channel, a conversation, or everything.
struct ReadMark
{
    QStringList notificationIds;
    std::optional<QString> channelId;
    std::optional<QString> conversationId;
    bool markAll = false;

    QJsonObject toJson() const;
};

QCoro::Task<Result<QJsonValue>> getNotifications(ApiClient& api);
QCoro::Task<Result<QJsonValue>> getUnreadCount(ApiClient& api);
QCoro::Task<Result<QJsonValue>> getChannelTagCounts(ApiClient& api);
// The three above in parallel; fails with the first failure among them.
QCoro::Task<Result<CenterAnswers>> getCenter(ApiClient& api);

QCoro::Task<Result<Done>> markRead(ApiClient& api, const ReadMark& mark);
QCoro::Task<Result<Done>> markAsRead(ApiClient& api, const QStringList& notificationIds);
QCoro::Task<Result<Done>> markChannelAsRead(ApiClient& api, const QString& channelId);
QCoro::Task<Result<Done>> markConversationAsRead(ApiClient& api, const QString& conversationId);
QCoro::Task<Result<Done>> markAllAsRead(ApiClient& api);

} // namespace parlino::service::notificationApi
