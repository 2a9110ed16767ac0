#include "service/records/VoiceRecords.h"

#include "service/records/JsonFields.h"

namespace parlino::service {

using json::field;

namespace {
constexpr auto kVoiceParticipant = std::tuple{
    field("userId", &VoiceParticipant::userId),
    field("displayName", &VoiceParticipant::displayName),
    field("avatarUrl", &VoiceParticipant::avatarUrl),
};

constexpr auto kVoiceChannelPresence = std::tuple{
    field("channelId", &VoiceChannelPresence::channelId),
    field("participants", &VoiceChannelPresence::participants),
};

constexpr auto kVoiceJoinAnswer = std::tuple{
    field("token", &VoiceJoinAnswer::token),
    field("url", &VoiceJoinAnswer::url),
    field("participants", &VoiceJoinAnswer::participants),
    field("canPublishMicrophone", &VoiceJoinAnswer::canPublishMicrophone),
    field("canShareScreen", &VoiceJoinAnswer::canShareScreen),
};
} // namespace

VoiceParticipant VoiceParticipant::fromJson(const QJsonValue& value)
{
    return json::readRecord<VoiceParticipant>(value, kVoiceParticipant);
}
QJsonObject VoiceParticipant::toJson() const
{
    return json::writeRecord(*this, kVoiceParticipant);
}

VoiceChannelPresence VoiceChannelPresence::fromJson(const QJsonValue& value)
{
    return json::readRecord<VoiceChannelPresence>(value, kVoiceChannelPresence);
}
QJsonObject VoiceChannelPresence::toJson() const
{
    return json::writeRecord(*this, kVoiceChannelPresence);
}

VoiceJoinAnswer VoiceJoinAnswer::fromJson(const QJsonValue& value)
{
    return json::readRecord<VoiceJoinAnswer>(value, kVoiceJoinAnswer);
}
QJsonObject VoiceJoinAnswer::toJson() const
{
    return json::writeRecord(*this, kVoiceJoinAnswer);
}
} // namespace parlino::service
