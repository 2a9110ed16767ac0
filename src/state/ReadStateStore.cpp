#include "state/ReadStateStore.h"

#include <algorithm>

namespace parlino::state {

using service::ChannelReadState;

ReadStateStore::ReadStateStore(QObject* parent)
    : QObject(parent)
{}

void ReadStateStore::install(const QString& channelId, const ChannelReadMarks& marks)
{
    // An absent channel reads as the default marks, so installing those is no change.
    const ChannelReadMarks before = m_marks.value(channelId);
    m_marks.insert(channelId, marks);
    if (before.count != marks.count)
        emit countChanged(channelId);
    if (before.firstUnreadAt != marks.firstUnreadAt ||
        before.firstUnreadMessageId != marks.firstUnreadMessageId ||
        before.lastReadMessageId != marks.lastReadMessageId)
        emit markersChanged(channelId);
}

void ReadStateStore::applySnapshotTo(const QString& channelId,
                                     const std::optional<ChannelReadState>& snapshot)
{
    if (!snapshot) {
        install(channelId, ChannelReadMarks{});
        return;
    }
    install(channelId,
            ChannelReadMarks{std::max(0, snapshot->unreadCount), snapshot->firstUnreadAt,
                             snapshot->firstUnreadMessageId, snapshot->lastReadMessageId});
}

void ReadStateStore::setServerSnapshots(const QList<QString>& textChannelIds,
                                        const QList<ChannelReadState>& snapshots)
{
    QHash<QString, ChannelReadState> byChannel;
    for (const ChannelReadState& snapshot : snapshots) {
        // The first snapshot of a channel wins, as a lookup by channel id would find it.
        if (!byChannel.contains(snapshot.channelId))
            byChannel.insert(snapshot.channelId, snapshot);
    }
    for (const QString& channelId : textChannelIds) {
        const auto it = byChannel.constFind(channelId);
        applySnapshotTo(channelId, it == byChannel.cend() ? std::nullopt : std::optional(*it));
    }
}

void ReadStateStore::applySnapshot(const ChannelReadState& snapshot)
{
    applySnapshotTo(snapshot.channelId, snapshot);
}

void ReadStateStore::incrementFromMessage(const QString& channelId, const QString& messageId,
                                          const QString& messageTime)
{
    ChannelReadMarks marks = m_marks.value(channelId);
    marks.count += 1;
    if (!marks.firstUnreadAt)
        marks.firstUnreadAt = messageTime;
    if (!marks.firstUnreadMessageId)
        marks.firstUnreadMessageId = messageId;
    install(channelId, marks);
}

void ReadStateStore::clearCount(const QString& channelId)
{
    ChannelReadMarks marks = m_marks.value(channelId);
    marks.count = 0;
    install(channelId, marks);
}

void ReadStateStore::setViewportState(const std::optional<QString>& channelId, bool atBottom)
{
    if (m_viewportChannelId == channelId && m_viewportAtBottom == atBottom)
        return;
    m_viewportChannelId = channelId;
    m_viewportAtBottom = atBottom;
    emit viewportChanged();
}

void ReadStateStore::reset()
{
    const QHash<QString, ChannelReadMarks> before = std::exchange(m_marks, {});
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (it->count != 0)
            emit countChanged(it.key());
        if (it->firstUnreadAt || it->firstUnreadMessageId || it->lastReadMessageId)
            emit markersChanged(it.key());
    }
    setViewportState(std::nullopt, false);
}

} // namespace parlino::state
