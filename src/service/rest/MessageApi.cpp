#include "service/rest/MessageApi.h"

namespace parlino::service::messageApi {

using rest::fetchNone;
using rest::fetchRecord;
using rest::request;
using rest::segment;

namespace {
QString at(const QString& channelId)
{
    return "/channels/" + segment(channelId);
}

QString message(const QString& channelId, const QString& messageId)
{
    return at(channelId) + "/messages/" + segment(messageId);
}

QString invalidKey()
{
    return QStringLiteral("a reaction key names exactly one emoji");
}

QCoro::Task<Result<ReactionsAnswer>> reactionCall(ApiClient& api, QByteArray method, QString path,
                                                  const ReactionKey& key)
{
    if (!key.isValid())
        return rest::refuse<ReactionsAnswer>(invalidKey());
    return rest::call<ReactionsAnswer>(
        api, request(std::move(method), std::move(path), key.toJson()), &rest::decodeReactions);
}
} // namespace

QCoro::Task<Result<ChannelMessagePage>> getMessages(ApiClient& api, const QString& channelId,
                                                    const std::optional<QString>& before, int limit)
{
    QUrlQuery query;
    rest::addQuery(query, "before", before);
    rest::addQueryNumber(query, "limit", limit);
    return fetchRecord<ChannelMessagePage>(
        api, request("GET", at(channelId) + "/messages", QJsonValue::Undefined, query));
}

QCoro::Task<Result<MessageContext>> getMessageContext(ApiClient& api, const QString& channelId,
                                                      const QString& messageId, int before,
                                                      int after)
{
    QUrlQuery query;
    rest::addQueryNumber(query, "before", before);
    rest::addQueryNumber(query, "after", after);
    return fetchRecord<MessageContext>(
        api,
        request("GET", message(channelId, messageId) + "/context", QJsonValue::Undefined, query));
}

QCoro::Task<Result<UploadSession>>
createAttachmentUploadSession(ApiClient& api, const QString& channelId, const UploadFileInfo& file)
{
    return fetchRecord<UploadSession>(
        api,
        request("POST", at(channelId) + "/messages/attachments/upload-session", file.toJson()));
}

QCoro::Task<Result<QString>> getAttachmentAccessUrl(ApiClient& api, const QString& channelId,
                                                    const QString& messageId,
                                                    const QString& attachmentId)
{
    return rest::call<QString>(api,
                               request("GET", message(channelId, messageId) + "/attachments/" +
                                                  segment(attachmentId) + "/access-url"),
                               &rest::decodeAccessUrl);
}

QCoro::Task<Result<Done>> send(ApiClient& api, const QString& channelId,
                               const ChannelMessageDraft& draft)
{
    QJsonArray attachments;
    for (const OutgoingAttachment& a : draft.attachments)
        attachments.append(QJsonObject{{"objectKey", a.objectKey}, {"fileName", a.fileName}});
    QJsonObject body{{"content", draft.content},
                     {"replyToMessageId", draft.replyToMessageId
                                              ? QJsonValue(*draft.replyToMessageId)
                                              : QJsonValue(QJsonValue::Null)},
                     {"attachments", attachments}};
    if (draft.linkPreview)
        body.insert("linkPreview", draft.linkPreview->toJson());
    if (draft.suppressLinkPreview)
        body.insert("suppressLinkPreview", true);
    return fetchNone(api, request("POST", at(channelId) + "/messages", body));
}

QCoro::Task<Result<Done>> executeCommand(ApiClient& api, const QString& channelId,
                                         const QString& commandId, const QString& rawInput)
{
    return fetchNone(api, request("POST", at(channelId) + "/interactions/commands",
                                  QJsonObject{{"commandId", commandId}, {"rawInput", rawInput}}));
}

QCoro::Task<Result<ChannelMessage>> edit(ApiClient& api, const QString& channelId,
                                         const QString& messageId, const QString& content,
                                         bool suppressLinkPreview)
{
    QJsonObject body{{"content", content}};
    if (suppressLinkPreview)
        body.insert("suppressLinkPreview", true);
    return fetchRecord<ChannelMessage>(api, request("PATCH", message(channelId, messageId), body));
}

QCoro::Task<Result<Done>> deleteMessage(ApiClient& api, const QString& channelId,
                                        const QString& messageId)
{
    return fetchNone(api, request("DELETE", message(channelId, messageId)));
}

QCoro::Task<Result<Done>> report(ApiClient& api, const QString& channelId, const QString& messageId,
                                 const QString& reason)
{
    return fetchNone(api, request("POST", message(channelId, messageId) + "/report",
                                  QJsonObject{{"reason", reason.isEmpty() ? QJsonValue()
                                                                          : QJsonValue(reason)}}));
}

QCoro::Task<Result<Done>> clearAllReactions(ApiClient& api, const QString& channelId,
                                            const QString& messageId)
{
    return fetchNone(api, request("DELETE", message(channelId, messageId) + "/reactions"));
}

QCoro::Task<Result<ReactionDetails>> getReactionDetails(ApiClient& api, const QString& channelId,
                                                        const QString& messageId,
                                                        const ReactionKey& key)
{
    if (!key.isValid())
        return rest::refuse<ReactionDetails>(invalidKey());
    return fetchRecord<ReactionDetails>(
        api, request("GET", message(channelId, messageId) + "/reactions/details",
                     QJsonValue::Undefined, rest::reactionQuery(key)));
}

QCoro::Task<Result<ReactionsAnswer>> addReaction(ApiClient& api, const QString& channelId,
                                                 const QString& messageId, const ReactionKey& key)
{
    return reactionCall(api, "PUT", message(channelId, messageId) + "/reactions/me", key);
}

QCoro::Task<Result<ReactionsAnswer>> removeReaction(ApiClient& api, const QString& channelId,
                                                    const QString& messageId,
                                                    const ReactionKey& key)
{
    return reactionCall(api, "DELETE", message(channelId, messageId) + "/reactions/me", key);
}

QCoro::Task<Result<ReactionsAnswer>> removeUserReaction(ApiClient& api, const QString& channelId,
                                                        const QString& messageId,
                                                        const QString& userId,
                                                        const ReactionKey& key)
{
    return reactionCall(api, "DELETE",
                        message(channelId, messageId) + "/reactions/users/" + segment(userId), key);
}

QCoro::Task<Result<ChannelReadState>> updateReadState(ApiClient& api, const QString& channelId,
                                                      const QString& lastReadMessageId)
{
    return fetchRecord<ChannelReadState>(
        api, request("PUT", at(channelId) + "/read-state",
                     QJsonObject{{"lastReadMessageId", lastReadMessageId}}));
}

QCoro::Task<Result<QList<ChannelMessage>>> getPins(ApiClient& api, const QString& channelId)
{
    return rest::call<QList<ChannelMessage>>(api, request("GET", at(channelId) + "/pins"),
                                             &rest::decodePins);
}

QCoro::Task<Result<std::optional<ChannelMessage>>> pin(ApiClient& api, const QString& channelId,
                                                       const QString& messageId)
{
    return rest::call<std::optional<ChannelMessage>>(
        api, request("PUT", message(channelId, messageId) + "/pin"), &rest::decodePinned);
}

QCoro::Task<Result<std::optional<ChannelMessage>>> unpin(ApiClient& api, const QString& channelId,
                                                         const QString& messageId)
{
    return rest::call<std::optional<ChannelMessage>>(
        api, request("DELETE", message(channelId, messageId) + "/pin"), &rest::decodePinned);
}

QCoro::Task<Result<MessageSearchPage>> search(ApiClient& api, const QString& channelId,
                                              const SearchQuery& criteria)
{
    QUrlQuery query;
    rest::addQuery(query, "q", criteria.q);
    rest::addQuery(query, "authorId", criteria.authorId);
    rest::addQuery(query, "beforeMessageId", criteria.beforeMessageId);
    rest::addQueryNumber(query, "limit", criteria.limit);
    return rest::call<MessageSearchPage>(
        api, request("GET", at(channelId) + "/messages/search", QJsonValue::Undefined, query),
        &rest::decodeSearch);
}

} // namespace parlino::service::messageApi
