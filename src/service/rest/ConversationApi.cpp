#include "service/rest/ConversationApi.h"

namespace parlino::service::conversationApi {

using rest::fetchList;
using rest::fetchNone;
using rest::fetchRecord;
using rest::request;
using rest::segment;

namespace {
QString at(const QString& conversationId)
{
    return "/conversations/" + segment(conversationId);
}

QString message(const QString& conversationId, const QString& messageId)
{
    return at(conversationId) + "/messages/" + segment(messageId);
}

QString invalidKey()
{
    return QStringLiteral("a reaction key names exactly one emoji");
}
} // namespace

QCoro::Task<Result<QList<ConversationSummary>>> getAll(ApiClient& api)
{
    return fetchList<ConversationSummary>(api, request("GET", "/conversations"));
}

QCoro::Task<Result<ConversationSummary>> getConversation(ApiClient& api,
                                                         const QString& conversationId)
{
    return fetchRecord<ConversationSummary>(api, request("GET", at(conversationId)));
}

QCoro::Task<Result<ConversationSummary>> createDirectConversation(ApiClient& api,
                                                                  const QString& userId)
{
    return fetchRecord<ConversationSummary>(
        api, request("POST", "/conversations/direct/" + segment(userId)));
}

QCoro::Task<Result<ConversationSummary>> createGroupConversation(ApiClient& api,
                                                                 const QStringList& memberUserIds,
                                                                 const std::optional<QString>& name)
{
    QJsonObject body{{"memberUserIds", QJsonArray::fromStringList(memberUserIds)}};
    if (name)
        body.insert("name", *name);
    return fetchRecord<ConversationSummary>(api, request("POST", "/conversations/group", body));
}

QCoro::Task<Result<ConversationSummary>> addMembers(ApiClient& api, const QString& conversationId,
                                                    const QStringList& userIds,
                                                    const std::optional<QString>& name)
{
    QJsonObject body{{"userIds", QJsonArray::fromStringList(userIds)}};
    if (name)
        body.insert("name", *name);
    return fetchRecord<ConversationSummary>(api,
                                            request("POST", at(conversationId) + "/members", body));
}

QCoro::Task<Result<ConversationSummary>>
updateConversation(ApiClient& api, const QString& conversationId, const QString& name)
{
    return fetchRecord<ConversationSummary>(
        api, request("PATCH", at(conversationId), QJsonObject{{"name", name}}));
}

QCoro::Task<Result<ConversationMessagePage>> getMessages(ApiClient& api,
                                                         const QString& conversationId,
                                                         const std::optional<QString>& before,
                                                         int limit)
{
    QUrlQuery query;
    rest::addQuery(query, "before", before);
    rest::addQueryNumber(query, "limit", limit);
    return fetchRecord<ConversationMessagePage>(
        api, request("GET", at(conversationId) + "/messages", QJsonValue::Undefined, query));
}

QCoro::Task<Result<ConversationMessage>> sendMessage(ApiClient& api, const QString& conversationId,
                                                     const ConversationMessageDraft& draft)
{
    QJsonObject body{{"content", draft.content}};
    if (draft.linkPreview)
        body.insert("linkPreview", draft.linkPreview->toJson());
    if (draft.suppressLinkPreview)
        body.insert("suppressLinkPreview", true);
    return fetchRecord<ConversationMessage>(
        api, request("POST", at(conversationId) + "/messages", body));
}

QCoro::Task<Result<Done>> reportMessage(ApiClient& api, const QString& conversationId,
                                        const QString& messageId, const QString& reason)
{
    return fetchNone(api, request("POST", message(conversationId, messageId) + "/report",
                                  QJsonObject{{"reason", reason}}));
}

QCoro::Task<Result<Done>> clearAllReactions(ApiClient& api, const QString& conversationId,
                                            const QString& messageId)
{
    return fetchNone(api, request("DELETE", message(conversationId, messageId) + "/reactions"));
}

QCoro::Task<Result<ReactionDetails>> getReactionDetails(ApiClient& api,
                                                        const QString& conversationId,
                                                        const QString& messageId,
                                                        const ReactionKey& key)
{
    if (!key.isValid())
        return rest::refuse<ReactionDetails>(invalidKey());
    return fetchRecord<ReactionDetails>(
        api, request("GET", message(conversationId, messageId) + "/reactions/details",
                     QJsonValue::Undefined, rest::reactionQuery(key)));
}

QCoro::Task<Result<ReactionsAnswer>> addReaction(ApiClient& api, const QString& conversationId,
                                                 const QString& messageId, const ReactionKey& key)
{
    if (!key.isValid())
        return rest::refuse<ReactionsAnswer>(invalidKey());
    return rest::call<ReactionsAnswer>(
        api, request("PUT", message(conversationId, messageId) + "/reactions/me", key.toJson()),
        &rest::decodeReactions);
}

QCoro::Task<Result<ReactionsAnswer>> removeReaction(ApiClient& api, const QString& conversationId,
                                                    const QString& messageId,
                                                    const ReactionKey& key)
{
    if (!key.isValid())
        return rest::refuse<ReactionsAnswer>(invalidKey());
    return rest::call<ReactionsAnswer>(
        api, request("DELETE", message(conversationId, messageId) + "/reactions/me", key.toJson()),
        &rest::decodeReactions);
}

QCoro::Task<Result<QList<VoiceParticipant>>> getVoiceParticipants(ApiClient& api,
                                                                  const QString& conversationId)
{
    return fetchList<VoiceParticipant>(api,
                                       request("GET", at(conversationId) + "/voice/participants"));
}

QCoro::Task<Result<VoiceJoinAnswer>> joinVoice(ApiClient& api, const QString& conversationId)
{
    return rest::call<VoiceJoinAnswer>(api, request("POST", at(conversationId) + "/voice/join"),
                                       [](const ApiResponse& response) -> Result<VoiceJoinAnswer> {
                                           Result<VoiceJoinAnswer> answer =
                                               rest::decodeRecord<VoiceJoinAnswer>(response);
                                           if (answer.ok())
                                               answer.value().canShareScreen =
                                                   answer.value().screenShareAllowed(false);
                                           return answer;
                                       });
}

QCoro::Task<Result<Done>> leaveVoice(ApiClient& api, const QString& conversationId)
{
    return fetchNone(api, request("POST", at(conversationId) + "/voice/leave"));
}

QCoro::Task<Result<Done>> pingVoice(ApiClient& api, const QString& conversationId)
{
    return fetchNone(api, request("POST", at(conversationId) + "/voice/ping"));
}

} // namespace parlino::service::conversationApi
