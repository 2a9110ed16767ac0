#include "views/workspace/VoiceRosters.h"

namespace parlino::views {

void VoiceRosters::setChannelSnapshot(const QList<QString>& voiceChannelIds,
                                      const QList<service::VoiceChannelPresence>& presences)
{
    QHash<QString, QList<service::VoiceParticipant>> byChannel;
    for (const auto& presence : presences)
        byChannel.insert(presence.channelId, presence.participants);
    bool moved = false;
    for (const QString& channelId : voiceChannelIds) {
        const auto roster = byChannel.value(channelId);
        auto it = m_channels.find(channelId);
        if (it == m_channels.end() || *it != roster) {
            m_channels.insert(channelId, roster);
            moved = true;
        }
    }
    if (moved)
        emit channelsChanged();
}

void VoiceRosters::setConversationSnapshot(
    const QHash<QString, QList<service::VoiceParticipant>>& rosters)
{
    if (m_conversations == rosters)
        return;
    m_conversations = rosters;
    emit conversationsChanged();
}

void VoiceRosters::clear()
{
    m_channels.clear();
    m_conversations.clear();
    emit channelsChanged();
    emit conversationsChanged();
}

} // namespace parlino::views
