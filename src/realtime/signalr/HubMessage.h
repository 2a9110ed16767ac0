#pragma once

#include <QJsonArray>
#include <QJsonValue>
#include <QString>
#include <optional>
#include <variant>

namespace parlino::signalr {

// Message type numbers of the JSON hub protocol. Only the ones this client speaks are decoded;
// streaming and acknowledgement types are skipped like unknown ones.
enum class HubMessageType : int {
    Invocation = 1,
    StreamItem = 2,
    Completion = 3,
    StreamInvocation = 4,
    CancelInvocation = 5,
    Ping = 6,
    Close = 7,
};

// A call of a named method. Without an invocationId nobody waits for a completion.
struct InvocationMessage
{
    QString invocationId;
    QString target;
    QJsonArray arguments;

    bool operator==(const InvocationMessage&) const = default;
};

// The answer to an invocation: a result (undefined when the method returns nothing) or an error.
struct CompletionMessage
{
    QString invocationId;
    QJsonValue result = QJsonValue::Undefined;
    std::optional<QString> error;

    bool operator==(const CompletionMessage&) const = default;
};

struct PingMessage
{
    bool operator==(const PingMessage&) const = default;
};

// The server ends the connection; allowReconnect says whether trying again makes sense.
struct CloseMessage
{
    QString error;
    bool allowReconnect = false;

    bool operator==(const CloseMessage&) const = default;
};

// The server's first record: empty on success, an error text on refusal.
struct HandshakeResponse
{
    std::optional<QString> error;

    bool operator==(const HandshakeResponse&) const = default;
};

using HubMessage = std::variant<InvocationMessage, CompletionMessage, PingMessage, CloseMessage>;

} // namespace parlino::signalr
