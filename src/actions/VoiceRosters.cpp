#include "actions/VoiceRosters.h"

#include "service/rest/ConversationApi.h"

#include <QPointer>

namespace parlino::actions {

using service::VoiceParticipant;

VoiceRosters::VoiceRosters(service::ApiClient& api, QObject* parent)
    : QObject(parent)
    , m_api(api)
{}

bool VoiceRosters::upsert(Rosters& rosters, const QString& roomId,
                          const realtime::VoiceRosterEntry& entry)
{
    const VoiceParticipant participant{entry.userId, entry.displayName, entry.avatarUrl};
    QList<VoiceParticipant>& roster = rosters[roomId];
    for (VoiceParticipant& existing : roster) {
        if (existing.userId == participant.userId) {
            if (existing == participant)
                return false;
            existing = participant;
            return true;
        }
    }
    roster.append(participant);
    return true;
}

bool VoiceRosters::remove(Rosters& rosters, const QString& roomId, const QString& userId)
{
    auto it = rosters.find(roomId);
    if (it == rosters.end())
        return false;
    return it->removeIf([&](const VoiceParticipant& p) { return p.userId == userId; }) > 0;
}

void VoiceRosters::upsertChannelParticipant(const QString& channelId,
                                            const realtime::VoiceRosterEntry& participant)
{
    if (upsert(m_channels, channelId, participant))
        emit channelsChanged();
}

void VoiceRosters::removeChannelParticipant(const QString& channelId, const QString& userId)
{
    if (remove(m_channels, channelId, userId))
        emit channelsChanged();
}

void VoiceRosters::upsertConversationParticipant(const QString& conversationId,
                                                 const realtime::VoiceRosterEntry& participant)
{
    if (upsert(m_conversations, conversationId, participant))
        emit conversationsChanged();
}

void VoiceRosters::removeConversationParticipant(const QString& conversationId,
                                                 const QString& userId)
{
    if (remove(m_conversations, conversationId, userId))
        emit conversationsChanged();
}

void VoiceRosters::setServerChannelRosters(const QStringList& voiceChannelIds,
                                           const QList<service::VoiceChannelPresence>& presence)
{
    QHash<QString, QList<VoiceParticipant>> byChannel;
    for (const auto& entry : presence)
        byChannel.insert(entry.channelId, entry.participants);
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

void VoiceRosters::setConversationSnapshot(const Rosters& rosters)
{
    if (m_conversations == rosters)
        return;
    m_conversations = rosters;
    emit conversationsChanged();
}

void VoiceRosters::updateUserProfile(const QString& userId, const state::ProfilePatch& patch)
{
    const auto apply = [&](Rosters& rosters) {
        bool changed = false;
        for (auto& roster : rosters) {
            for (VoiceParticipant& participant : roster) {
                if (participant.userId != userId)
                    continue;
                const VoiceParticipant before = participant;
                if (patch.displayName)
                    participant.displayName = *patch.displayName;
                if (patch.avatarUrl)
                    participant.avatarUrl = *patch.avatarUrl;
                changed = changed || participant != before;
            }
        }
        return changed;
    };
    if (apply(m_channels))
        emit channelsChanged();
    if (apply(m_conversations))
        emit conversationsChanged();
}

QCoro::Task<> VoiceRosters::leaveVoiceChannel()
{
    // Not in a room: there is nothing to leave.
    co_return;
}

QCoro::Task<service::Result<service::Done>> VoiceRosters::joinVoiceChannel(QString channelId)
{
    Q_UNUSED(channelId);
    co_return service::ApiError::client(QStringLiteral("voice rooms are not available"));
}

QCoro::Task<> VoiceRosters::refreshConversationVoiceParticipants(QString conversationId)
{
    QPointer<VoiceRosters> self = this;
    auto roster = co_await service::conversationApi::getVoiceParticipants(m_api, conversationId);
    // A failed re-read keeps what is shown.
    if (!self || !roster.ok())
        co_return;
    if (m_conversations.value(conversationId) == roster.value() &&
        m_conversations.contains(conversationId))
        co_return;
    m_conversations.insert(conversationId, roster.value());
    emit conversationsChanged();
}

void VoiceRosters::reset()
{
    m_channels.clear();
    m_conversations.clear();
    emit channelsChanged();
    emit conversationsChanged();
}

} // namespace parlino::actions
