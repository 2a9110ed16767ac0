#pragma once

// Messages of server text channels: history, sending, editing, reactions, pins, search.

#include "service/records/MessageRecords.h"
#include "service/records/MiscRecords.h"
#include "service/records/ServerRecords.h"
#include "service/rest/RestCall.h"

namespace parlino::service::messageApi {

struct OutgoingAttachment
{
    QString objectKey;
    QString fileName;
};

struct ChannelMessageDraft
{
    QString content;
    std::optional<QString> replyToMessageId; // sent as null when none
    QList<OutgoingAttachment> attachments;
    std::optional<LinkPreview> linkPreview; // sent only when present
    bool suppressLinkPreview = false;       // the user dismissed the preview
};

// Every value but q is sent only when set.
struct SearchQuery
{
    QString q;
    std::optional<QString> authorId;
    std::optional<QString> beforeMessageId;
    std::optional<int> limit;
};

QCoro::Task<Result<ChannelMessagePage>>
getMessages(ApiClient& api, const QString& channelId,
            const std::optional<QString>& before = std::nullopt, int limit = 50);
// before and after: how many messages to give on each side of the target.
QCoro::Task<Result<MessageContext>> getMessageContext(ApiClient& api, const QString& channelId,
                                                      const QString& messageId, int before = 25,
                                                      int after = 25);
QCoro::Task<Result<UploadSession>>
createAttachmentUploadSession(ApiClient& api, const QString& channelId, const UploadFileInfo& file);
// A fresh address of an attachment; fails when the answer names none.
QCoro::Task<Result<QString>> getAttachmentAccessUrl(ApiClient& api, const QString& channelId,
                                                    const QString& messageId,
                                                    const QString& attachmentId);
// The sent message arrives through the hub; the answer is not read.
QCoro::Task<Result<Done>> send(ApiClient& api, const QString& channelId,
                               const ChannelMessageDraft& draft);
QCoro::Task<Result<Done>> executeCommand(ApiClient& api, const QString& channelId,
                                         const QString& commandId, const QString& rawInput);
QCoro::Task<Result<ChannelMessage>> edit(ApiClient& api, const QString& channelId,
                                         const QString& messageId, const QString& content,
                                         bool suppressLinkPreview = false);
// "delete" is a keyword in C++.
QCoro::Task<Result<Done>> deleteMessage(ApiClient& api, const QString& channelId,
                                        const QString& messageId);
// Status 409 means the message was already reported. An empty reason is sent as null.
QCoro::Task<Result<Done>> report(ApiClient& api, const QString& channelId, const QString& messageId,
                                 const QString& reason);
QCoro::Task<Result<Done>> clearAllReactions(ApiClient& api, const QString& channelId,
                                            const QString& messageId);
QCoro::Task<Result<ReactionDetails>> getReactionDetails(ApiClient& api, const QString& channelId,
                                                        const QString& messageId,
                                                        const ReactionKey& key);
QCoro::Task<Result<ReactionsAnswer>> addReaction(ApiClient& api, const QString& channelId,
                                                 const QString& messageId, const ReactionKey& key);
QCoro::Task<Result<ReactionsAnswer>> removeReaction(ApiClient& api, const QString& channelId,
                                                    const QString& messageId,
                                                    const ReactionKey& key);
QCoro::Task<Result<ReactionsAnswer>> removeUserReaction(ApiClient& api, const QString& channelId,
                                                        const QString& messageId,
                                                        const QString& userId,
                                                        const ReactionKey& key);
QCoro::Task<Result<ChannelReadState>> updateReadState(ApiClient& api, const QString& channelId,
                                                      const QString& lastReadMessageId);
QCoro::Task<Result<QList<ChannelMessage>>> getPins(ApiClient& api, const QString& channelId);
// The pinned message, or nothing when the service sent none (the caller sets pinnedAt itself).
QCoro::Task<Result<std::optional<ChannelMessage>>> pin(ApiClient& api, const QString& channelId,
                                                       const QString& messageId);
QCoro::Task<Result<std::optional<ChannelMessage>>> unpin(ApiClient& api, const QString& channelId,
                                                         const QString& messageId);
QCoro::Task<Result<MessageSearchPage>> search(ApiClient& api, const QString& channelId,
                                              const SearchQuery& query);

} // namespace parlino::service::messageApi
