/*
 * Drives a hub WebSocket by hand and splits what arrives into JSON records. Text and binary frames
 * both feed one byte buffer. Each complete record is parsed and appended to a list that is never
 * trimmed; nextRecord and completionFor walk that list with a cursor. Call open first, then
 * usually handshake, then read records. negotiate is a separate HTTP helper that POSTs to the
 * negotiate address and parses the JSON reply.
 */
#include "RawHubClient.h"

#include "TestUtil.h"

#include <QJsonDocument>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace parlino::test {

namespace {
constexpr char kSeparator = '\x1e';
}

// Compact JSON followed by the separator, which is the framing that receive splits on.
QByteArray record(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + kSeparator;
}

// Input that is not a JSON object yields an empty object.
QJsonObject parseObject(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).object();
}

RawHubClient::RawHubClient()
{
    // The socket is the context object, so both connections are dropped when the socket is
    // destroyed and never call into a dead client.
    QObject::connect(&m_socket, &QWebSocket::textMessageReceived, &m_socket,
                     [this](const QString& text) { receive(text.toUtf8()); });
    QObject::connect(&m_socket, &QWebSocket::binaryMessageReceived, &m_socket,
                     [this](const QByteArray& bytes) { receive(bytes); });
}

bool RawHubClient::open(const QUrl& url, const QByteArray& authorization)
{
    QNetworkRequest request(url);
    if (!authorization.isEmpty())
        request.setRawHeader("Authorization", authorization);
    m_socket.open(request);
    // Waits until the socket either connects or falls back to unconnected, so a refused or failed
    // open returns false instead of hanging.
    waitUntil([this] {
        return m_socket.state() == QAbstractSocket::ConnectedState ||
               m_socket.state() == QAbstractSocket::UnconnectedState;
    });
    return m_socket.state() == QAbstractSocket::ConnectedState;
}

void RawHubClient::sendText(const QByteArray& utf8)
{
    m_socket.sendTextMessage(QString::fromUtf8(utf8));
}

void RawHubClient::sendBinary(const QByteArray& bytes)
{
    m_socket.sendBinaryMessage(bytes);
}

bool RawHubClient::handshake()
{
    // The handshake is sent as one separator-terminated record in a text frame.
    sendText(R"({"protocol":"json","version":1})" + QByteArray(1, kSeparator));
    const std::optional<QJsonObject> answer = nextRecord();
    // A server that answers with an error or with a non-object record fails here, because either
    // one arrives as a non-empty object.
    return answer && answer->isEmpty();
}

std::optional<QJsonObject> RawHubClient::nextRecord(int timeoutMs)
{
    // On timeout the cursor stays put, so a later call can still take a record that arrives
    // afterwards.
    if (!waitUntil([this] { return unreadRecords() > 0; }, timeoutMs))
        return std::nullopt;
    return m_records.at(m_taken++);
}

std::optional<QJsonObject> RawHubClient::completionFor(const QString& invocationId,
                                                       QList<QJsonObject>* events)
{
    // Any record that does not match is appended to events, including other completions, until the
    // match or a timeout.
    while (const std::optional<QJsonObject> next = nextRecord()) {
        if (next->value(QLatin1String("type")).toInt() == 3 &&
            next->value(QLatin1String("invocationId")).toString() == invocationId)
            return next;
        if (events)
            events->append(*next);
    }
    return std::nullopt;
}

bool RawHubClient::waitClosed(int timeoutMs)
{
    return waitUntil([this] { return isClosed(); }, timeoutMs);
}

void RawHubClient::receive(const QByteArray& bytes)
{
    // A record split across frames stays in m_pending until its separator arrives. For example,
    // pending `{}` plus separator plus `{"a` yields one record `{}` and keeps `{"a` for the next
    // frame.
    m_pending.append(bytes);
    qsizetype end = 0;
    while ((end = m_pending.indexOf(kSeparator)) >= 0) {
        const QByteArray json = m_pending.left(end);
        m_pending.remove(0, end + 1);
        // A record that is not an object would be a server fault; keep it visible to asserts.
        const QJsonDocument document = QJsonDocument::fromJson(json);
        m_records.append(document.isObject() ? document.object()
                                             : QJsonObject{{QStringLiteral("notAnObject"),
                                                            QString::fromUtf8(json)}});
    }
}

HttpReply negotiate(QNetworkAccessManager& network, const QUrl& negotiateUrl,
                    const QByteArray& authorization)
{
    QNetworkRequest request(negotiateUrl);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/plain"));
    if (!authorization.isEmpty())
        request.setRawHeader("Authorization", authorization);
    // The POST has an empty body. Status is 0 when no HTTP status was received, and body is empty
    // when the reply is not a JSON object.
    QNetworkReply* reply = network.post(request, QByteArray());
    waitUntil([reply] { return reply->isFinished(); });
    HttpReply result;
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.body = parseObject(reply->readAll());
    // deleteLater, because the reply is owned by the caller's network manager and is still in use
    // within this event cycle.
    reply->deleteLater();
    return result;
}

} // namespace parlino::test
