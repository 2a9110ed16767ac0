#pragma once

#include "livekit/signal.pb.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>
#include <deque>
#include <memory>

namespace parlino::voice::livekit {

// The LiveKit signal connection: binary protobuf SignalRequest/SignalResponse frames over one
// WebSocket. Lives on the GUI thread like its socket, so every signal it emits is already there.
//
// join() connects and waits for the join response; once joined, pings go out at the server's
// interval and a missing pong past its timeout drops the connection. A dropped connection is
// reported by connectionLost(); resume() then reconnects to the same session. Requests made while
// not connected wait and go out, in order, once the connection is back.
class SignalClient : public QObject
{
    Q_OBJECT

public:
    enum class State { Disconnected, Connecting, Connected, Resuming };
    Q_ENUM(State)

    explicit SignalClient(QObject* parent = nullptr);
    ~SignalClient() override;

    // False, without connecting, when the address or token cannot be used; failures after the
    // socket opens come as joinFailed().
    bool join(const QString& serverUrl, const QString& token, bool autoSubscribe = true);
    // Reconnects the session of the last join response. False when there is none.
    bool resume(int reconnectReason = wire::RR_SIGNAL_DISCONNECTED);
    // Sends a leave (when connected) and closes without reporting a lost connection.
    void leave(wire::DisconnectReason reason = wire::CLIENT_INITIATED);
    void close();

    State state() const { return m_state; }
    const QString& participantSid() const { return m_participantSid; }

    void sendOffer(const QString& sdp);
    void sendAnswer(const QString& sdp);
    void sendTrickle(const QString& candidateInit, wire::SignalTarget target);
    void sendAddTrack(const wire::AddTrackRequest& request);
    void sendMute(const QString& trackSid, bool muted);
    void sendSubscription(const QStringList& trackSids, bool subscribe);
    void sendSyncState(const wire::SyncState& syncState);
    void send(const wire::SignalRequest& request);

Q_SIGNALS:
    void joined(const parlino::voice::livekit::wire::JoinResponse& response);
    void joinFailed(const QString& error);
    void resumed(const parlino::voice::livekit::wire::ReconnectResponse& response);
    void resumeFailed(const QString& error);
    // The socket closed or stopped answering pings while joined.
    void connectionLost(const QString& reason);
    void answerReceived(const QString& sdp);
    void offerReceived(const QString& sdp);
    void trickleReceived(const QString& candidateInit,
                         parlino::voice::livekit::wire::SignalTarget target);
    void participantsUpdated(const parlino::voice::livekit::wire::ParticipantUpdate& update);
    void trackPublished(const parlino::voice::livekit::wire::TrackPublishedResponse& response);
    void trackUnpublished(const QString& trackSid);
    void muteRequested(const QString& trackSid, bool muted);
    void speakersChanged(const parlino::voice::livekit::wire::SpeakersChanged& speakers);
    void
    connectionQualityChanged(const parlino::voice::livekit::wire::ConnectionQualityUpdate& update);
    void roomUpdated(const parlino::voice::livekit::wire::Room& room);
    void subscriptionFailed(const QString& trackSid);
    // The server ended the session (DISCONNECT) or asks for a resume or a full reconnect.
    void leaveRequested(const parlino::voice::livekit::wire::LeaveRequest& request);
    void stateChanged(parlino::voice::livekit::SignalClient::State state);

private:
    void open(const QUrl& url, State state);
    void setState(State state);
    void onConnected();
    void onClosed(const QString& reason);
    void onBinaryMessage(const QByteArray& message);
    void handle(const wire::SignalResponse& response);
    void startPing(int intervalSeconds, int timeoutSeconds);
    void sendPing();
    void onPong();
    void dropConnection(const QString& reason);
    void flushQueue();
    void writeNow(const wire::SignalRequest& request);
    void resetSocket();

    std::unique_ptr<QWebSocket> m_socket;
    State m_state = State::Disconnected;
    QString m_serverUrl;
    QString m_token;
    bool m_autoSubscribe = true;
    QString m_participantSid;
    std::deque<wire::SignalRequest> m_queue;
    QTimer m_pingTimer;
    QTimer m_pongTimeout;
    QTimer m_handshakeTimeout;
    bool m_pinging = false;
    qint64 m_lastPingSentMs = 0;
    qint64 m_rttMs = 0;
};

} // namespace parlino::voice::livekit
