#pragma once

#include "livekit/signal.pb.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QUrlQuery>
#include <QWebSocket>
#include <QWebSocketServer>
#include <functional>
#include <vector>

namespace parlino::test {

namespace wire = parlino::voice::livekit::wire;

// A loopback WebSocket server speaking the signalling protobuf: enough of a media server to
// drive the signal client through join, pings, leave and resume.
class FakeSignalServer : public QObject
{
public:
    FakeSignalServer()
        : m_server(QStringLiteral("fake-signal"), QWebSocketServer::NonSecureMode)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QWebSocketServer::newConnection, this, [this] { accept(); });
    }

    QString url() const { return QStringLiteral("ws://127.0.0.1:%1").arg(m_server.serverPort()); }

    // What the next join response carries.
    int pingInterval = 0;
    int pingTimeout = 0;
    bool answerPings = true;
    bool sendJoinResponse = true;
    // Answer a resume with a leave, as a server that no longer knows the session does.
    bool refuseResume = false;
    std::string participantSid = "PA_me";
    // Fills in the rest of the join response.
    std::function<void(wire::JoinResponse&)> customizeJoin;
    // Sees every request as it arrives.
    std::function<void(const wire::SignalRequest&)> onRequest;

    std::vector<QUrl> requestUrls;
    std::vector<wire::SignalRequest> received;

    int count(wire::SignalRequest::MessageCase kind) const
    {
        int n = 0;
        for (const auto& r : received)
            n += r.message_case() == kind ? 1 : 0;
        return n;
    }

    bool connected() const
    {
        return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
    }

    void send(const wire::SignalResponse& response)
    {
        if (!m_socket)
            return;
        const std::string bytes = response.SerializeAsString();
        m_socket->sendBinaryMessage(QByteArray::fromStdString(bytes));
        m_socket->flush();
    }

    // Drops the connection without a close handshake, as a network failure would.
    void dropConnection()
    {
        if (m_socket)
            m_socket->abort();
    }

private:
    void accept()
    {
        QWebSocket* socket = m_server.nextPendingConnection();
        socket->setParent(this);
        m_socket = socket;
        const QUrl url = socket->requestUrl();
        requestUrls.push_back(url);
        connect(socket, &QWebSocket::binaryMessageReceived, this,
                [this](const QByteArray& bytes) { onMessage(bytes); });
        const bool reconnect =
            QUrlQuery(url).queryItemValue(QStringLiteral("reconnect")) == QLatin1String("1");
        wire::SignalResponse response;
        if (reconnect && refuseResume) {
            response.mutable_leave()->set_reason(wire::STATE_MISMATCH);
            send(response);
        } else if (reconnect) {
            response.mutable_reconnect()->set_last_message_seq(0);
            send(response);
        } else if (sendJoinResponse) {
            auto* join = response.mutable_join();
            join->mutable_participant()->set_sid(participantSid);
            join->mutable_participant()->set_identity("me");
            join->set_ping_interval(pingInterval);
            join->set_ping_timeout(pingTimeout);
            if (customizeJoin)
                customizeJoin(*join);
            send(response);
        }
    }

    void onMessage(const QByteArray& bytes)
    {
        wire::SignalRequest request;
        if (!request.ParseFromArray(bytes.constData(), static_cast<int>(bytes.size())))
            return;
        received.push_back(request);
        if (onRequest)
            onRequest(request);
        if (!answerPings)
            return;
        wire::SignalResponse pong;
        if (request.message_case() == wire::SignalRequest::kPingReq) {
            pong.mutable_pong_resp()->set_last_ping_timestamp(request.ping_req().timestamp());
            send(pong);
        }
    }

    QWebSocketServer m_server;
    QPointer<QWebSocket> m_socket;
};

} // namespace parlino::test
