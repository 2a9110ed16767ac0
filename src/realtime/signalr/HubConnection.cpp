#include "realtime/signalr/HubConnection.h"

#include "realtime/signalr/HubUrl.h"

#include <QLoggingCategory>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QWebSocket>
#include <memory>
#include <utility>

Q_LOGGING_CATEGORY(lcHub, "parlino.signalr")

namespace parlino::signalr {

namespace {

constexpr int kMaxRedirects = 100;
constexpr int kGracefulCloseMs = 1000;

template <typename Enum> QString enumName(Enum value)
{
    const char* key = QMetaEnum::fromType<Enum>().valueToKey(int(value));
    return key ? QString::fromLatin1(key) : QString::number(int(value));
}

} // namespace

HubConnection::HubConnection(QUrl hubUrl, Options options, QObject* parent)
    : QObject(parent)
    , m_hubUrl(HubUrl::asHttp(std::move(hubUrl)))
    , m_options(std::move(options))
    , m_network(new QNetworkAccessManager(this))
    , m_protocol(m_options.maxMessageBytes)
{
    m_keepAlive.setSingleShot(true);
    m_keepAlive.setInterval(m_options.keepAliveIntervalMs);
    connect(&m_keepAlive, &QTimer::timeout, this,
            [this] { sendFrame(HubProtocol::encode(PingMessage{})); });
    m_serverTimeout.setSingleShot(true);
    m_serverTimeout.setInterval(m_options.serverTimeoutMs);
    connect(&m_serverTimeout, &QTimer::timeout, this, [this] {
        connectionLost(
            QStringLiteral("no message from the server for %1 ms").arg(m_options.serverTimeoutMs),
            true);
    });
}

HubConnection::~HubConnection()
{
    // Coroutines still waiting resume later (resumption is queued), see that this object is
    // gone and return without touching it.
    ++m_attempt;
    if (m_phase)
        m_phase->fail(QStringLiteral("the connection was destroyed"));
    failPending(QStringLiteral("the connection was destroyed"));
    if (m_negotiateReply)
        m_negotiateReply->abort();
    abandonTransport(false);
}

QCoro::Task<HubResult<QString>> HubConnection::start()
{
    if (m_state != State::Disconnected)
        co_return HubError{QStringLiteral("the connection is not disconnected")};
    if (!HubUrl::isHttp(m_hubUrl))
        co_return HubError{QStringLiteral("the hub address is not an http(s) URL")};

    QPointer self(this);
    const quint64 attempt = ++m_attempt;
    setState(State::Connecting);
    if (!self || !current(attempt))
        co_return HubError{QStringLiteral("the connection was stopped while starting")};
    auto result = co_await connectTransport(attempt);
    if (!self)
        co_return HubError{QStringLiteral("the connection was destroyed")};
    if (!current(attempt))
        co_return HubError{QStringLiteral("the connection was stopped while starting")};
    if (!result) {
        ++m_attempt;
        qCWarning(lcHub).noquote() << "[realtime] start failed:" << result.error().message;
        setState(State::Disconnected);
        co_return result;
    }
    becomeConnected(result.value());
    co_return result;
}

void HubConnection::stop()
{
    if (m_state == State::Disconnected)
        return;
    const bool established = m_state == State::Connected || m_state == State::Reconnecting;
    ++m_attempt;
    if (m_phase)
        m_phase->fail(QStringLiteral("the connection was stopped"));
    if (m_negotiateReply)
        m_negotiateReply->abort();
    abandonTransport(true);
    failPending(QStringLiteral("the connection was stopped"));
    m_connectionId.clear();
    setState(State::Disconnected);
    if (established)
        emit closed(QString());
}

QCoro::Task<HubResult<QJsonValue>> HubConnection::invoke(QString method, QJsonArray arguments)
{
    if (m_state != State::Connected)
        co_return HubError{QStringLiteral("cannot invoke %1: not connected").arg(method)};
    const QString id = QString::number(++m_nextInvocationId);
    auto waiter = std::make_unique<HubWaiter>();
    m_pending.emplace(id, waiter.get());
    if (!sendFrame(HubProtocol::encode(InvocationMessage{id, method, std::move(arguments)}))) {
        m_pending.erase(id);
        co_return HubError{QStringLiteral("cannot invoke %1: sending failed").arg(method)};
    }
    // Whoever settles the waiter has already removed it from m_pending, so nothing here touches
    // this object after the wait (it may be gone by then).
    co_return co_await waiter->wait();
}

bool HubConnection::send(const QString& method, const QJsonArray& arguments)
{
    if (m_state != State::Connected)
        return false;
    return sendFrame(HubProtocol::encode(InvocationMessage{{}, method, arguments}));
}

void HubConnection::on(const QString& eventName, Handler handler)
{
    if (handler)
        m_handlers[eventName.toLower()].push_back(std::move(handler));
}

void HubConnection::off(const QString& eventName)
{
    m_handlers.remove(eventName.toLower());
}

std::unique_ptr<HubWaiter> HubConnection::armPhase(int timeoutMs, const QString& timeoutText)
{
    auto waiter = std::make_unique<HubWaiter>();
    if (timeoutMs > 0) {
        HubWaiter* raw = waiter.get();
        QTimer::singleShot(timeoutMs, raw, [raw, timeoutText] { raw->fail(timeoutText); });
    }
    m_phase = waiter.get();
    return waiter;
}

QCoro::Task<HubResult<QString>> HubConnection::connectTransport(quint64 attempt)
{
    QPointer self(this);
    const HubError stopped{QStringLiteral("the connection was stopped")};
    m_transportLost.clear();

    std::optional<QString> token;
    if (m_options.accessTokenFactory) {
        token = co_await m_options.accessTokenFactory();
        if (!self || !current(attempt))
            co_return stopped;
    }

    QUrl url = m_hubUrl;
    QString bearer = token.value_or(QString());
    NegotiateResponse negotiated;
    for (int redirects = 0;; ++redirects) {
        auto answer = co_await negotiate(url, bearer, attempt);
        if (!self || !current(attempt))
            co_return stopped;
        if (!answer)
            co_return answer.error();
        negotiated = std::move(answer).value();
        if (!negotiated.isRedirect())
            break;
        if (redirects >= kMaxRedirects)
            co_return HubError{QStringLiteral("negotiate redirected too many times")};
        const QUrl next(negotiated.url);
        if (!HubUrl::isHttp(next))
            co_return HubError{QStringLiteral("negotiate redirected to an unusable address")};
        // Tokens never travel in clear text, and ours never goes to another origin.
        if (url.scheme() == QLatin1String("https") && next.scheme() != QLatin1String("https"))
            co_return HubError{QStringLiteral("negotiate redirected from https to http")};
        if (!negotiated.accessToken.isEmpty())
            bearer = negotiated.accessToken;
        else if (!HubUrl::sameOrigin(url, next))
            bearer.clear();
        url = next;
        qCDebug(lcHub).noquote() << "[realtime] negotiate redirected to" << HubUrl::redacted(url);
    }
    if (!negotiated.webSocketsOffered)
        co_return HubError{QStringLiteral("the hub does not offer WebSockets")};
    const QString transportId = negotiated.transportId();
    if (transportId.isEmpty())
        co_return HubError{QStringLiteral("the negotiate answer has no connection id")};

    abandonTransport(false);
    m_socketError.clear();
    m_protocol.expectHandshake();
    auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    m_socket = socket;
    socket->setMaxAllowedIncomingMessageSize(quint64(m_options.maxMessageBytes));
    socket->setMaxAllowedIncomingFrameSize(quint64(m_options.maxMessageBytes));
    connect(socket, &QWebSocket::connected, this, [this, socket] {
        if (socket == m_socket && m_phase)
            m_phase->settle(QJsonValue());
    });
    connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            [this, socket](QAbstractSocket::SocketError error) {
                if (socket != m_socket || !m_socketError.isEmpty())
                    return;
                m_socketError = QStringLiteral("WebSocket error: ") + enumName(error);
                // A refused upgrade may never report a disconnect; once connected it always does.
                if (m_state != State::Connected)
                    transportFailed(m_socketError, true);
            });
    connect(socket, &QWebSocket::disconnected, this, [this, socket] {
        if (socket == m_socket)
            onSocketGone();
    });
    connect(socket, &QWebSocket::textMessageReceived, this, [this, socket](const QString& message) {
        if (socket == m_socket)
            onFrame(message.toUtf8());
    });
    connect(socket, &QWebSocket::binaryMessageReceived, this,
            [this, socket](const QByteArray& message) {
                if (socket == m_socket)
                    onFrame(message);
            });

    QNetworkRequest request(HubUrl::transport(url, transportId, bearer));
    if (!bearer.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + bearer.toUtf8());
    {
        auto opened = armPhase(m_options.handshakeTimeoutMs,
                               QStringLiteral("opening the WebSocket timed out"));
        socket->open(request);
        const auto outcome = co_await opened->wait();
        if (!self || !current(attempt))
            co_return stopped;
        if (!outcome) {
            abandonTransport(false);
            co_return outcome.error();
        }
    }
    {
        auto handshake =
            armPhase(m_options.handshakeTimeoutMs, QStringLiteral("the handshake timed out"));
        if (!sendFrame(HubProtocol::handshakeRequest()))
            handshake->fail(QStringLiteral("sending the handshake failed"));
        const auto outcome = co_await handshake->wait();
        if (!self || !current(attempt))
            co_return stopped;
        if (!outcome) {
            abandonTransport(m_socket && m_socket->state() == QAbstractSocket::ConnectedState);
            co_return outcome.error();
        }
    }
    if (!m_transportLost.isEmpty() || !m_socket) {
        abandonTransport(false);
        co_return HubError{m_transportLost.isEmpty() ? QStringLiteral("the connection was lost")
                                                     : m_transportLost};
    }
    qCInfo(lcHub).noquote() << "[realtime] connected to" << HubUrl::redacted(url);
    co_return negotiated.connectionId.isEmpty() ? transportId : negotiated.connectionId;
}

QCoro::Task<HubResult<NegotiateResponse>> HubConnection::negotiate(QUrl url, QString token,
                                                                   quint64 attempt)
{
    QPointer self(this);
    QNetworkRequest request(HubUrl::negotiate(url));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/plain"));
    if (!token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    // A redirect must come back to us; Qt would otherwise replay the bearer header elsewhere.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(m_options.negotiateTimeoutMs);

    auto waiter = armPhase(0, {});
    QPointer<QNetworkReply> reply = m_network->post(request, QByteArray());
    m_negotiateReply = reply;
    auto tooLarge = std::make_shared<bool>(false);
    connect(reply, &QNetworkReply::finished, waiter.get(),
            [w = waiter.get()] { w->settle(QJsonValue()); });
    connect(reply, &QNetworkReply::downloadProgress, reply,
            [reply = reply.data(), tooLarge](qint64 received, qint64) {
                if (received > NegotiateResponse::kMaxBodyBytes) {
                    *tooLarge = true;
                    reply->abort();
                }
            });
    const auto outcome = co_await waiter->wait();
    if (reply)
        reply->deleteLater();
    if (!self || !current(attempt) || !reply)
        co_return HubError{QStringLiteral("the connection was stopped")};
    if (!outcome)
        co_return outcome.error();
    if (*tooLarge)
        co_return HubError{QStringLiteral("the negotiate answer is too large")};

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        co_return HubError{QStringLiteral("negotiate failed: ") + enumName(reply->error())};
    const int code = status.toInt();
    if (code < 200 || code > 299) {
        QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        if (reason.isEmpty() && code == 401)
            reason = QStringLiteral("Unauthorized");
        co_return HubError{QStringLiteral("negotiate failed: %1: Status code '%2'")
                               .arg(reason.isEmpty() ? QStringLiteral("HTTP error") : reason)
                               .arg(code),
                           code};
    }
    co_return NegotiateResponse::fromJson(reply->read(NegotiateResponse::kMaxBodyBytes + 1));
}

QCoro::Task<void> HubConnection::reconnectLoop(QString error, quint64 attempt)
{
    QPointer self(this);
    QString lastError = error;
    const std::vector<int> delays = m_options.reconnectDelaysMs;
    for (std::size_t i = 0; i < delays.size(); ++i) {
        if (delays[i] > 0) {
            auto pause = armPhase(0, {});
            HubWaiter* raw = pause.get();
            QTimer::singleShot(delays[i], raw, [raw] { raw->settle(QJsonValue()); });
            co_await pause->wait();
            if (!self || !current(attempt))
                co_return;
        }
        qCInfo(lcHub).noquote() << "[realtime] reconnect attempt" << i + 1 << "of" << delays.size();
        auto result = co_await connectTransport(attempt);
        if (!self || !current(attempt))
            co_return;
        if (result) {
            becomeConnected(result.value());
            if (self && m_state == State::Connected)
                emit reconnected(m_connectionId);
            co_return;
        }
        lastError = result.error().message;
        qCInfo(lcHub).noquote() << "[realtime] reconnect attempt failed:" << lastError;
    }
    ++m_attempt;
    qCWarning(lcHub).noquote() << "[realtime] reconnection gave up:" << lastError;
    m_connectionId.clear();
    setState(State::Disconnected);
    if (self)
        emit closed(lastError);
}

void HubConnection::becomeConnected(QString connectionId)
{
    m_connectionId = std::move(connectionId);
    m_keepAlive.start();
    m_serverTimeout.start();
    setState(State::Connected);
}

void HubConnection::onFrame(QByteArrayView data)
{
    if (m_state == State::Connected)
        m_serverTimeout.start();
    const bool handshaking = m_state != State::Connected;
    HubProtocol::Decoded decoded = m_protocol.feed(data);

    QPointer self(this);
    const quint64 attempt = m_attempt;
    if (decoded.handshake && handshaking && m_phase) {
        if (decoded.handshake->error)
            m_phase->fail(QStringLiteral("the server refused the handshake: ") +
                          *decoded.handshake->error);
        else
            m_phase->settle(QJsonValue());
    }
    for (const HubMessage& message : decoded.messages) {
        dispatch(message);
        if (!self || !current(attempt) || !m_socket)
            return;
    }
    if (decoded.failed()) {
        qCWarning(lcHub).noquote() << "[realtime] protocol error:" << decoded.error;
        transportFailed(QStringLiteral("protocol error: ") + decoded.error, false,
                        QWebSocketProtocol::CloseCodeProtocolError);
    }
}

void HubConnection::dispatch(const HubMessage& message)
{
    if (const auto* invocation = std::get_if<InvocationMessage>(&message)) {
        handleInvocation(*invocation);
    } else if (const auto* completion = std::get_if<CompletionMessage>(&message)) {
        const auto it = m_pending.find(completion->invocationId);
        if (it == m_pending.end()) {
            qCDebug(lcHub) << "[realtime] completion for an unknown invocation ignored";
            return;
        }
        QPointer<HubWaiter> waiter = it->second;
        m_pending.erase(it);
        if (!waiter)
            return;
        if (completion->error)
            waiter->fail(*completion->error);
        else
            waiter->settle(completion->result.isUndefined() ? QJsonValue(QJsonValue::Null)
                                                            : completion->result);
    } else if (const auto* close = std::get_if<CloseMessage>(&message)) {
        const QString why =
            close->error.isEmpty()
                ? QStringLiteral("the server closed the connection")
                : QStringLiteral("the server closed the connection: ") + close->error;
        transportFailed(why, close->allowReconnect);
    }
    // Pings only prove the server is alive, which receiving them already recorded.
}

void HubConnection::handleInvocation(const InvocationMessage& invocation)
{
    QPointer self(this);
    const quint64 attempt = m_attempt;
    const auto it = m_handlers.constFind(invocation.target.toLower());
    if (it == m_handlers.constEnd()) {
        qCDebug(lcHub).noquote() << "[realtime] no handler for" << invocation.target;
    } else {
        // A handler may register or remove handlers, or stop the connection.
        const std::vector<Handler> handlers = it.value();
        for (const Handler& handler : handlers) {
            handler(invocation.arguments);
            if (!self || !current(attempt))
                return;
        }
    }
    if (!invocation.invocationId.isEmpty()) {
        // The server waits for a result; this client's handlers never produce one.
        CompletionMessage reply;
        reply.invocationId = invocation.invocationId;
        reply.error = QStringLiteral("the client does not return results");
        sendFrame(HubProtocol::encode(reply));
    }
}

void HubConnection::onSocketGone()
{
    if (m_socket && m_socket->closeCode() == QWebSocketProtocol::CloseCodeTooMuchData) {
        // The same server would send the same message again: treat it like a protocol fault.
        transportFailed(QStringLiteral("protocol error: a message exceeds %1 bytes")
                            .arg(m_options.maxMessageBytes),
                        false);
        return;
    }
    QString why = m_socketError;
    if (why.isEmpty() && m_socket && !m_socket->closeReason().isEmpty())
        why = QStringLiteral("the server closed the WebSocket: ") + m_socket->closeReason();
    if (why.isEmpty())
        why = QStringLiteral("the WebSocket closed");
    transportFailed(why, true);
}

void HubConnection::transportFailed(const QString& error, bool allowReconnect,
                                    QWebSocketProtocol::CloseCode closeCode)
{
    m_closeCode = closeCode;
    if (m_state == State::Connected) {
        connectionLost(error, allowReconnect);
        return;
    }
    // Still connecting: the start or reconnection in progress reports it.
    if (m_transportLost.isEmpty())
        m_transportLost = error;
    if (m_phase)
        m_phase->fail(error);
}

void HubConnection::connectionLost(const QString& error, bool allowReconnect)
{
    if (m_state != State::Connected)
        return;
    qCWarning(lcHub).noquote() << "[realtime] connection lost:" << error;
    abandonTransport(true);
    failPending(QStringLiteral("the connection was lost: ") + error);
    QPointer self(this);
    const quint64 attempt = ++m_attempt;
    if (!allowReconnect || m_options.reconnectDelaysMs.empty()) {
        m_connectionId.clear();
        setState(State::Disconnected);
        if (self)
            emit closed(error);
        return;
    }
    setState(State::Reconnecting);
    if (!self || !current(attempt))
        return;
    emit reconnecting(error);
    if (!self || !current(attempt))
        return;
    [[maybe_unused]] auto loop = reconnectLoop(error, attempt);
}

void HubConnection::abandonTransport(bool graceful)
{
    m_keepAlive.stop();
    m_serverTimeout.stop();
    QWebSocket* socket = m_socket;
    m_socket = nullptr;
    if (!socket)
        return;
    disconnect(socket, nullptr, this, nullptr);
    if (graceful && socket->state() == QAbstractSocket::ConnectedState) {
        // Let the close frame reach the server, but never wait long for its answer.
        connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(kGracefulCloseMs, socket, &QObject::deleteLater);
        socket->close(std::exchange(m_closeCode, QWebSocketProtocol::CloseCodeNormal));
    } else {
        socket->abort();
        socket->deleteLater();
    }
}

void HubConnection::failPending(const QString& error)
{
    // Take the table first: a resumed caller may invoke again.
    auto pending = std::exchange(m_pending, {});
    for (auto& [id, waiter] : pending) {
        if (waiter)
            waiter->fail(error);
    }
}

bool HubConnection::sendFrame(const QByteArray& frame)
{
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState)
        return false;
    const qint64 sent = m_socket->sendTextMessage(QString::fromUtf8(frame));
    if (m_state == State::Connected)
        m_keepAlive.start();
    return sent > 0;
}

void HubConnection::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

} // namespace parlino::signalr
