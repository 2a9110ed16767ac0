#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>

namespace ls {

// One HTTP answer. Errors carry the service's body shape: code, message, metadata.
struct Reply
{
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    QList<QPair<QByteArray, QByteArray>> headers;
    // A body made piece by piece while it is sent (objects too large to hold); `body` is
    // unused then.
    std::function<QByteArray(qint64 offset, qint64 length)> stream;
    qint64 streamSize = 0;

    static Reply json(const QJsonValue& value, int status = 200)
    {
        Reply reply;
        reply.status = status;
        reply.body = value.isArray()
                         ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                         : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
        return reply;
    }
    static Reply none(int status = 204)
    {
        Reply reply;
        reply.status = status;
        reply.contentType.clear();
        return reply;
    }
    static Reply error(int status, const QString& code, const QString& message,
                       const QJsonObject& metadata = {})
    {
        return json(QJsonObject{{"code", code}, {"message", message}, {"metadata", metadata}},
                    status);
    }
    bool isError() const { return status >= 400; }
};

namespace errors {
inline Reply notFound(const QString& code, const QString& message)
{
    return Reply::error(404, code, message);
}
inline Reply forbidden(const QString& permission)
{
    return Reply::error(403, "messages.operation_forbidden",
                        "You do not have permission for this action.",
                        QJsonObject{{"permission", permission}});
}
inline Reply badField(const QString& field, const QString& reason)
{
    return Reply::error(400, "request.field_invalid",
                        QStringLiteral("The field '%1' is invalid: %2.").arg(field, reason),
                        QJsonObject{{"field", field}, {"reason", reason}});
}
inline Reply serverNotFound()
{
    return notFound("moderation.server_not_found", "Server not found.");
}
inline Reply memberNotFound()
{
    return notFound("moderation.member_not_found", "The server member could not be found.");
}
inline Reply channelNotFound()
{
    return notFound("channels.not_found", "Channel not found.");
}
inline Reply messageNotFound()
{
    return notFound("messages.message_not_found", "Message not found.");
}
inline Reply userNotFound()
{
    return notFound("users.not_found", "User not found.");
}
inline Reply conversationNotFound()
{
    return notFound("conversations.not_found", "Conversation not found.");
}
} // namespace errors

} // namespace ls
