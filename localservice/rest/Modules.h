#pragma once

#include "core/ApiError.h"

#include <QJsonArray>
#include <QString>

namespace ls {

class Core;
class Router;
struct Request;

// One function per REST module; each adds its operations to the router.
void registerAuthRoutes(Router& api, Core& core);
void registerLegalRoutes(Router& api, Core& core);
void registerServerRoutes(Router& api, Core& core);
void registerChannelRoutes(Router& api, Core& core);
void registerMemberRoutes(Router& api, Core& core);
void registerRoleRoutes(Router& api, Core& core);
void registerInviteRoutes(Router& api, Core& core);
void registerUserRoutes(Router& api, Core& core);
void registerFriendRoutes(Router& api, Core& core);
void registerConversationRoutes(Router& api, Core& core);
void registerMessageRoutes(Router& api, Core& core);
void registerReactionRoutes(Router& api, Core& core);
void registerNotificationRoutes(Router& api, Core& core);
void registerLinkPreviewRoutes(Router& api, Core& core);
void registerVoiceRoutes(Router& api, Core& core);
void registerCommandRoutes(Router& api, Core& core);
// Storage lives outside /api.
void registerStorageRoutes(Router& raw, Core& core);

QJsonArray legalDocuments();

namespace uploads {
constexpr qint64 kMaxBytes = 25LL * 1024 * 1024;
// Answers an UploadSession for a file the caller announced (fileName, contentType, size).
Reply createSession(Core& core, const Request& request, const QString& purpose,
                    const QString& scopeId, bool imagesOnly);
// Takes an uploaded object for its purpose; an error answer when it is not usable.
std::optional<Reply> claim(Core& core, const QString& userId, const QString& objectKey,
                           const QString& purpose, const QString& scopeId);
QString publicUrl(Core& core, const QString& objectKey);
// Objects of any size for transfer tests, made on the fly and never held: byte i is i % 251.
void putGenerated(Core& core, const QString& objectKey, qint64 size, const QString& contentType);
QByteArray generatedBytes(qint64 offset, qint64 length);
} // namespace uploads

} // namespace ls

namespace ls::conversations {
// The direct conversation of two users, created when missing.
QString ensureDirect(Core& core, const QString& a, const QString& b);
// Stores a conversation message and tells the members; the stored row.
QJsonObject post(Core& core, const QString& conversationId, const QString& authorId,
                 const QString& content, const QJsonValue& linkPreview = QJsonValue());
} // namespace ls::conversations

namespace ls::messages {
// Stores a channel message, with mentions, notifications and events; the stored row.
QJsonObject post(Core& core, const QString& channelId, const QString& authorId,
                 const QString& content, const QString& replyToId = {},
                 const QJsonArray& attachments = {}, const QJsonValue& linkPreview = QJsonValue());
} // namespace ls::messages

namespace ls::messages {
// A page of a room's messages, newest last; `field` is channelId or conversationId.
Reply page(const Core& core, const Request& request, const QString& field, const QString& roomId);
// Content limit shared by channels and conversations; the error answer or nothing.
std::optional<Reply> checkContent(const QString& content, bool hasAttachments);
QJsonValue linkPreviewFrom(const QJsonObject& body, const QString& content, const QString& origin);
// Files a report of a channel or conversation message by the requesting user.
Reply report(Core& core, const QJsonObject& message, const Request& request);
} // namespace ls::messages
