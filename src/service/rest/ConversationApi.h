#pragma once

// Direct and group conversations: their list, messages, reactions and voice room.

#include "service/records/MessageRecords.h"
#include "service/records/SocialRecords.h"
#include "service/records/VoiceRecords.h"
#include "service/rest/RestCall.h"

namespace parlino::service::conversationApi {

struct ConversationMessageDraft
{
    QString content;
    std::optional<LinkPreview> linkPreview; // sent only when present
    bool suppressLinkPreview = false;       // the user dismissed the preview
};

QCoro::Task<Result<QList<ConversationSummary>>> getAll(ApiClient& api);
QCoro::Task<Result<ConversationSummary>> getConversation(ApiClient& api,
                                                         const QString& conversationId);
QCoro::Task<Result<ConversationSummary>> createDirectConversation(ApiClient& api,
                                                                  const QString& userId);
QCoro::Task<Result<ConversationSummary>>
createGroupConversation(ApiClient& api, const QStringList& memberUserIds,
                        const std::optional<QString>& name = std::nullopt);
// Adding people to a direct conversation turns it into a group: continue with the answer's id.
QCoro::Task<Result<ConversationSummary>>
addMembers(ApiClient& api, const QString& conversationId, const QStringList& userIds,
           const std::optional<QString>& name = std::nullopt);
QCoro::Task<Result<ConversationSummary>>
updateConversation(ApiClient& api, const QString& conversationId, const QString& name);

QCoro::Task<Result<ConversationMessagePage>>
getMessages(ApiClient& api, const QString& conversationId,
            const std::optional<QString>& before = std::nullopt, int limit = 50);
QCoro::Task<Result<ConversationMessage>> sendMessage(ApiClient& api, const QString& conversationId,
                                                     const ConversationMessageDraft& draft);
// Status 409 means the message was already reported.
QCoro::Task<Result<Done>> reportMessage(ApiClient& api, const QString& conversationId,
                                        const QString& messageId, const QString& reason);
QCoro::Task<Result<Done>> clearAllReactions(ApiClient& api, const QString& conversationId,
                                            const QString& messageId);
QCoro::Task<Result<ReactionDetails>> getReactionDetails(ApiClient& api,
                                                        const QString& conversationId,
                                                        const QString& messageId,
                                                        const ReactionKey& key);
QCoro::Task<Result<ReactionsAnswer>> addReaction(ApiClient& api, const QString& conversationId,
                                                 const QString& messageId, const ReactionKey& key);
QCoro::Task<Result<ReactionsAnswer>> removeReaction(ApiClient& api, const QString& conversationId,
                                                    const QString& messageId,
                                                    const ReactionKey& key);

QCoro::Task<Result<QList<VoiceParticipant>>> getVoiceParticipants(ApiClient& api,
                                                                  const QString& conversationId);
// canShareScreen is filled in: a conversation forbids screen sharing unless the answer allows it.
QCoro::Task<Result<VoiceJoinAnswer>> joinVoice(ApiClient& api, const QString& conversationId);
QCoro::Task<Result<Done>> leaveVoice(ApiClient& api, const QString& conversationId);
// Rings the other members.
QCoro::Task<Result<Done>> pingVoice(ApiClient& api, const QString& conversationId);

} // namespace parlino::service::conversationApi
