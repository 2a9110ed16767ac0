/*
 * Serves negotiate POSTs and WebSocket hub sessions of the JSON hub protocol from one QHttpServer
 * on a loopback port the system picks. Each negotiate is logged into negotiations before
 * onNegotiate or the default reply answers it. Each upgraded socket becomes a Peer, whose text
 * frames are split on the 0x1E separator, parsed and stored. A peer's first message counts as the
 * handshake and gets handshakeReply; later invocations are answered by target name. Tests read
 * negotiations and peers directly, and both only grow for the life of the hub.
 */
#pragma once

#include <QElapsedTimer>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QTcpServer>
#include <QUrlQuery>
#include <QWebSocket>
#include <functional>
#include <memory>
#include <vector>

namespace parlino::test {

// A minimal hub on loopback: negotiate over HTTP and the JSON hub protocol over WebSocket on the
// same port. It parses what the client sends on its own (no client code), records it, and answers
// a few scripted hub methods: Echo returns its first argument, Fail fails, Silent never answers.
class FakeHub : public QObject
{
public:
    struct Negotiation
    {
        // Request path, which tells /hub/negotiate apart from /edge/negotiate since both share one
        // handler.
        QString path;
        QUrlQuery query;
        QByteArray authorization;
        // Milliseconds since the hub was constructed, on the same clock as now(), so tests can
        // measure gaps between negotiations.
        qint64 atMs = 0;
    };

    struct Peer
    {
        std::unique_ptr<QWebSocket> socket;
        // URL and Authorization header of the upgrade request, copied in adopt() before the socket
        // is moved into the peer.
        QUrl url;
        QByteArray authorization;
        // Text received after the last 0x1E separator; a message split across frames waits here
        // until its separator arrives.
        QByteArray buffer;
        // Every parsed message in arrival order, the handshake first; text that is not a JSON
        // object is stored as an empty object.
        std::vector<QJsonObject> received;
        bool disconnected = false;
        QWebSocketProtocol::CloseCode closeCode = QWebSocketProtocol::CloseCodeNormal;

        QString queryValue(const QString& key) const
        {
            // Fully decoded, so the default token tok+1/= reads back unchanged only if the client
            // percent-encoded its +, / and =.
            return QUrlQuery(url).queryItemValue(key, QUrl::FullyDecoded);
        }
        std::vector<QJsonObject> ofType(int type) const
        {
            std::vector<QJsonObject> out;
            for (const QJsonObject& o : received)
                if (o.value("type").toInt() == type)
                    out.push_back(o);
            return out;
        }
        void sendRaw(const QByteArray& bytes) { socket->sendTextMessage(QString::fromUtf8(bytes)); }
        void send(const QJsonObject& object)
        {
            // Compact JSON followed by the 0x1E terminator that frames every message of the
            // protocol.
            sendRaw(QJsonDocument(object).toJson(QJsonDocument::Compact) + '\x1e');
        }
    };

    // Answers negotiate; the default hands out a fresh id and token per call.
    std::function<QHttpServerResponse(const QHttpServerRequest&)> onNegotiate;
    // Sent verbatim to each peer after its first message; an empty value leaves the handshake
    // unanswered.
    QByteArray handshakeReply = QByteArray("{}\x1e");
    std::vector<Negotiation> negotiations;
    std::vector<std::unique_ptr<Peer>> peers;

    FakeHub()
    {
        // Started before any route exists, so every atMs and now() share one origin.
        m_clock.start();
        const auto handler = [this](const QHttpServerRequest& request) {
            // Logged before onNegotiate runs, so a custom answer still leaves a record.
            negotiations.push_back({request.url().path(), request.query(),
                                    request.value("Authorization"), m_clock.elapsed()});
            if (onNegotiate)
                return onNegotiate(request);
            // n counts this call, so the first negotiate gets conn-1 and tok+1/=, the second
            // conn-2 and tok+2/=.
            const int n = int(negotiations.size());
            return QHttpServerResponse(QJsonObject{
                {"negotiateVersion", 1},
                {"connectionId", QStringLiteral("conn-%1").arg(n)},
                {"connectionToken", QStringLiteral("tok+%1/=").arg(n)},
                {"availableTransports",
                 QJsonArray{QJsonObject{{"transport", "WebSockets"},
                                        {"transferFormats", QJsonArray{"Text", "Binary"}}}}}});
        };
        m_http.route("/hub/negotiate", QHttpServerRequest::Method::Post, handler);
        m_http.route("/edge/negotiate", QHttpServerRequest::Method::Post, handler);
        // The upgrade only happens for a request a route accepts; the socket answers, not us.
        const auto upgrade = [](const QHttpServerRequest&, QHttpServerResponder&&) {};
        m_http.route("/hub", QHttpServerRequest::Method::Get, upgrade);
        m_http.route("/edge", QHttpServerRequest::Method::Get, upgrade);
        // Drains the queue in case several sockets are waiting when the signal arrives.
        connect(&m_http, &QHttpServer::newWebSocketConnection, this, [this] {
            while (m_http.hasPendingWebSocketConnections())
                adopt(m_http.nextPendingWebSocketConnection());
        });
        // Port 0 lets the system choose; listen returns 0 on failure, which listening() then
        // reports.
        m_port = m_http.listen(QHostAddress::LocalHost, 0);
    }

    QUrl url(const QString& path = QStringLiteral("/hub")) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path));
    }
    bool listening() const { return m_port != 0; }
    // Requires at least one accepted peer; the newest is at the back.
    Peer& last() { return *peers.back(); }
    qint64 now() const { return m_clock.elapsed(); }

private:
    void adopt(std::unique_ptr<QWebSocket> socket)
    {
        // Each peer lives on the heap, so the raw pointer p captured by the lambdas below stays
        // valid when peers grows.
        auto peer = std::make_unique<Peer>();
        Peer* p = peer.get();
        p->url = socket->request().url();
        p->authorization = socket->request().rawHeader("Authorization");
        p->socket = std::move(socket);
        connect(p->socket.get(), &QWebSocket::textMessageReceived, this,
                [this, p](const QString& text) { receive(*p, text.toUtf8()); });
        connect(p->socket.get(), &QWebSocket::disconnected, this, [p] {
            p->disconnected = true;
            p->closeCode = p->socket->closeCode();
        });
        peers.push_back(std::move(peer));
    }

    void receive(Peer& peer, const QByteArray& bytes)
    {
        peer.buffer += bytes;
        qsizetype end;
        // One frame may hold several messages; each pass parses one and removes it from the buffer
        // together with its separator.
        while ((end = peer.buffer.indexOf('\x1e')) >= 0) {
            const QJsonObject object = QJsonDocument::fromJson(peer.buffer.left(end)).object();
            peer.buffer.remove(0, end + 1);
            // Whatever arrives first is the handshake, whatever its contents, and it is never
            // answered as an invocation.
            const bool handshake = peer.received.empty();
            peer.received.push_back(object);
            if (handshake) {
                if (!handshakeReply.isEmpty())
                    peer.sendRaw(handshakeReply);
                continue;
            }
            answer(peer, object);
        }
    }

    void answer(Peer& peer, const QJsonObject& object)
    {
        const QString id = object.value("invocationId").toString();
        // Only type 1 messages carrying an invocationId get a reply; everything else is just
        // recorded.
        if (object.value("type").toInt() != 1 || id.isEmpty())
            return;
        const QString target = object.value("target").toString();
        // The type 3 reply carries the first argument as result, e.g. arguments ["hi"] give result
        // "hi".
        if (target == "Echo")
            peer.send({{"type", 3},
                       {"invocationId", id},
                       {"result", object.value("arguments").toArray().first()}});
        else if (target == "Fail")
            peer.send({{"type", 3}, {"invocationId", id}, {"error", "boom"}});
        else if (target != "Silent")
            peer.send({{"type", 3}, {"invocationId", id}});
    }

    QHttpServer m_http;
    quint16 m_port = 0;
    QElapsedTimer m_clock;
};

} // namespace parlino::test
