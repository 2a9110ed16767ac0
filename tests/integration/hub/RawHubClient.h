#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QNetworkAccessManager>
#include <QUrl>
#include <QWebSocket>
#include <optional>

namespace parlino::test {

// A hub peer that speaks the wire format by hand, so tests can send exactly the bytes they mean,
// including broken ones.
class RawHubClient
{
public:
    RawHubClient();

    // Opens the WebSocket; true once connected (a refused socket may still connect and be closed).
    bool open(const QUrl& url, const QByteArray& authorization = {});
    void sendText(const QByteArray& utf8);
    void sendBinary(const QByteArray& bytes);
    // Sends the JSON handshake and expects an empty answer record.
    bool handshake();
    // The next record not yet taken, waiting for it when needed.
    std::optional<QJsonObject> nextRecord(int timeoutMs = 5000);
    // Takes records until a completion for the id arrives; the invocations met on the way are
    // appended to events when given.
    std::optional<QJsonObject> completionFor(const QString& invocationId,
                                             QList<QJsonObject>* events = nullptr);
    bool waitClosed(int timeoutMs = 5000);
    bool isClosed() const { return m_socket.state() == QAbstractSocket::UnconnectedState; }
    QWebSocketProtocol::CloseCode closeCode() const { return m_socket.closeCode(); }
    qsizetype unreadRecords() const { return m_records.size() - m_taken; }
    QWebSocket& socket() { return m_socket; }

private:
    void receive(const QByteArray& bytes);

    QWebSocket m_socket;
    QByteArray m_pending;
    QList<QJsonObject> m_records;
    qsizetype m_taken = 0;
};

struct HttpReply
{
    int status = 0;
    QJsonObject body;
};

// POST to the negotiate address with the token in the header or in the query.
HttpReply negotiate(QNetworkAccessManager& network, const QUrl& negotiateUrl,
                    const QByteArray& authorization);

QByteArray record(const QJsonObject& object);
QJsonObject parseObject(const QByteArray& json);

} // namespace parlino::test
