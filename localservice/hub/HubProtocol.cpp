#include "hub/HubProtocol.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace ls::hubproto {

namespace {

QByteArray encode(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + kRecordSeparator;
}

struct ObjectResult
{
    QJsonObject object;
    QString error;
};

ObjectResult parseObject(const QByteArray& record)
{
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(record, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return {{}, QStringLiteral("Invalid JSON: %1.").arg(parseError.errorString())};
    if (!document.isObject())
        return {{}, QStringLiteral("A message must be a JSON object.")};
    return {document.object(), {}};
}

std::optional<int> wholeNumber(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (std::trunc(number) != number || number < 0 || number > 1'000'000)
        return std::nullopt;
    return static_cast<int>(number);
}

// A missing or null invocation id is absent; any other non-string is invalid.
bool readInvocationId(const QJsonObject& object, Message& message)
{
    const QJsonValue id = object.value(QLatin1String("invocationId"));
    if (id.isUndefined() || id.isNull())
        return true;
    if (!id.isString())
        return false;
    message.invocationId = id.toString();
    return true;
}

QString readCall(const QJsonObject& object, Message& message)
{
    const QJsonValue target = object.value(QLatin1String("target"));
    if (!target.isString() || target.toString().isEmpty())
        return QStringLiteral("Missing or invalid 'target'.");
    const QJsonValue arguments = object.value(QLatin1String("arguments"));
    if (!arguments.isArray())
        return QStringLiteral("Missing or invalid 'arguments'.");
    const QJsonValue streamIds = object.value(QLatin1String("streamIds"));
    if (!streamIds.isUndefined() && !streamIds.isNull()) {
        if (!streamIds.isArray())
            return QStringLiteral("Invalid 'streamIds'.");
        for (const QJsonValue& streamId : streamIds.toArray()) {
            if (!streamId.isString())
                return QStringLiteral("Invalid 'streamIds'.");
        }
        message.hasStreamIds = !streamIds.toArray().isEmpty();
    }
    message.target = target.toString();
    message.arguments = arguments.toArray();
    return {};
}

} // namespace

QList<QByteArray> RecordBuffer::append(const QByteArray& bytes)
{
    QList<QByteArray> records;
    if (m_overflowed)
        return records;
    m_pending.append(bytes);
    qsizetype start = 0;
    // Bytes before m_scanned were searched already; many tiny messages stay linear.
    for (qsizetype end = m_pending.indexOf(kRecordSeparator, m_scanned); end >= 0;
         end = m_pending.indexOf(kRecordSeparator, start)) {
        if (end - start > kMaxRecordBytes)
            return overflow();
        records.append(m_pending.mid(start, end - start));
        start = end + 1;
    }
    m_pending.remove(0, start);
    m_scanned = m_pending.size();
    if (m_pending.size() > kMaxRecordBytes)
        return overflow();
    return records;
}

QList<QByteArray> RecordBuffer::overflow()
{
    m_overflowed = true;
    m_pending.clear();
    m_scanned = 0;
    return {};
}

HandshakeResult parseHandshake(const QByteArray& record)
{
    const ObjectResult parsed = parseObject(record);
    if (!parsed.error.isEmpty())
        return {QStringLiteral("Invalid handshake request. %1").arg(parsed.error)};
    const QJsonValue protocol = parsed.object.value(QLatin1String("protocol"));
    if (!protocol.isString())
        return {QStringLiteral("Invalid handshake request: missing 'protocol'.")};
    if (protocol.toString() != QLatin1String("json"))
        return {
            QStringLiteral("Requested protocol '%1' is not available.").arg(protocol.toString())};
    const std::optional<int> version = wholeNumber(parsed.object.value(QLatin1String("version")));
    if (!version)
        return {QStringLiteral("Invalid handshake request: missing 'version'.")};
    if (*version != kProtocolVersion) {
        return {QStringLiteral("The server does not support version %1 of the 'json' protocol.")
                    .arg(*version)};
    }
    return {};
}

ParseResult parseMessage(const QByteArray& record)
{
    const ObjectResult parsed = parseObject(record);
    if (!parsed.error.isEmpty())
        return {std::nullopt, parsed.error};
    const QJsonObject& object = parsed.object;
    const std::optional<int> type = wholeNumber(object.value(QLatin1String("type")));
    if (!type)
        return {std::nullopt, QStringLiteral("Missing or invalid 'type'.")};

    Message message;
    message.type = static_cast<MessageType>(*type);
    if (!readInvocationId(object, message))
        return {std::nullopt, QStringLiteral("Invalid 'invocationId'.")};
    const auto requireId = [&]() -> ParseResult {
        if (!message.invocationId)
            return {std::nullopt, QStringLiteral("Missing 'invocationId'.")};
        return {message, {}};
    };

    switch (message.type) {
    case MessageType::Invocation:
        if (QString error = readCall(object, message); !error.isEmpty())
            return {std::nullopt, error};
        return {message, {}};
    case MessageType::StreamInvocation:
        if (QString error = readCall(object, message); !error.isEmpty())
            return {std::nullopt, error};
        return requireId();
    case MessageType::StreamItem:
    case MessageType::CancelInvocation:
        return requireId();
    case MessageType::Completion: {
        const QJsonValue error = object.value(QLatin1String("error"));
        if (!error.isUndefined() && !error.isNull() && !error.isString())
            return {std::nullopt, QStringLiteral("Invalid 'error'.")};
        return requireId();
    }
    case MessageType::Ping:
        return {message, {}};
    case MessageType::Close: {
        const QJsonValue error = object.value(QLatin1String("error"));
        if (!error.isUndefined() && !error.isNull() && !error.isString())
            return {std::nullopt, QStringLiteral("Invalid 'error'.")};
        message.error = error.toString();
        return {message, {}};
    }
    }
    return {std::nullopt, QStringLiteral("Unknown message type %1.").arg(*type)};
}

QByteArray handshakeResponse(const QString& error)
{
    QJsonObject object;
    if (!error.isEmpty())
        object.insert(QLatin1String("error"), error);
    return encode(object);
}

QByteArray invocation(const QString& target, const QJsonArray& arguments)
{
    return encode({{QLatin1String("type"), static_cast<int>(MessageType::Invocation)},
                   {QLatin1String("target"), target},
                   {QLatin1String("arguments"), arguments}});
}

QByteArray completion(const QString& invocationId, const HubCallResult& result)
{
    QJsonObject object{{QLatin1String("type"), static_cast<int>(MessageType::Completion)},
                       {QLatin1String("invocationId"), invocationId}};
    if (!result.ok) {
        object.insert(QLatin1String("error"), result.error.isEmpty()
                                                  ? QStringLiteral("The invocation failed.")
                                                  : result.error);
    } else if (!result.result.isNull() && !result.result.isUndefined()) {
        // A void method carries no result, as the protocol has it.
        object.insert(QLatin1String("result"), result.result);
    }
    return encode(object);
}

QByteArray ping()
{
    return encode({{QLatin1String("type"), static_cast<int>(MessageType::Ping)}});
}

QByteArray close(const QString& error, bool allowReconnect)
{
    QJsonObject object{{QLatin1String("type"), static_cast<int>(MessageType::Close)},
                       {QLatin1String("allowReconnect"), allowReconnect}};
    if (!error.isEmpty())
        object.insert(QLatin1String("error"), error);
    return encode(object);
}

} // namespace ls::hubproto
