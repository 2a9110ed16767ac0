/*
 * Starts the local service as a child process. Every port is requested as 0, and the ports the
 * service really took are read from its merged output, together with the demo account and the
 * https port when asked for. Accessors build loopback URLs from those captured ports. `control`
 * and `service` send one synchronous HTTP request each through `call`, which waits on its own
 * event loop. The destructor stops the process. If the announcing lines never appear, `m_port`
 * stays 0 and `isRunning()` reports false.
 */
#include "LocalServiceProcess.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTimer>

namespace parlino::test {

LocalServiceProcess::LocalServiceProcess()
    : LocalServiceProcess(Options{})
{}

LocalServiceProcess::LocalServiceProcess(Options options)
    : m_process(std::make_unique<QProcess>())
{
    // Merging stderr into stdout lets the patterns below see every line the service prints, and
    // puts it all in the startup log.
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->setProcessEnvironment(options.environment);
    // An installed tool points at its own service binary; the build tree's is the default.
    QString program = qEnvironmentVariable("PARLINO_LOCALSERVICE");
    if (program.isEmpty())
        program = QStringLiteral(PARLINO_LOCALSERVICE_PATH);
    // Port 0 lets the service choose a free port, so parallel tests never clash. The real numbers
    // come only from the output parsed below.
    QStringList arguments{
        "--port", "0",          "--control-port",   "0",
        "--seed", options.seed, "--token-lifetime", QString::number(options.tokenLifetimeSeconds)};
    if (options.tls)
        arguments << "--tls-port"
                  << "0";
    if (options.tls && options.mediaTls)
        arguments << "--media-tls";
    m_process->start(program, arguments + options.extraArguments);
    static const QRegularExpression listening("listening on http://127\\.0\\.0\\.1:(\\d+)");
    static const QRegularExpression control("control interface on http://127\\.0\\.0\\.1:(\\d+)");
    static const QRegularExpression demo("demo account: (\\S+) / (\\S+)");
    static const QRegularExpression tls("https on https://127\\.0\\.0\\.1:(\\d+)");
    QDeadlineTimer deadline(options.startTimeoutMs);
    // Each pass waits at most 100 ms for output and then matches against the whole accumulated
    // log, so a line split across two reads still matches. The loop ends when the deadline passes,
    // when the process exits, or when every required line has been seen.
    while (!deadline.hasExpired() && m_process->state() != QProcess::NotRunning) {
        m_process->waitForReadyRead(100);
        m_log += QString::fromUtf8(m_process->readAll());
        const auto l = listening.match(m_log), c = control.match(m_log), d = demo.match(m_log);
        const auto t = tls.match(m_log);
        // The demo-account line is required only when the seed is "demo". The https line is
        // required only with tls.
        const bool demoDone = options.seed != QLatin1String("demo") || d.hasMatch();
        if (l.hasMatch() && c.hasMatch() && demoDone && (!options.tls || t.hasMatch())) {
            // Without tls, `t` has no match, its capture is empty and `toUInt()` gives 0, so
            // `m_tlsPort` stays 0. The demo fields stay empty in the same way for other seeds.
            m_tlsPort = quint16(t.captured(1).toUInt());
            m_port = quint16(l.captured(1).toUInt());
            m_controlPort = quint16(c.captured(1).toUInt());
            m_demoIdentifier = d.captured(1);
            m_demoPassword = d.captured(2);
            break;
        }
    }
}

LocalServiceProcess::~LocalServiceProcess()
{
    // Polite termination first, with up to 3 s to exit, then a kill and another 3 s wait.
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(3000)) {
            m_process->kill();
            m_process->waitForFinished(3000);
        }
    }
}

QString LocalServiceProcess::origin() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

qint64 LocalServiceProcess::processId() const
{
    return m_process->processId();
}

QString LocalServiceProcess::tlsOrigin() const
{
    return QStringLiteral("https://127.0.0.1:%1").arg(m_tlsPort);
}

QUrl LocalServiceProcess::url(const QString& path) const
{
    return QUrl(origin() + path);
}

QUrl LocalServiceProcess::controlUrl(const QString& path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_controlPort).arg(path));
}

int LocalServiceProcess::refusal()
{
    // Waits up to 10 s for the refused process to exit, then appends its remaining output to the
    // log before reading the exit code.
    m_process->waitForFinished(10000);
    m_log += QString::fromUtf8(m_process->readAll());
    return m_process->exitCode();
}

ControlAnswer LocalServiceProcess::control(const QByteArray& method, const QString& path,
                                           const QJsonValue& body)
{
    return call(m_controlPort, method, path, body, {});
}

ControlAnswer LocalServiceProcess::service(const QByteArray& method, const QString& path,
                                           const QJsonValue& body, const QString& bearer)
{
    return call(m_port, method, path, body, bearer);
}

ControlAnswer LocalServiceProcess::call(quint16 port, const QByteArray& method, const QString& path,
                                        const QJsonValue& body, const QString& bearer)
{
    QNetworkAccessManager network;
    // `control` and `service` differ only in the port and the bearer token. The Authorization
    // header is added only for a non-empty token.
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    if (!bearer.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + bearer.toUtf8());
    QByteArray payload;
    // Bodies that are neither an object nor an array are sent empty, which covers the `Undefined`
    // default.
    if (body.isObject())
        payload = QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact);
    else if (body.isArray())
        payload = QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact);
    std::unique_ptr<QNetworkReply> reply(network.sendCustomRequest(request, method, payload));
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // After 10 s the loop quits even if the reply is unfinished. The status attribute is then
    // invalid and `toInt()` leaves the status at 0.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    ControlAnswer answer;
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray raw = reply->readAll();
    const QJsonDocument doc = QJsonDocument::fromJson(raw);
    // A body that is not a JSON object or array comes back as a string. For example, an empty 204
    // body becomes an empty string.
    answer.json = doc.isObject()  ? QJsonValue(doc.object())
                  : doc.isArray() ? QJsonValue(doc.array())
                                  : QJsonValue(QString::fromUtf8(raw));
    return answer;
}

} // namespace parlino::test
