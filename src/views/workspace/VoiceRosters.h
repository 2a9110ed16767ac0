#pragma once

// Who is in which voice room, as last read from the service: one list per voice channel of the
// loaded servers and one per conversation.

#include "service/records/VoiceRecords.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

namespace parlino::views {

class VoiceRosters : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    QList<service::VoiceParticipant> channel(const QString& channelId) const
    {
        return m_channels.value(channelId);
    }
    QList<service::VoiceParticipant> conversation(const QString& conversationId) const
    {
        return m_conversations.value(conversationId);
    }

    // Every listed voice channel gets its entry from the presences, or an empty list.
    void setChannelSnapshot(const QList<QString>& voiceChannelIds,
                            const QList<service::VoiceChannelPresence>& presences);
    void setConversationSnapshot(const QHash<QString, QList<service::VoiceParticipant>>& rosters);
    void clear();

signals:
    void channelsChanged();
    void conversationsChanged();

private:
    QHash<QString, QList<service::VoiceParticipant>> m_channels;
    QHash<QString, QList<service::VoiceParticipant>> m_conversations;
};

} // namespace parlino::views
