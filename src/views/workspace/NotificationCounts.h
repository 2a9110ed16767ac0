#pragma once

// The notification center's counts as the workspace needs them: the unread total for the home
// badge and the per-channel mention counts for the channel badges. Filled by the start-up load
// and lowered when a channel is read.

#include <QHash>
#include <QJsonValue>
#include <QObject>
#include <QSet>
#include <QString>

namespace parlino::views {

class NotificationCounts : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    int unreadCount() const { return m_unreadCount; }
    int channelTagCount(const QString& channelId) const { return m_tagCounts.value(channelId); }
    const QHash<QString, int>& channelTagCounts() const { return m_tagCounts; }

    // The three answers of the center as the service sent them; any that is malformed reads as
    // empty.
    void applyCenter(const QJsonValue& notifications, const QJsonValue& unreadCount,
                     const QJsonValue& channelTagCounts);
    // The channel's notifications are read: its mention count goes and the unread total drops by
    // the number of its unread notifications.
    void markChannelRead(const QString& channelId);
    void clear();

    // Any accepted form of tag counts as a map of channel id to a count above 0.
    static QHash<QString, int> normaliseTagCounts(const QJsonValue& value);

signals:
    void changed();

private:
    int m_unreadCount = 0;
    QHash<QString, int> m_tagCounts;
    QHash<QString, QSet<QString>> m_unreadByChannel; // channel id -> unread notification ids
};

} // namespace parlino::views
