#include "service/rest/VoiceApi.h"

namespace parlino::service::voiceApi {

using rest::segment;

QCoro::Task<Result<VoiceJoinAnswer>> joinChannel(ApiClient& api, const QString& channelId)
{
    return rest::call<VoiceJoinAnswer>(
        api, rest::request("POST", "/channels/" + segment(channelId) + "/voice/join"),
        [](const ApiResponse& response) -> Result<VoiceJoinAnswer> {
            Result<VoiceJoinAnswer> answer = rest::decodeRecord<VoiceJoinAnswer>(response);
            if (answer.ok())
                answer.value().canShareScreen = answer.value().screenShareAllowed(true);
            return answer;
        });
}

QCoro::Task<Result<Done>> leaveChannel(ApiClient& api, const QString& channelId)
{
    return rest::fetchNone(
        api, rest::request("POST", "/channels/" + segment(channelId) + "/voice/leave"));
}

} // namespace parlino::service::voiceApi
