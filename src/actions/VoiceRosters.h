#pragma once

// Who is in which voice room, as the views show it: one list per voice channel of the loaded
// servers and one per conversation, filled by the snapshots and kept current by the hub's voice
// events. Until the voice service exists this is the voice side the hub events reach: it keeps the
// rosters, and the user is in no room, so the room operations find nothing to act on.

#include "realtime/events/VoiceEventSink.h"
#include "service/records/VoiceRecords.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

namespace parlino::service {
class ApiClient;
}

namespace parlino::actions {

using realtime::VoiceEventSink;

class VoiceRosters : public QObject, public realtime::VoiceEventSink
{
    Q_OBJECT

public:
    explicit VoiceRosters(service::ApiClient& api, QObject* parent = nullptr);

    QList<service::VoiceParticipant> channel(const QString& channelId) const
    {
        return m_channels.value(channelId);
    }
    QList<service::VoiceParticipant> conversation(const QString& conversationId) const
    {
        return m_conversations.value(conversationId);
    }

    void setConversationSnapshot(const QHash<QString, QList<service::VoiceParticipant>>& rosters);
    void reset();

    std::optional<QString> activeChannelId() const override { return std::nullopt; }
    std::optional<QString> activeConversationId() const override { return std::nullopt; }
    void upsertChannelParticipant(const QString& channelId,
                                  const realtime::VoiceRosterEntry& participant) override;
    void removeChannelParticipant(const QString& channelId, const QString& userId) override;
    void upsertConversationParticipant(const QString& conversationId,
                                       const realtime::VoiceRosterEntry& participant) override;
    void removeConversationParticipant(const QString& conversationId,
                                       const QString& userId) override;
    // Every listed voice channel gets its entry from the presences, or an empty list.
    void setServerChannelRosters(const QStringList& voiceChannelIds,
                                 const QList<service::VoiceChannelPresence>& presence) override;
    // No room is joined, so there is no live participant list to change.
    void addParticipant(const realtime::VoiceRosterEntry&) override {}
    void removeParticipant(const QString&) override {}
    void updateUserProfile(const QString& userId, const state::ProfilePatch& patch) override;
    QCoro::Task<> leaveVoiceChannel() override;
    QCoro::Task<service::Result<service::Done>> joinVoiceChannel(QString channelId) override;
    void syncServerVoiceMuteState(const QString&, bool) override {}
    QCoro::Task<> refreshConversationVoiceParticipants(QString conversationId) override;

signals:
    void channelsChanged();
    void conversationsChanged();

private:
    using Rosters = QHash<QString, QList<service::VoiceParticipant>>;
    static bool upsert(Rosters& rosters, const QString& roomId,
                       const realtime::VoiceRosterEntry& entry);
    static bool remove(Rosters& rosters, const QString& roomId, const QString& userId);

    service::ApiClient& m_api;
    Rosters m_channels;
    Rosters m_conversations;
};

} // namespace parlino::actions
