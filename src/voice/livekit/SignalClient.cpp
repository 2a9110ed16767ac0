/*
 * Runs one LiveKit signal session over a WebSocket through four states. join() or resume() opens a
 * socket in Connecting or Resuming, handle() moves to Connected on the first fitting response, and
 * onClosed() drops to Disconnected and reports the phase that failed. Requests go through send(),
 * which queues them until Connected; flushQueue() then writes them in order. Three timers share
 * the session: the handshake timer bounds the wait for that first response, the ping timer sends
 * keepalives and the pong timer drops the connection when answers stop. The token and participant
 * id are kept between calls so resume() can rebuild the URL.
 */
#include "voice/livekit/SignalClient.h"

#include "BuildConfig.h"
#include "voice/VoiceLog.h"
#include "voice/livekit/SignalUrl.h"

#include <QDateTime>
#include <QNetworkRequest>

namespace parlino::voice::livekit {

namespace {
// How long the server may take to answer a join or a resume.
constexpr int kHandshakeTimeoutMs = 15000;
} // namespace

SignalClient::SignalClient(QObject* parent)
    : QObject(parent)
{
    // The pong watchdog is single-shot and each pong restarts it, so it fires only after a whole
    // timeout passes without one.
    m_pongTimeout.setSingleShot(true);
    m_handshakeTimeout.setSingleShot(true);
    m_handshakeTimeout.setInterval(kHandshakeTimeoutMs);
    connect(&m_pingTimer, &QTimer::timeout, this, &SignalClient::sendPing);
    connect(&m_pongTimeout, &QTimer::timeout, this,
            [this] { dropConnection(QStringLiteral("no pong within the ping timeout")); });
    // A handshake timeout goes through onClosed(), which turns it into joinFailed() or
    // resumeFailed() depending on the state at that moment.
    connect(&m_handshakeTimeout, &QTimer::timeout, this,
            [this] { onClosed(QStringLiteral("the media server did not answer in time")); });
}

SignalClient::~SignalClient()
{
    resetSocket();
}

bool SignalClient::join(const QString& serverUrl, const QString& token, bool autoSubscribe)
{
    SignalUrlParams params;
    params.token = token;
    params.autoSubscribe = autoSubscribe;
    const auto built = buildSignalUrl(serverUrl, params, build::kDevelopment);
    if (!built.ok()) {
        qCWarning(lcVoice).noquote() << "[voice] signal join refused:" << built.error;
        return false;
    }
    m_serverUrl = serverUrl;
    m_token = token;
    m_autoSubscribe = autoSubscribe;
    // Clearing the id makes resume() refuse until the new join response arrives. Clearing the
    // queue keeps requests meant for the old session off the new one.
    m_participantSid.clear();
    m_queue.clear();
    open(built.url, State::Connecting);
    return true;
}

bool SignalClient::resume(int reconnectReason)
{
    // The id comes only from a join response, and close() clears both fields, so a resume after
    // leave() or close() is refused.
    if (m_participantSid.isEmpty() || m_token.isEmpty())
        return false;
    SignalUrlParams params;
    params.token = m_token;
    params.autoSubscribe = m_autoSubscribe;
    params.reconnect = true;
    params.participantSid = m_participantSid;
    params.reconnectReason = reconnectReason;
    const auto built = buildSignalUrl(m_serverUrl, params, build::kDevelopment);
    if (!built.ok()) {
        qCWarning(lcVoice).noquote() << "[voice] signal resume refused:" << built.error;
        return false;
    }
    // Unlike join(), this keeps the queue: requests made while the connection was down go out once
    // the resume is acknowledged.
    open(built.url, State::Resuming);
    return true;
}

void SignalClient::leave(wire::DisconnectReason reason)
{
    if (m_state == State::Connected && m_socket) {
        wire::SignalRequest request;
        request.mutable_leave()->set_reason(reason);
        request.mutable_leave()->set_action(wire::LeaveRequest::DISCONNECT);
        writeNow(request);
    }
    close();
}

void SignalClient::close()
{
    m_queue.clear();
    m_pingTimer.stop();
    m_pongTimeout.stop();
    m_handshakeTimeout.stop();
    // The socket's signals are cut first so its disconnected signal cannot reach onClosed() and
    // report a lost connection. deleteLater() keeps the object alive in case one of its own
    // signals is still on the stack.
    if (m_socket) {
        auto* socket = m_socket.release();
        socket->disconnect(this);
        socket->close();
        socket->deleteLater();
    }
    m_participantSid.clear();
    m_token.clear();
    setState(State::Disconnected);
}

void SignalClient::open(const QUrl& url, State state)
{
    // Any earlier socket is aborted and its signals cut, so its late events cannot close the new
    // attempt.
    resetSocket();
    m_socket = std::make_unique<QWebSocket>();
    connect(m_socket.get(), &QWebSocket::connected, this, &SignalClient::onConnected);
    connect(m_socket.get(), &QWebSocket::disconnected, this,
            [this] { onClosed(QStringLiteral("the signal connection closed")); });
    // An error and a disconnect may both arrive for one failure. The first onClosed() cuts the
    // socket's signals, and the Disconnected check stops a second report.
    connect(m_socket.get(), qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            [this](QAbstractSocket::SocketError) {
                onClosed(QStringLiteral("signal connection error: ") + m_socket->errorString());
            });
    connect(m_socket.get(), &QWebSocket::binaryMessageReceived, this,
            &SignalClient::onBinaryMessage);
    setState(state);
    qCInfo(lcVoice).noquote() << "[voice] signal connecting to" << redactedSignalUrl(url)
                              << (state == State::Resuming ? "(resume)" : "");
    // Started before the socket opens, so it covers both the connect and the wait for the join or
    // reconnect response.
    m_handshakeTimeout.start();
    m_socket->open(QNetworkRequest(url));
}

void SignalClient::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged(state);
}

void SignalClient::onConnected()
{
    // The join or reconnect response decides; until it comes requests keep waiting.
}

void SignalClient::onClosed(const QString& reason)
{
    // The state before the close picks the failure signal, so it is read before setState()
    // overwrites it.
    const State before = m_state;
    if (before == State::Disconnected)
        return;
    resetSocket();
    m_pingTimer.stop();
    m_pongTimeout.stop();
    m_handshakeTimeout.stop();
    setState(State::Disconnected);
    qCWarning(lcVoice).noquote() << "[voice] signal connection ended:" << reason;
    switch (before) {
    case State::Connecting:
        m_participantSid.clear();
        Q_EMIT joinFailed(reason);
        break;
    // A failed resume keeps the participant id and token, so resume() can be tried again.
    case State::Resuming:
        Q_EMIT resumeFailed(reason);
        break;
    case State::Connected:
        Q_EMIT connectionLost(reason);
        break;
    case State::Disconnected:
        break;
    }
}

void SignalClient::dropConnection(const QString& reason)
{
    onClosed(reason);
}

void SignalClient::resetSocket()
{
    if (!m_socket)
        return;
    auto* socket = m_socket.release();
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void SignalClient::onBinaryMessage(const QByteArray& message)
{
    wire::SignalResponse response;
    // A frame that fails to parse is logged by size only and dropped; the connection stays up.
    if (!response.ParseFromArray(message.constData(), static_cast<int>(message.size()))) {
        qCWarning(lcVoice) << "[voice] unreadable signal message of" << message.size() << "bytes";
        return;
    }
    handle(response);
}

void SignalClient::handle(const wire::SignalResponse& response)
{
    using R = wire::SignalResponse;
    // While Connecting, only a join response advances the state. A leave counts as a refusal;
    // anything else is ignored while the handshake timer keeps running.
    if (m_state == State::Connecting) {
        if (response.message_case() != R::kJoin) {
            if (response.message_case() == R::kLeave) {
                onClosed(QStringLiteral("the media server refused the join"));
                return;
            }
            qCWarning(lcVoice) << "[voice] signal message before the join response ignored";
            return;
        }
        m_handshakeTimeout.stop();
        const auto& join = response.join();
        m_participantSid = QString::fromStdString(join.participant().sid());
        // Connected is set before joined() is emitted, so requests sent from its slots go straight
        // out and the earlier queued ones follow in flushQueue().
        setState(State::Connected);
        // Both values are in seconds; an interval of zero leaves pinging off.
        startPing(join.ping_interval(), join.ping_timeout());
        Q_EMIT joined(join);
        flushQueue();
        return;
    }
    if (m_state == State::Resuming) {
        // Any message ends the resume wait: a leave means refusal, and anything else counts as the
        // acknowledgement.
        m_handshakeTimeout.stop();
        if (response.message_case() == R::kLeave) {
            Q_EMIT leaveRequested(response.leave());
            onClosed(QStringLiteral("the media server refused the resume"));
            return;
        }
        setState(State::Connected);
        // The intervals set by the join's startPing() still apply. onClosed() only stopped the
        // timers, so they just restart.
        if (m_pinging) {
            m_pingTimer.start();
            m_pongTimeout.start();
        }
        // Servers that predate the reconnect response resume silently: their first message
        // counts as the acknowledgement and is handled like any other.
        Q_EMIT resumed(response.message_case() == R::kReconnect ? response.reconnect()
                                                                : wire::ReconnectResponse());
        flushQueue();
        // A reconnect response is fully handled above; any other first message falls through to
        // the switch below.
        if (response.message_case() == R::kReconnect)
            return;
    }
    if (m_state != State::Connected)
        return;

    switch (response.message_case()) {
    case R::kAnswer:
        Q_EMIT answerReceived(QString::fromStdString(response.answer().sdp()));
        break;
    case R::kOffer:
        Q_EMIT offerReceived(QString::fromStdString(response.offer().sdp()));
        break;
    case R::kTrickle:
        Q_EMIT trickleReceived(QString::fromStdString(response.trickle().candidateinit()),
                               response.trickle().target());
        break;
    case R::kUpdate:
        Q_EMIT participantsUpdated(response.update());
        break;
    case R::kTrackPublished:
        Q_EMIT trackPublished(response.track_published());
        break;
    case R::kTrackUnpublished:
        Q_EMIT trackUnpublished(QString::fromStdString(response.track_unpublished().track_sid()));
        break;
    case R::kMute:
        Q_EMIT muteRequested(QString::fromStdString(response.mute().sid()),
                             response.mute().muted());
        break;
    case R::kSpeakersChanged:
        Q_EMIT speakersChanged(response.speakers_changed());
        break;
    case R::kConnectionQuality:
        Q_EMIT connectionQualityChanged(response.connection_quality());
        break;
    case R::kRoomUpdate:
        Q_EMIT roomUpdated(response.room_update().room());
        break;
    case R::kSubscriptionResponse:
        // Only sent when a subscription could not be set up.
        Q_EMIT subscriptionFailed(
            QString::fromStdString(response.subscription_response().track_sid()));
        break;
    case R::kRefreshToken:
        // Kept for the next resume; never logged.
        m_token = QString::fromStdString(response.refresh_token());
        break;
    case R::kPong:
    case R::kPongResp:
        // The round trip is now minus the timestamp the pong carries, and it goes out with the
        // next ping. For example, a pong carrying 1000 that is read at 1085 gives 85 ms. The check
        // skips this until a ping has been sent.
        if (response.message_case() == R::kPongResp && m_lastPingSentMs > 0)
            m_rttMs =
                QDateTime::currentMSecsSinceEpoch() - response.pong_resp().last_ping_timestamp();
        // Each ping goes out in two forms, so two pongs may arrive; either one restarts the
        // watchdog.
        onPong();
        break;
    case R::kLeave: {
        const auto leaveRequest = response.leave();
        // Only a DISCONNECT that forbids reconnecting ends the session here. Any other leave keeps
        // the socket and leaves the choice to leaveRequested() listeners.
        const bool disconnect = leaveRequest.action() == wire::LeaveRequest::DISCONNECT &&
                                !leaveRequest.can_reconnect();
        if (disconnect) {
            // The session is over: nothing to resume, and the socket goes without a lost signal.
            m_queue.clear();
            m_pingTimer.stop();
            m_pongTimeout.stop();
            resetSocket();
            // Clearing the id makes resume() refuse. The state is set before leaveRequested() so
            // listeners already see Disconnected.
            m_participantSid.clear();
            setState(State::Disconnected);
        }
        Q_EMIT leaveRequested(leaveRequest);
        break;
    }
    case R::kJoin:
    case R::kReconnect:
    case R::kStreamStateUpdate:
    case R::kSubscriptionPermissionUpdate:
    case R::kRequestResponse:
    case R::kTrackSubscribed:
    case R::MESSAGE_NOT_SET:
        break;
    }
}

void SignalClient::startPing(int intervalSeconds, int timeoutSeconds)
{
    m_pingTimer.stop();
    m_pongTimeout.stop();
    // With pinging off, onPong() and a resume leave the timers stopped.
    m_pinging = intervalSeconds > 0;
    if (!m_pinging)
        return;
    m_pingTimer.setInterval(intervalSeconds * 1000);
    // The watchdog is never shorter than the ping interval: an interval of 10 s with a 5 s timeout
    // gives 10 s, and an interval of 5 s with a 20 s timeout gives 20 s.
    m_pongTimeout.setInterval(std::max(timeoutSeconds, intervalSeconds) * 1000);
    m_pingTimer.start();
    m_pongTimeout.start();
}

void SignalClient::sendPing()
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    m_lastPingSentMs = now;
    // Both forms: older servers only answer the plain one.
    wire::SignalRequest legacy;
    legacy.set_ping(now);
    writeNow(legacy);
    wire::SignalRequest ping;
    ping.mutable_ping_req()->set_timestamp(now);
    ping.mutable_ping_req()->set_rtt(m_rttMs);
    writeNow(ping);
}

void SignalClient::onPong()
{
    if (m_pinging)
        m_pongTimeout.start();
}

void SignalClient::flushQueue()
{
    while (m_state == State::Connected && !m_queue.empty()) {
        auto request = std::move(m_queue.front());
        m_queue.pop_front();
        writeNow(request);
    }
}

void SignalClient::writeNow(const wire::SignalRequest& request)
{
    // Without a socket the request is lost, not queued; queuing happens only in send().
    if (!m_socket)
        return;
    std::string bytes;
    if (!request.SerializeToString(&bytes))
        return;
    m_socket->sendBinaryMessage(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

void SignalClient::send(const wire::SignalRequest& request)
{
    // In Connecting, Resuming and Disconnected the request waits. join() and close() clear the
    // queue, while resume() keeps it.
    if (m_state == State::Connected)
        writeNow(request);
    else
        m_queue.push_back(request);
}

void SignalClient::sendOffer(const QString& sdp)
{
    wire::SignalRequest request;
    request.mutable_offer()->set_type("offer");
    request.mutable_offer()->set_sdp(sdp.toStdString());
    send(request);
}

void SignalClient::sendAnswer(const QString& sdp)
{
    wire::SignalRequest request;
    request.mutable_answer()->set_type("answer");
    request.mutable_answer()->set_sdp(sdp.toStdString());
    send(request);
}

void SignalClient::sendTrickle(const QString& candidateInit, wire::SignalTarget target)
{
    wire::SignalRequest request;
    request.mutable_trickle()->set_candidateinit(candidateInit.toStdString());
    request.mutable_trickle()->set_target(target);
    send(request);
}

void SignalClient::sendAddTrack(const wire::AddTrackRequest& addTrack)
{
    wire::SignalRequest request;
    *request.mutable_add_track() = addTrack;
    send(request);
}

void SignalClient::sendMute(const QString& trackSid, bool muted)
{
    wire::SignalRequest request;
    request.mutable_mute()->set_sid(trackSid.toStdString());
    request.mutable_mute()->set_muted(muted);
    send(request);
}

void SignalClient::sendSubscription(const QStringList& trackSids, bool subscribe)
{
    wire::SignalRequest request;
    for (const auto& sid : trackSids)
        request.mutable_subscription()->add_track_sids(sid.toStdString());
    request.mutable_subscription()->set_subscribe(subscribe);
    send(request);
}

void SignalClient::sendSyncState(const wire::SyncState& syncState)
{
    wire::SignalRequest request;
    *request.mutable_sync_state() = syncState;
    send(request);
}

} // namespace parlino::voice::livekit
