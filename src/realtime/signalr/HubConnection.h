#pragma once

#include "realtime/signalr/HubMessage.h"
#include "realtime/signalr/HubProtocol.h"
#include "realtime/signalr/HubResult.h"
#include "realtime/signalr/HubWaiter.h"
#include "realtime/signalr/NegotiateResponse.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QJsonArray>
#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QWebSocketProtocol>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;
class QWebSocket;

namespace parlino::signalr {

// A client of one hub over the JSON hub protocol on WebSocket: negotiate, handshake, invocations
// with completions, fire-and-forget sends, server-to-client events by name, keep-alive pings, a
// server time-out and automatic reconnection over a fixed list of delays.
class HubConnection : public QObject
{
    Q_OBJECT

public:
    enum class State { Disconnected, Connecting, Connected, Reconnecting };
    Q_ENUM(State)

    // Asked before every connect and reconnect attempt; nullopt or empty means no token.
    using TokenFactory = std::function<QCoro::Task<std::optional<QString>>()>;
    using Handler = std::function<void(const QJsonArray&)>;

    struct Options
    {
        TokenFactory accessTokenFactory;
        // Waits before each reconnection attempt after a lost connection; empty: never reconnect.
        std::vector<int> reconnectDelaysMs;
        int keepAliveIntervalMs = 15000;
        int serverTimeoutMs = 30000;
        int handshakeTimeoutMs = 15000;
        int negotiateTimeoutMs = 30000;
        qsizetype maxMessageBytes = HubProtocol::kDefaultMaxMessageBytes;
    };

    HubConnection(QUrl hubUrl, Options options, QObject* parent = nullptr);
    ~HubConnection() override;

    State state() const { return m_state; }
    QString connectionId() const { return m_connectionId; }

    // Negotiates and connects; yields the connection id. Only valid while disconnected.
    QCoro::Task<HubResult<QString>> start();
    // Ends the connection, any reconnection and every pending invocation at once.
    void stop();
    // Calls a hub method and waits for its completion: the result, or the server's error.
    QCoro::Task<HubResult<QJsonValue>> invoke(QString method, QJsonArray arguments = {});
    // Calls a hub method without waiting for an answer; false when nothing could be sent.
    bool send(const QString& method, const QJsonArray& arguments = {});
    // Server-to-client methods; names match without regard to case, as hub servers expect.
    void on(const QString& eventName, Handler handler);
    void off(const QString& eventName);

signals:
    void stateChanged(parlino::signalr::HubConnection::State state);
    void reconnecting(const QString& error);
    void reconnected(const QString& connectionId);
    // The connection is over: stopped (empty error), refused reconnection, or out of retries.
    void closed(const QString& error);

private:
    QCoro::Task<HubResult<QString>> connectTransport(quint64 attempt);
    QCoro::Task<HubResult<NegotiateResponse>> negotiate(QUrl url, QString token, quint64 attempt);
    QCoro::Task<void> reconnectLoop(QString error, quint64 attempt);
    std::unique_ptr<HubWaiter> armPhase(int timeoutMs, const QString& timeoutText);

    void onFrame(QByteArrayView data);
    void onSocketGone();
    void dispatch(const HubMessage& message);
    void handleInvocation(const InvocationMessage& invocation);
    void
    transportFailed(const QString& error, bool allowReconnect,
                    QWebSocketProtocol::CloseCode closeCode = QWebSocketProtocol::CloseCodeNormal);
    void connectionLost(const QString& error, bool allowReconnect);
    void becomeConnected(QString connectionId);
    void abandonTransport(bool graceful);
    void failPending(const QString& error);
    bool sendFrame(const QByteArray& frame);
    void setState(State state);
    bool current(quint64 attempt) const { return attempt == m_attempt; }

    QUrl m_hubUrl;
    Options m_options;
    QNetworkAccessManager* m_network;
    HubProtocol m_protocol;
    State m_state = State::Disconnected;
    // Bumped by every transport attempt and by stop(); coroutines that see a newer value give up.
    quint64 m_attempt = 0;
    QPointer<QWebSocket> m_socket;
    QString m_socketError;
    QWebSocketProtocol::CloseCode m_closeCode = QWebSocketProtocol::CloseCodeNormal;
    QPointer<HubWaiter> m_phase;
    QPointer<QNetworkReply> m_negotiateReply;
    QString m_connectionId;
    QString m_transportLost;
    std::map<QString, QPointer<HubWaiter>> m_pending;
    quint64 m_nextInvocationId = 0;
    QHash<QString, std::vector<Handler>> m_handlers;
    QTimer m_keepAlive;
    QTimer m_serverTimeout;
};

} // namespace parlino::signalr
