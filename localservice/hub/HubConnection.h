#pragma once

#include "hub/HubBackend.h"
#include "hub/HubProtocol.h"

#include <QObject>
#include <QTimer>
#include <chrono>
#include <memory>

class QWebSocket;

namespace ls {

// One client on the hub: the handshake, record framing, keep-alive and the client time-out over
// an accepted WebSocket. What the messages mean is left to its Host.
class HubConnection : public QObject
{
    Q_OBJECT
public:
    struct Timing
    {
        std::chrono::milliseconds keepAlive{15000};
        std::chrono::milliseconds clientTimeout{30000};
    };

    class Host
    {
    public:
        virtual ~Host() = default;
        virtual void connectionOpened(HubConnection& connection) = 0;
        virtual HubCallResult connectionInvoked(HubConnection& connection, const QString& target,
                                                const QJsonArray& arguments) = 0;
        // Called once when the socket is gone, whatever the reason.
        virtual void connectionFinished(HubConnection& connection) = 0;
    };

    HubConnection(std::unique_ptr<QWebSocket> socket, QString id, QString userId, Timing timing,
                  Host& host, QObject* parent = nullptr);
    ~HubConnection() override;

    const QString& id() const { return m_id; }
    const QString& userId() const { return m_userId; }
    // Handshake done and not closing: the connection takes events.
    bool isOpen() const { return m_state == State::Open; }
    bool wasOpened() const { return m_wasOpened; }

    void sendRecord(const QByteArray& record);
    // Sends a close message (when open) and closes the WebSocket.
    void closeWithError(const QString& error, bool allowReconnect);
    // Drops the socket without a close message, as a network failure would.
    void abort();

private:
    enum class State { Handshaking, Open, Closing, Closed };

    void receive(const QByteArray& bytes);
    void handleHandshake(const QByteArray& record);
    void handleMessage(const QByteArray& record);
    void invoke(const hubproto::Message& message);
    void closeSocket();
    void finish();
    void onTimeout();

    std::unique_ptr<QWebSocket> m_socket;
    QString m_id;
    QString m_userId;
    Timing m_timing;
    Host* m_host;
    State m_state = State::Handshaking;
    bool m_wasOpened = false;
    hubproto::RecordBuffer m_buffer;
    QTimer m_keepAliveTimer;
    QTimer m_timeoutTimer;
};

} // namespace ls
