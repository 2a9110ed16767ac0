#pragma once

#include <QJsonArray>
#include <QJsonValue>
#include <QString>
#include <optional>

namespace ls {

// The answer to one hub method invocation: a result, or an error text for the completion.
struct HubCallResult
{
    bool ok = true;
    QJsonValue result = QJsonValue::Null;
    QString error;

    static HubCallResult success(QJsonValue value = QJsonValue::Null) { return {true, value, {}}; }
    static HubCallResult failure(QString message) { return {false, QJsonValue::Null, message}; }
};

// What the hub asks of the rest of the service: who a token belongs to, and what a method does.
class HubBackend
{
public:
    virtual ~HubBackend() = default;

    // The user id for a valid, unexpired access token; nothing otherwise.
    virtual std::optional<QString> authenticate(const QString& accessToken) = 0;
    // Runs a client-to-server method (JoinChannel, SendTyping ...) for an authenticated connection.
    virtual HubCallResult invoke(const QString& userId, const QString& connectionId,
                                 const QString& method, const QJsonArray& arguments) = 0;
    virtual void connected(const QString& userId, const QString& connectionId)
    {
        Q_UNUSED(userId);
        Q_UNUSED(connectionId);
    }
    virtual void disconnected(const QString& userId, const QString& connectionId)
    {
        Q_UNUSED(userId);
        Q_UNUSED(connectionId);
    }
};

} // namespace ls
