#pragma once

// What hub events need from the voice side: its room state, roster updates and a few voice
// operations. The voice service implements it; until it is attached, voice events change
// nothing.

#include "service/Result.h"
#include "service/records/VoiceRecords.h"
#include "state/ProfilePatch.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <optional>

namespace parlino::realtime {

struct VoiceRosterEntry
{
    QString userId;
    QString displayName;
    std::optional<QString> avatarUrl;
    bool isMuted = false;
    bool isSpeaking = false;

    friend bool operator==(const VoiceRosterEntry&, const VoiceRosterEntry&) = default;
};

class VoiceEventSink
{
public:
    virtual ~VoiceEventSink() = default;

    // The channel of the voice room the user is in, when it is a channel room.
    virtual std::optional<QString> activeChannelId() const = 0;
    // The conversation of the voice room the user is in, when it is a conversation room.
    virtual std::optional<QString> activeConversationId() const = 0;

    // Rosters of rooms the user may or may not be in; an entry with the same user is replaced.
    virtual void upsertChannelParticipant(const QString& channelId,
                                          const VoiceRosterEntry& participant) = 0;
    virtual void removeChannelParticipant(const QString& channelId, const QString& userId) = 0;
    virtual void upsertConversationParticipant(const QString& conversationId,
                                               const VoiceRosterEntry& participant) = 0;
    virtual void removeConversationParticipant(const QString& conversationId,
                                               const QString& userId) = 0;
    // Every voice channel of a server at once, from a server reload; channels missing from
    // `presence` are empty.
    virtual void setServerChannelRosters(const QStringList& voiceChannelIds,
                                         const QList<service::VoiceChannelPresence>& presence) = 0;
    // The live participant list of the room the user is in.
    virtual void addParticipant(const VoiceRosterEntry& participant) = 0;
    virtual void removeParticipant(const QString& userId) = 0;
    virtual void updateUserProfile(const QString& userId, const state::ProfilePatch& patch) = 0;

    virtual QCoro::Task<> leaveVoiceChannel() = 0;
    virtual QCoro::Task<service::Result<service::Done>> joinVoiceChannel(QString channelId) = 0;
    virtual void syncServerVoiceMuteState(const QString& serverId, bool isMuted) = 0;
    virtual QCoro::Task<> refreshConversationVoiceParticipants(QString conversationId) = 0;
};

} // namespace parlino::realtime
