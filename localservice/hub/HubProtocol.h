#pragma once

#include "hub/HubBackend.h"

#include <QByteArray>
#include <QJsonArray>
#include <QList>
#include <QString>
#include <optional>

// The JSON hub protocol: 0x1E-terminated records of JSON text, a handshake record first.
namespace ls::hubproto {

inline constexpr char kRecordSeparator = '\x1e';
// Largest record (and largest WebSocket message) a peer may send.
inline constexpr qsizetype kMaxRecordBytes = 1024 * 1024;
inline constexpr int kProtocolVersion = 1;

enum class MessageType {
    Invocation = 1,
    StreamItem = 2,
    Completion = 3,
    StreamInvocation = 4,
    CancelInvocation = 5,
    Ping = 6,
    Close = 7,
};

// Collects transport messages and hands out whole records; a record may span messages and a
// message may hold several records.
class RecordBuffer
{
public:
    // Appends bytes and returns the records completed by them, without their separators.
    // Returns nothing and marks the buffer overflowed once a record passes kMaxRecordBytes.
    QList<QByteArray> append(const QByteArray& bytes);
    bool overflowed() const { return m_overflowed; }
    qsizetype pendingBytes() const { return m_pending.size(); }

private:
    QList<QByteArray> overflow();

    QByteArray m_pending;
    qsizetype m_scanned = 0;
    bool m_overflowed = false;
};

struct HandshakeResult
{
    // Empty when the handshake is accepted; otherwise the text for the error response.
    QString error;
    bool ok() const { return error.isEmpty(); }
};
HandshakeResult parseHandshake(const QByteArray& record);

// One client-to-server message after the handshake.
struct Message
{
    MessageType type = MessageType::Ping;
    std::optional<QString> invocationId;
    QString target;
    QJsonArray arguments;
    bool hasStreamIds = false;
    QString error; // close message
};

struct ParseResult
{
    std::optional<Message> message;
    // Why the record is not a valid message; set exactly when message is empty.
    QString error;
};
ParseResult parseMessage(const QByteArray& record);

// Encoded records, each ending with the separator.
QByteArray handshakeResponse(const QString& error = {});
QByteArray invocation(const QString& target, const QJsonArray& arguments);
QByteArray completion(const QString& invocationId, const HubCallResult& result);
QByteArray ping();
QByteArray close(const QString& error, bool allowReconnect);

} // namespace ls::hubproto
