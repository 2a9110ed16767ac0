/*
 * Encodes hub messages into JSON records, each ending in the record separator, and decodes
 * incoming transport bytes back into them. feed() appends bytes to a buffer and cuts out each
 * complete record. While a handshake is awaited it passes the record to decodeHandshake, and
 * afterwards to decodeRecord. The first fault is stored in m_error and sticks: every later feed
 * returns it until expectHandshake clears it. Encoding is static and keeps no state.
 */
#include "realtime/signalr/HubProtocol.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <algorithm>
#include <cmath>

namespace parlino::signalr {

namespace {

// Compact JSON followed by the separator; a ping, {"type":6}, becomes 10 bytes of JSON plus the
// 0x1E byte, 11 in all.
QByteArray frame(const QJsonObject& object)
{
    QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Compact);
    bytes.append(HubProtocol::kRecordSeparator);
    return bytes;
}

// Parses one record as a JSON object; returns an empty optional and sets why on failure.
std::optional<QJsonObject> parseObject(QByteArrayView record, QString& why)
{
    QJsonParseError parseError{};
    // fromRawData wraps the view's bytes without copying them; the record points into m_buffer,
    // which is not changed until parsing is done.
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray::fromRawData(record.data(), record.size()), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        why = QStringLiteral("malformed JSON at offset %1: %2")
                  .arg(parseError.offset)
                  .arg(parseError.errorString());
        return std::nullopt;
    }
    if (!doc.isObject()) {
        why = QStringLiteral("a record is not a JSON object");
        return std::nullopt;
    }
    return doc.object();
}

// The type must be a small whole number; anything else cannot be routed.
std::optional<int> messageType(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // Rejects NaN, infinities, negatives, fractions such as 3.5 and values above one million, so
    // the int cast below cannot overflow.
    if (!std::isfinite(number) || number < 0 || number > 1000000 || std::floor(number) != number)
        return std::nullopt;
    return static_cast<int>(number);
}

} // namespace

// A zero or negative limit falls back to the default of 1048576 bytes.
HubProtocol::HubProtocol(qsizetype maxMessageBytes)
    : m_maxMessageBytes(maxMessageBytes > 0 ? maxMessageBytes : kDefaultMaxMessageBytes)
{}

QByteArray HubProtocol::handshakeRequest()
{
    // Must be the first record on a new transport, before any hub message.
    return frame(QJsonObject{{QStringLiteral("protocol"), QStringLiteral("json")},
                             {QStringLiteral("version"), 1}});
}

QByteArray HubProtocol::encode(const HubMessage& message)
{
    QJsonObject object;
    if (const auto* invocation = std::get_if<InvocationMessage>(&message)) {
        object.insert(QStringLiteral("type"), int(HubMessageType::Invocation));
        // An empty id is left out, so the server reads the record as a call nobody waits on.
        if (!invocation->invocationId.isEmpty())
            object.insert(QStringLiteral("invocationId"), invocation->invocationId);
        object.insert(QStringLiteral("target"), invocation->target);
        object.insert(QStringLiteral("arguments"), invocation->arguments);
    } else if (const auto* completion = std::get_if<CompletionMessage>(&message)) {
        object.insert(QStringLiteral("type"), int(HubMessageType::Completion));
        object.insert(QStringLiteral("invocationId"), completion->invocationId);
        // An error wins over a result; an undefined result is omitted, so a void completion
        // carries neither field.
        if (completion->error)
            object.insert(QStringLiteral("error"), *completion->error);
        else if (!completion->result.isUndefined())
            object.insert(QStringLiteral("result"), completion->result);
    } else if (std::holds_alternative<PingMessage>(message)) {
        object.insert(QStringLiteral("type"), int(HubMessageType::Ping));
    } else if (const auto* close = std::get_if<CloseMessage>(&message)) {
        object.insert(QStringLiteral("type"), int(HubMessageType::Close));
        if (!close->error.isEmpty())
            object.insert(QStringLiteral("error"), close->error);
        if (close->allowReconnect)
            object.insert(QStringLiteral("allowReconnect"), true);
    }
    return frame(object);
}

void HubProtocol::expectHandshake()
{
    // Drops bytes left over from the previous transport together with any sticky fault.
    m_buffer.clear();
    m_error.clear();
    m_awaitingHandshake = true;
}

HubProtocol::Decoded HubProtocol::feed(QByteArrayView data)
{
    Decoded out;
    // A decoder that has failed refuses all further input and repeats the first error.
    if (!m_error.isEmpty()) {
        out.error = m_error;
        return out;
    }
    // The kept tail holds no separator, so a record trickling in byte by byte is scanned once.
    const qsizetype scanFrom = m_buffer.size();
    m_buffer.append(data);

    qsizetype start = 0;
    while (start < m_buffer.size()) {
        const qsizetype end = m_buffer.indexOf(kRecordSeparator, std::max(start, scanFrom));
        if (end < 0)
            break;
        const QByteArrayView record(m_buffer.constData() + start, end - start);
        start = end + 1;
        // The size excludes the separator and is checked before the record is parsed.
        if (record.size() > m_maxMessageBytes) {
            m_error = QStringLiteral("a message exceeds %1 bytes").arg(m_maxMessageBytes);
            break;
        }
        // decodeHandshake clears the flag, so records after the handshake in the same chunk are
        // decoded as hub messages.
        const bool decoded =
            m_awaitingHandshake ? decodeHandshake(record, out) : decodeRecord(record, out);
        if (!decoded)
            break;
    }

    if (m_error.isEmpty()) {
        m_buffer.remove(0, start);
        // A tail that is already over the limit with no separator fails now, instead of growing
        // without bound while waiting for its terminator.
        if (m_buffer.size() > m_maxMessageBytes)
            m_error = QStringLiteral("a message exceeds %1 bytes").arg(m_maxMessageBytes);
    }
    // Messages decoded before the fault stay in out.messages; only the buffer is dropped.
    if (!m_error.isEmpty()) {
        // Nothing after a fault can be trusted to be aligned on a record boundary.
        m_buffer.clear();
        out.error = m_error;
    }
    return out;
}

bool HubProtocol::decodeHandshake(QByteArrayView record, Decoded& out)
{
    const auto object = parseObject(record, m_error);
    if (!object) {
        m_error = QStringLiteral("handshake response: ") + m_error;
        return false;
    }
    // A record with a type is a hub message that arrived before the handshake finished.
    if (object->contains(QStringLiteral("type"))) {
        m_error = QStringLiteral("expected a handshake response, got a hub message");
        return false;
    }
    HandshakeResponse response;
    const QJsonValue error = object->value(QStringLiteral("error"));
    // A string error is kept as sent, and any other non-null value gets a generic text. A null or
    // missing error means success and leaves the optional empty.
    if (error.isString())
        response.error = error.toString();
    else if (!error.isUndefined() && !error.isNull())
        response.error = QStringLiteral("the server refused the handshake");
    out.handshake = response;
    // The flag is cleared even on refusal, since the handshake record itself was well formed.
    m_awaitingHandshake = false;
    return true;
}

bool HubProtocol::decodeRecord(QByteArrayView record, Decoded& out)
{
    const auto object = parseObject(record, m_error);
    if (!object)
        return false;
    const auto type = messageType(object->value(QStringLiteral("type")));
    if (!type) {
        m_error = QStringLiteral("a message has no valid type");
        return false;
    }

    // Any integer up to one million is cast; values without a matching case reach default.
    switch (HubMessageType(*type)) {
    case HubMessageType::Invocation: {
        const QJsonValue target = object->value(QStringLiteral("target"));
        const QJsonValue arguments = object->value(QStringLiteral("arguments"));
        const QJsonValue invocationId = object->value(QStringLiteral("invocationId"));
        if (!target.isString() || target.toString().isEmpty()) {
            m_error = QStringLiteral("an invocation has no target");
            return false;
        }
        if (!arguments.isUndefined() && !arguments.isArray()) {
            m_error = QStringLiteral("an invocation's arguments are not an array");
            return false;
        }
        // A null or missing id becomes an empty string through toString, which marks a call nobody
        // waits on.
        if (!invocationId.isUndefined() && !invocationId.isNull() && !invocationId.isString()) {
            m_error = QStringLiteral("an invocation id is not a string");
            return false;
        }
        out.messages.emplace_back(
            InvocationMessage{invocationId.toString(), target.toString(), arguments.toArray()});
        return true;
    }
    case HubMessageType::Completion: {
        const QJsonValue invocationId = object->value(QStringLiteral("invocationId"));
        if (!invocationId.isString()) {
            m_error = QStringLiteral("a completion has no invocation id");
            return false;
        }
        CompletionMessage completion;
        completion.invocationId = invocationId.toString();
        const QJsonValue error = object->value(QStringLiteral("error"));
        // The same error rules as for the handshake apply. The result is read only when there is
        // no error, and a missing result stays Undefined.
        if (error.isString())
            completion.error = error.toString();
        else if (!error.isUndefined() && !error.isNull())
            completion.error = QStringLiteral("the server reported an error");
        else
            completion.result = object->value(QStringLiteral("result"));
        out.messages.emplace_back(std::move(completion));
        return true;
    }
    case HubMessageType::Ping:
        out.messages.emplace_back(PingMessage{});
        return true;
    case HubMessageType::Close: {
        CloseMessage close;
        // A non-string error becomes empty, and a missing or non-boolean allowReconnect becomes
        // false.
        close.error = object->value(QStringLiteral("error")).toString();
        close.allowReconnect = object->value(QStringLiteral("allowReconnect")).toBool(false);
        out.messages.emplace_back(std::move(close));
        return true;
    }
    default:
        // Streaming, acknowledgements and types added later: not ours to act on.
        return true;
    }
}

} // namespace parlino::signalr
