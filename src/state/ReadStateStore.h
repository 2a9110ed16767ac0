#pragma once

// Unread counts and read markers per text channel, and the channel whose timeline is on screen.

#include "service/records/ServerRecords.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace parlino::state {

struct ChannelReadMarks
{
    int count = 0;
    std::optional<QString> firstUnreadAt;
    std::optional<QString> firstUnreadMessageId;
    std::optional<QString> lastReadMessageId;

    friend bool operator==(const ChannelReadMarks&, const ChannelReadMarks&) = default;
};

class ReadStateStore : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("ReadStateStore is created once by the application")

public:
    explicit ReadStateStore(QObject* parent = nullptr);

    // A channel never set reads as no unread messages and no markers.
    ChannelReadMarks marks(const QString& channelId) const { return m_marks.value(channelId); }
    int count(const QString& channelId) const { return marks(channelId).count; }
    std::optional<QString> viewportChannelId() const { return m_viewportChannelId; }
    bool viewportAtBottom() const { return m_viewportAtBottom; }

    void setServerSnapshots(const QList<QString>& textChannelIds,
                            const QList<service::ChannelReadState>& snapshots);
    void applySnapshot(const service::ChannelReadState& snapshot);
    void incrementFromMessage(const QString& channelId, const QString& messageId,
                              const QString& messageTime);
    void clearCount(const QString& channelId);
    void setViewportState(const std::optional<QString>& channelId, bool atBottom);
    void reset();

signals:
    void countChanged(const QString& channelId);
    void markersChanged(const QString& channelId);
    void viewportChanged();

private:
    void install(const QString& channelId, const ChannelReadMarks& marks);
    void applySnapshotTo(const QString& channelId,
                         const std::optional<service::ChannelReadState>& snapshot);

    QHash<QString, ChannelReadMarks> m_marks;
    std::optional<QString> m_viewportChannelId;
    bool m_viewportAtBottom = false;
};

} // namespace parlino::state
