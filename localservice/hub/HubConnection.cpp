#include "hub/HubConnection.h"

#include <QLoggingCategory>
#include <QWebSocket>
#include <exception>

Q_DECLARE_LOGGING_CATEGORY(lcHubTransport)

namespace ls {

namespace {

// A peer that does not answer our close frame is dropped after this long.
constexpr std::chrono::milliseconds kCloseGrace{5000};
// WebSocket messages above this are refused by the socket itself (close code 1009); between the
// record limit and this, the hub answers with a close message that names the fault.
constexpr quint64 kMaxSocketMessageBytes = 2 * hubproto::kMaxRecordBytes + 1;

} // namespace

HubConnection::HubConnection(std::unique_ptr<QWebSocket> socket, QString id, QString userId,
                             Timing timing, Host& host, QObject* parent)
    : QObject(parent)
    , m_socket(std::move(socket))
    , m_id(std::move(id))
    , m_userId(std::move(userId))
    , m_timing(timing)
    , m_host(&host)
{
    m_socket->setParent(nullptr);
    m_socket->setMaxAllowedIncomingMessageSize(kMaxSocketMessageBytes);
    m_socket->setMaxAllowedIncomingFrameSize(kMaxSocketMessageBytes);
    connect(m_socket.get(), &QWebSocket::textMessageReceived, this,
            [this](const QString& text) { receive(text.toUtf8()); });
    connect(m_socket.get(), &QWebSocket::binaryMessageReceived, this, &HubConnection::receive);
    connect(m_socket.get(), &QWebSocket::disconnected, this, &HubConnection::finish);

    m_keepAliveTimer.setInterval(m_timing.keepAlive);
    connect(&m_keepAliveTimer, &QTimer::timeout, this, [this] { sendRecord(hubproto::ping()); });
    m_timeoutTimer.setSingleShot(true);
    connect(&m_timeoutTimer, &QTimer::timeout, this, &HubConnection::onTimeout);
    // The handshake has the same allowance as any later message.
    m_timeoutTimer.start(m_timing.clientTimeout);

    if (m_socket->state() != QAbstractSocket::ConnectedState)
        QMetaObject::invokeMethod(this, &HubConnection::finish, Qt::QueuedConnection);
}

HubConnection::~HubConnection()
{
    // The socket must not call back into a half-destroyed connection or a host that is going away.
    m_host = nullptr;
    m_socket->disconnect(this);
    m_socket->abort();
}

void HubConnection::sendRecord(const QByteArray& record)
{
    if (m_state != State::Open)
        return;
    m_socket->sendTextMessage(QString::fromUtf8(record));
}

void HubConnection::closeWithError(const QString& error, bool allowReconnect)
{
    if (m_state == State::Open)
        m_socket->sendTextMessage(QString::fromUtf8(hubproto::close(error, allowReconnect)));
    closeSocket();
}

void HubConnection::abort()
{
    if (m_state == State::Closed)
        return;
    m_state = State::Closing;
    m_socket->abort();
    finish();
}

void HubConnection::receive(const QByteArray& bytes)
{
    if (m_state == State::Closing || m_state == State::Closed)
        return;
    m_timeoutTimer.start(m_timing.clientTimeout);
    const QList<QByteArray> records = m_buffer.append(bytes);
    if (m_buffer.overflowed()) {
        const QString error = QStringLiteral("Connection closed with an error. A message exceeded "
                                             "the limit of %1 bytes.")
                                  .arg(hubproto::kMaxRecordBytes);
        if (m_state == State::Handshaking)
            m_socket->sendTextMessage(QString::fromUtf8(hubproto::handshakeResponse(error)));
        closeWithError(error, false);
        return;
    }
    for (const QByteArray& record : records) {
        // A record may have closed the connection (or the host may have dropped it).
        if (m_state == State::Handshaking)
            handleHandshake(record);
        else if (m_state == State::Open)
            handleMessage(record);
        else
            return;
    }
}

void HubConnection::handleHandshake(const QByteArray& record)
{
    const hubproto::HandshakeResult handshake = hubproto::parseHandshake(record);
    if (!handshake.ok()) {
        qCInfo(lcHubTransport).noquote()
            << "[hub] handshake refused for" << m_id << "-" << handshake.error;
        m_socket->sendTextMessage(QString::fromUtf8(hubproto::handshakeResponse(handshake.error)));
        closeSocket();
        return;
    }
    m_state = State::Open;
    m_wasOpened = true;
    m_socket->sendTextMessage(QString::fromUtf8(hubproto::handshakeResponse()));
    m_keepAliveTimer.start();
    m_host->connectionOpened(*this);
}

void HubConnection::handleMessage(const QByteArray& record)
{
    const hubproto::ParseResult parsed = hubproto::parseMessage(record);
    if (!parsed.message) {
        qCInfo(lcHubTransport).noquote()
            << "[hub] closing" << m_id << "after an invalid message -" << parsed.error;
        closeWithError(QStringLiteral("Connection closed with an error. %1").arg(parsed.error),
                       false);
        return;
    }
    const hubproto::Message& message = *parsed.message;
    using hubproto::MessageType;
    switch (message.type) {
    case MessageType::Invocation:
        invoke(message);
        return;
    case MessageType::StreamInvocation:
        sendRecord(hubproto::completion(
            *message.invocationId,
            HubCallResult::failure(QStringLiteral("Streaming methods are not supported."))));
        return;
    case MessageType::StreamItem:
    case MessageType::CancelInvocation:
    case MessageType::Completion:
        // The hub opens no streams and asks clients for no results: nothing can match these.
        qCDebug(lcHubTransport).noquote()
            << "[hub] ignoring message of type" << static_cast<int>(message.type) << "from" << m_id;
        return;
    case MessageType::Ping:
        return;
    case MessageType::Close:
        m_state = State::Closing;
        closeSocket();
        return;
    }
}

void HubConnection::invoke(const hubproto::Message& message)
{
    HubCallResult result;
    if (message.hasStreamIds) {
        result = HubCallResult::failure(QStringLiteral("Client streams are not supported."));
    } else {
        try {
            result = m_host->connectionInvoked(*this, message.target, message.arguments);
        } catch (const std::exception& e) {
            // The service stays up whatever one method does.
            qCWarning(lcHubTransport).noquote()
                << "[hub] method" << message.target << "threw:" << QString::fromUtf8(e.what());
            result = HubCallResult::failure(
                QStringLiteral("An unexpected error occurred invoking '%1' on the server.")
                    .arg(message.target));
        }
    }
    // The method may have closed this connection; sendRecord then sends nothing.
    if (message.invocationId)
        sendRecord(hubproto::completion(*message.invocationId, result));
}

void HubConnection::closeSocket()
{
    if (m_state == State::Closed)
        return;
    m_state = State::Closing;
    m_keepAliveTimer.stop();
    m_timeoutTimer.start(std::min(m_timing.clientTimeout, kCloseGrace));
    m_socket->close(QWebSocketProtocol::CloseCodeNormal);
}

void HubConnection::onTimeout()
{
    if (m_state == State::Closing) {
        abort();
        return;
    }
    qCInfo(lcHubTransport).noquote() << "[hub] client time-out on" << m_id;
    closeWithError(QStringLiteral("Server timeout elapsed without receiving a message from the "
                                  "client."),
                   true);
}

void HubConnection::finish()
{
    if (m_state == State::Closed)
        return;
    m_state = State::Closed;
    m_keepAliveTimer.stop();
    m_timeoutTimer.stop();
    if (m_host)
        m_host->connectionFinished(*this);
}

} // namespace ls
