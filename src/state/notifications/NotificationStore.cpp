#include "state/notifications/NotificationStore.h"

#include <QDateTime>
#include <algorithm>

namespace parlino::state {
namespace {

// Texts with different fraction digits do not sort as text; unreadable times sort last.
qint64 sortKey(const QString& createdAt)
{
    const QDateTime time = QDateTime::fromString(createdAt, Qt::ISODateWithMs);
    return time.isValid() ? time.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
}

void sortNewestFirst(QList<ClientNotification>& list)
{
    std::stable_sort(list.begin(), list.end(),
                     [](const ClientNotification& a, const ClientNotification& b) {
                         return sortKey(a.createdAt) > sortKey(b.createdAt);
                     });
}

ChannelTagCounts positiveOnly(const ChannelTagCounts& counts)
{
    ChannelTagCounts kept;
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it) {
        if (it.value() > 0)
            kept.insert(it.key(), it.value());
    }
    return kept;
}

QString currentIsoTime()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

} // namespace

NotificationStore::NotificationStore(QObject* parent)
    : NotificationStore(&currentIsoTime, parent)
{}

NotificationStore::NotificationStore(Clock clock, QObject* parent)
    : QObject(parent)
    , m_clock(std::move(clock))
{}

const ClientNotification* NotificationStore::notification(const QString& id) const
{
    for (const ClientNotification& entry : m_notifications) {
        if (entry.id == id)
            return &entry;
    }
    return nullptr;
}

void NotificationStore::applyCenterSnapshot(QList<ClientNotification> notifications,
                                            const ChannelTagCounts& channelTagCounts,
                                            int unreadCount)
{
    sortNewestFirst(notifications);
    if (notifications != m_notifications) {
        m_notifications = std::move(notifications);
        emit notificationsChanged();
    }
    applyCountsSnapshot(unreadCount, channelTagCounts);
}

void NotificationStore::applyCenterAnswers(const service::NotificationCenterAnswers& answers)
{
    // The count comes wrapped: {"unreadCount": n}.
    applyCenterSnapshot(
        normalizeNotificationList(answers.notifications),
        normalizeChannelTagCounts(answers.channelTagCounts),
        unreadCountFrom(answers.unreadCount.toObject().value(QLatin1String("unreadCount"))));
}

void NotificationStore::applyCountsSnapshot(int unreadCount,
                                            const ChannelTagCounts& channelTagCounts)
{
    setChannelTagCounts(positiveOnly(channelTagCounts));
    setUnreadCount(unreadCount);
}

void NotificationStore::upsertNotification(const ClientNotification& notification)
{
    int delta = 0;
    auto existing =
        std::find_if(m_notifications.begin(), m_notifications.end(),
                     [&](const ClientNotification& n) { return n.id == notification.id; });
    if (existing == m_notifications.end()) {
        delta = notification.isRead ? 0 : 1;
        m_notifications.append(notification);
    } else {
        if (existing->isRead && !notification.isRead)
            delta = 1;
        else if (!existing->isRead && notification.isRead)
            delta = -1;
        *existing = notification;
    }
    sortNewestFirst(m_notifications);
    emit notificationsChanged();
    setUnreadCount(m_unreadCount + delta);
}

void NotificationStore::markRead(ClientNotification& notification, const QString& now)
{
    notification.isRead = true;
    if (!notification.readAt)
        notification.readAt = now;
}

void NotificationStore::markNotificationAsRead(const QString& id)
{
    auto entry = std::find_if(m_notifications.begin(), m_notifications.end(),
                              [&](const ClientNotification& n) { return n.id == id; });
    if (entry == m_notifications.end() || entry->isRead)
        return;
    markRead(*entry, m_clock());
    const std::optional<QString> channelId = entry->channelId;
    emit notificationsChanged();
    if (channelId && m_channelTagCounts.contains(*channelId)) {
        ChannelTagCounts counts = m_channelTagCounts;
        counts[*channelId] -= 1;
        setChannelTagCounts(positiveOnly(counts));
    }
    setUnreadCount(m_unreadCount - 1);
}

void NotificationStore::markChannelNotificationsAsRead(const QString& channelId)
{
    const QString now = m_clock();
    int marked = 0;
    for (ClientNotification& entry : m_notifications) {
        if (!entry.isRead && entry.channelId == channelId) {
            markRead(entry, now);
            ++marked;
        }
    }
    if (marked > 0)
        emit notificationsChanged();
    ChannelTagCounts counts = m_channelTagCounts;
    counts.remove(channelId);
    setChannelTagCounts(counts);
    setUnreadCount(m_unreadCount - marked);
}

void NotificationStore::markConversationNotificationsAsRead(const QString& conversationId)
{
    const QString now = m_clock();
    int marked = 0;
    for (ClientNotification& entry : m_notifications) {
        if (!entry.isRead && entry.conversationId == conversationId) {
            markRead(entry, now);
            ++marked;
        }
    }
    if (marked == 0)
        return;
    emit notificationsChanged();
    setUnreadCount(m_unreadCount - marked);
}

void NotificationStore::markAllNotificationsAsRead()
{
    const QString now = m_clock();
    bool changed = false;
    for (ClientNotification& entry : m_notifications) {
        if (!entry.isRead) {
            markRead(entry, now);
            changed = true;
        }
    }
    if (changed)
        emit notificationsChanged();
    setChannelTagCounts({});
    setUnreadCount(0);
}

void NotificationStore::reset()
{
    if (!m_notifications.isEmpty()) {
        m_notifications.clear();
        emit notificationsChanged();
    }
    setChannelTagCounts({});
    setUnreadCount(0);
}

void NotificationStore::setUnreadCount(int count)
{
    count = std::max(0, count);
    if (count == m_unreadCount)
        return;
    m_unreadCount = count;
    emit unreadCountChanged();
}

void NotificationStore::setChannelTagCounts(ChannelTagCounts counts)
{
    if (counts == m_channelTagCounts)
        return;
    m_channelTagCounts = std::move(counts);
    emit channelTagCountsChanged();
}

} // namespace parlino::state
