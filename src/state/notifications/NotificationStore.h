#pragma once

// The notification center's state: the list (newest first), the per-channel mention counts and
// the unread count.

#include "service/records/MiscRecords.h"
#include "state/notifications/ClientNotification.h"

#include <QObject>
#include <functional>

namespace parlino::state {

class NotificationStore : public QObject
{
    Q_OBJECT

public:
    using Clock = std::function<QString()>; // the current time as ISO-8601 UTC

    explicit NotificationStore(QObject* parent = nullptr);
    NotificationStore(Clock clock, QObject* parent = nullptr);

    const QList<ClientNotification>& notifications() const { return m_notifications; }
    const ChannelTagCounts& channelTagCounts() const { return m_channelTagCounts; }
    int unreadCount() const { return m_unreadCount; }
    const ClientNotification* notification(const QString& id) const;

    void applyCenterSnapshot(QList<ClientNotification> notifications,
                             const ChannelTagCounts& channelTagCounts, int unreadCount);
    // The three center answers as the service gives them, normalised.
    void applyCenterAnswers(const service::NotificationCenterAnswers& answers);
    void applyCountsSnapshot(int unreadCount, const ChannelTagCounts& channelTagCounts);
    void upsertNotification(const ClientNotification& notification);
    void markNotificationAsRead(const QString& id);
    void markChannelNotificationsAsRead(const QString& channelId);
    void markConversationNotificationsAsRead(const QString& conversationId);
    void markAllNotificationsAsRead();
    void reset();

signals:
    void notificationsChanged();
    void channelTagCountsChanged();
    void unreadCountChanged();

private:
    void markRead(ClientNotification& notification, const QString& now);
    void setUnreadCount(int count);
    void setChannelTagCounts(ChannelTagCounts counts);

    Clock m_clock;
    QList<ClientNotification> m_notifications;
    ChannelTagCounts m_channelTagCounts;
    int m_unreadCount = 0;
};

} // namespace parlino::state
