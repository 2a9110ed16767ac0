#pragma once

// Joining and leaving the voice room of a server channel. Conversation rooms are in
// conversationApi.

#include "service/records/VoiceRecords.h"
#include "service/rest/RestCall.h"

namespace parlino::service::voiceApi {

// canShareScreen is filled in: a channel allows screen sharing unless the answer says otherwise.
QCoro::Task<Result<VoiceJoinAnswer>> joinChannel(ApiClient& api, const QString& channelId);
QCoro::Task<Result<Done>> leaveChannel(ApiClient& api, const QString& channelId);

} // namespace parlino::service::voiceApi
