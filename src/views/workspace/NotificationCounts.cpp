#include "views/workspace/NotificationCounts.h"

#include <QJsonArray>
#include <QJsonObject>

namespace parlino::views {

namespace {
QJsonArray notificationList(const QJsonValue& value)
{
    if (value.isArray())
        return value.toArray();
    if (value.isObject() && value.toObject().value("notifications").isArray())
        return value.toObject().value("notifications").toArray();
    return {};
}

int wholeCount(const QJsonValue& value)
{
    return value.isDouble() ? int(value.toDouble()) : 0;
}
} // namespace

QHash<QString, int> NotificationCounts::normaliseTagCounts(const QJsonValue& value)
{
    QHash<QString, int> counts;
    if (value.isArray()) {
        for (const QJsonValue& entry : value.toArray()) {
            const QJsonObject item = entry.toObject();
            if (!item.value("channelId").isString() || !item.value("count").isDouble())
                continue;
            const int count = int(item.value("count").toDouble());
            if (count > 0)
                counts.insert(item.value("channelId").toString(), count);
        }
        return counts;
    }
    if (!value.isObject())
        return counts;
    const QJsonObject object = value.toObject();
    if (object.contains("channelTagCounts"))
        return normaliseTagCounts(object.value("channelTagCounts"));
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.value().isDouble() && it.value().toDouble() >= 1)
            counts.insert(it.key(), int(it.value().toDouble()));
    }
    return counts;
}

void NotificationCounts::applyCenter(const QJsonValue& notifications, const QJsonValue& unreadCount,
                                     const QJsonValue& channelTagCounts)
{
    m_unreadByChannel.clear();
    for (const QJsonValue& entry : notificationList(notifications)) {
        const QJsonObject item = entry.toObject();
        const QString channelId = item.value("channelId").toString();
        if (!channelId.isEmpty() && !item.value("isRead").toBool())
            m_unreadByChannel[channelId].insert(item.value("id").toString());
    }
    m_unreadCount = std::max(0, wholeCount(unreadCount));
    m_tagCounts = normaliseTagCounts(channelTagCounts);
    emit changed();
}

void NotificationCounts::markChannelRead(const QString& channelId)
{
    const qsizetype marked = m_unreadByChannel.take(channelId).size();
    const bool hadTags = m_tagCounts.remove(channelId) > 0;
    if (marked == 0 && !hadTags)
        return;
    m_unreadCount = std::max(0, m_unreadCount - int(marked));
    emit changed();
}

void NotificationCounts::clear()
{
    m_unreadCount = 0;
    m_tagCounts.clear();
    m_unreadByChannel.clear();
    emit changed();
}

} // namespace parlino::views
