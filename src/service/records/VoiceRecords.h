#pragma once

// Wire records of voice rooms.

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace parlino::service {

struct VoiceParticipant
{
    QString userId;
    QString displayName;
    std::optional<QString> avatarUrl;

    static VoiceParticipant fromJson(const QJsonValue& value);
    QJsonObject toJson() const;
    friend bool operator==(const VoiceParticipant&, const VoiceParticipant&) = default;
};

struct VoiceChannelPresence
{
    QString channelId;
    QList<VoiceParticipant> participants;

    static VoiceChannelPresence fromJson(const QJsonValue& value);
    QJsonObject toJson() const;
    friend bool operator==(const VoiceChannelPresence&, const VoiceChannelPresence&) = default;
};

// canShareScreen stays empty when absent: its default depends on where the room is, see
// screenShareAllowed.
struct VoiceJoinAnswer
{
    QString token;
    QString url;
    QList<VoiceParticipant> participants;
    bool canPublishMicrophone = true;
    std::optional<bool> canShareScreen;

    // Absent means allowed in a channel and not allowed in a conversation.
    bool screenShareAllowed(bool inChannel) const { return canShareScreen.value_or(inChannel); }

    static VoiceJoinAnswer fromJson(const QJsonValue& value);
    QJsonObject toJson() const;
    friend bool operator==(const VoiceJoinAnswer&, const VoiceJoinAnswer&) = default;
};
} // namespace parlino::service
