/*
 * Makes one process per user the running instance through a named local socket. claim first tries
 * to connect and send its arguments as a single-line compact JSON array. When nobody answers, it
 * removes any stale socket and starts listening. The listening side reads one line per client,
 * keeps the array's string elements and emits argumentsReceived. release and reclaim close and
 * reopen the listener around a hand-off to another process.
 */
#include "host/SingleInstance.h"

#include "BuildConfig.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcInstance, "parlino.instance")

namespace parlino::host {

namespace {
constexpr int kConnectTimeoutMs = 1000;
constexpr qint64 kMaxMessageBytes = 64 * 1024;
} // namespace

SingleInstance::SingleInstance(QString serverName, QObject* parent)
    : QObject(parent)
    , m_serverName(std::move(serverName))
{
    // UserAccessOption limits socket access to the owning user.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        // Drains every pending connection: each socket deletes itself on disconnect, and each
        // readyRead is handled separately.
        while (QLocalSocket* socket = m_server.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readClient(socket); });
        }
    });
}

QString SingleInstance::defaultServerName()
{
    // The runtime folder is private to the user; fall back to a per-uid name elsewhere.
    const QString runtime = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")
                                ? QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)
                                : QString();
    // The uid in the name keeps users apart when no runtime folder is set.
    const QString name =
        QStringLiteral("%1-%2.sock").arg(QString::fromLatin1(build::kAppId)).arg(::getuid());
    return runtime.isEmpty() ? name : QDir(runtime).filePath(name);
}

bool SingleInstance::claim(const QStringList& arguments)
{
    if (handOver(arguments))
        return false;
    // Nobody answered: a socket left by a crashed instance is stale.
    QLocalServer::removeServer(m_serverName);
    // A failed listen is only logged; the process still counts as the running instance.
    if (!m_server.listen(m_serverName)) {
        qCWarning(lcInstance) << "[app] single-instance socket unavailable:"
                              << m_server.errorString();
    }
    return true;
}

void SingleInstance::release()
{
    m_server.close();
}

void SingleInstance::reclaim()
{
    // When already listening there is nothing to do; otherwise any leftover socket is removed
    // before listening again.
    if (m_server.isListening())
        return;
    QLocalServer::removeServer(m_serverName);
    if (!m_server.listen(m_serverName))
        qCWarning(lcInstance) << "[app] single-instance socket unavailable:"
                              << m_server.errorString();
}

bool SingleInstance::handOver(const QStringList& arguments)
{
    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    // No connection within one second means no instance is running.
    if (!socket.waitForConnected(kConnectTimeoutMs))
        return false;
    // The trailing newline lets the receiver find the end of the message with canReadLine.
    const QByteArray message =
        QJsonDocument(QJsonArray::fromStringList(arguments)).toJson(QJsonDocument::Compact) + '\n';
    socket.write(message);
    // The write is waited on before disconnecting so that the message leaves the socket.
    socket.waitForBytesWritten(kConnectTimeoutMs);
    socket.disconnectFromServer();
    return true;
}

void SingleInstance::readClient(QLocalSocket* socket)
{
    // A client that has buffered more than 64 KiB is cut off.
    if (socket->bytesAvailable() > kMaxMessageBytes) {
        socket->abort();
        return;
    }
    // A partial message waits for further readyRead calls.
    if (!socket->canReadLine())
        return;
    const QJsonDocument doc = QJsonDocument::fromJson(socket->readLine());
    // Only the first line is used, and the connection is closed right after.
    socket->disconnectFromServer();
    if (!doc.isArray())
        return;
    QStringList arguments;
    // Non-string elements are dropped, so ["--hidden", 3] yields ["--hidden"].
    for (const QJsonValue& value : doc.array()) {
        if (value.isString())
            arguments << value.toString();
    }
    emit argumentsReceived(arguments);
}

} // namespace parlino::host
