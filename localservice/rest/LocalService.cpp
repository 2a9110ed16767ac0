#include "rest/LocalService.h"

#include "core/SelfSigned.h"
#include "rest/DemoSeed.h"
#include "rest/Modules.h"

#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QPointer>
#include <QSaveFile>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

Q_LOGGING_CATEGORY(lcService, "parlino.localservice")

namespace ls {

namespace {
constexpr int kMaxRecorded = 2000;
constexpr qsizetype kMaxRecordedBody = 16 * 1024;

QString methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return "GET";
    case QHttpServerRequest::Method::Put:
        return "PUT";
    case QHttpServerRequest::Method::Delete:
        return "DELETE";
    case QHttpServerRequest::Method::Post:
        return "POST";
    case QHttpServerRequest::Method::Patch:
        return "PATCH";
    case QHttpServerRequest::Method::Head:
        return "HEAD";
    case QHttpServerRequest::Method::Options:
        return "OPTIONS";
    default:
        return "OTHER";
    }
}

// Recorded bodies never keep secrets.
QJsonValue redacted(const QJsonValue& value)
{
    static const QStringList secrets{"password", "token", "refreshToken", "accessToken", "code"};
    if (value.isObject()) {
        QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (secrets.contains(it.key()))
                it.value() = "[redacted]";
            else
                it.value() = redacted(it.value());
        }
        return object;
    }
    if (value.isArray()) {
        QJsonArray array;
        for (const QJsonValue& item : value.toArray())
            array.append(redacted(item));
        return array;
    }
    return value;
}

// Media clients probe paths the service does not serve with their room token in the query.
QUrlQuery redactedQuery(QUrlQuery query)
{
    static const QStringList secrets{"access_token", "token"};
    for (const QString& name : secrets) {
        if (query.hasQueryItem(name)) {
            query.removeAllQueryItems(name);
            query.addQueryItem(name, "[redacted]");
        }
    }
    return query;
}

// Each name and value decoded on its own, so a value holding "&" or "=" reads as sent.
QJsonArray queryItems(const QUrlQuery& query)
{
    QJsonArray items;
    for (const auto& [name, value] : query.queryItems(QUrl::FullyDecoded))
        items.append(QJsonArray{name, value});
    return items;
}

} // namespace

void writeHttpReply(QHttpServerResponder& responder, const Reply& reply)
{
    responder.writeStatusLine(QHttpServerResponder::StatusCode(reply.status));
    if (!reply.contentType.isEmpty())
        responder.writeHeader("Content-Type", reply.contentType);
    for (const auto& [name, value] : reply.headers)
        responder.writeHeader(name, value);
    responder.writeHeader("Content-Length", QByteArray::number(reply.body.size()));
    responder.writeBody(reply.body);
}

LocalService::LocalService(ServiceOptions options, QObject* parent)
    : QObject(parent)
    , m_core(std::move(options))
    , m_updates(m_core)
{
    registerAuthRoutes(m_api, m_core);
    registerLegalRoutes(m_api, m_core);
    registerServerRoutes(m_api, m_core);
    registerChannelRoutes(m_api, m_core);
    registerMemberRoutes(m_api, m_core);
    registerRoleRoutes(m_api, m_core);
    registerInviteRoutes(m_api, m_core);
    registerUserRoutes(m_api, m_core);
    registerFriendRoutes(m_api, m_core);
    registerConversationRoutes(m_api, m_core);
    registerMessageRoutes(m_api, m_core);
    registerReactionRoutes(m_api, m_core);
    registerNotificationRoutes(m_api, m_core);
    registerLinkPreviewRoutes(m_api, m_core);
    registerVoiceRoutes(m_api, m_core);
    registerCommandRoutes(m_api, m_core);
    registerStorageRoutes(m_raw, m_core);
    m_updates.registerRoutes(m_raw);

    for (QHttpServer* server : {&m_http, &m_https})
        server->setMissingHandler(
            [this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
                handle(request, std::move(responder));
            });
    if (!m_core.options().stateFile.isEmpty()) {
        m_core.setChangeHook([this] {
            if (m_saveQueued)
                return;
            m_saveQueued = true;
            QTimer::singleShot(0, this, [this] {
                m_saveQueued = false;
                saveState();
            });
        });
    }
}

LocalService::~LocalService() = default;

bool LocalService::listen(quint16 port)
{
    m_port = m_http.listen(QHostAddress::LocalHost, port);
    if (m_port == 0)
        return false;
    m_core.setPort(m_port);
    return true;
}

bool LocalService::listenTls(quint16 port, QString* error)
{
    const auto identity = makeSelfSignedIdentity(error);
    if (!identity)
        return false;
    const QSslKey key(identity->keyPem, QSsl::Ec, QSsl::Pem, QSsl::PrivateKey);
    const QSslCertificate certificate(identity->certificatePem, QSsl::Pem);
    if (key.isNull() || certificate.isNull()) {
        *error = QStringLiteral("the TLS library refused the generated certificate");
        return false;
    }
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(certificate);
    configuration.setPrivateKey(key);
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    auto* server = new QSslServer(&m_https);
    server->setSslConfiguration(configuration);
    if (!server->listen(QHostAddress::LocalHost, port)) {
        *error = server->errorString();
        delete server;
        return false;
    }
    m_tlsPort = server->serverPort();
    m_https.bind(server);
    return true;
}

bool LocalService::seed(const QString& name, QString* error)
{
    if (name == "empty") {
        m_core.store.clear();
        m_demo = {};
    } else if (name == "demo") {
        m_core.store.clear();
        m_demo = seedDemo(m_core);
    } else {
        if (error)
            *error = QStringLiteral("unknown seed '%1'").arg(name);
        return false;
    }
    m_core.changed();
    return true;
}

bool LocalService::seedFixture(const QJsonObject& fixture, QString* error)
{
    if (!m_core.store.fromJson(fixture, error))
        return false;
    m_demo = {};
    m_core.changed();
    return true;
}

bool LocalService::loadState(QString* error)
{
    const QString path = m_core.options().stateFile;
    QFile file(path);
    if (path.isEmpty() || !file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (!document.isObject()) {
        if (error)
            *error = parseError.errorString();
        return false;
    }
    return m_core.store.fromJson(document.object(), error);
}

void LocalService::saveState()
{
    const QString path = m_core.options().stateFile;
    if (path.isEmpty())
        return;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(lcService) << "[localservice] state file cannot be written:"
                             << file.errorString();
        return;
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(QJsonDocument(m_core.store.toJson()).toJson(QJsonDocument::Compact));
    if (!file.commit())
        qCWarning(lcService) << "[localservice] state file cannot be written:"
                             << file.errorString();
}

void LocalService::record(const Request& request)
{
    if (!m_recording)
        return;
    const QUrlQuery query = redactedQuery(request.query);
    QJsonObject entry{{"method", request.method},
                      {"path", request.path},
                      {"query", query.toString(QUrl::FullyDecoded)},
                      {"queryItems", queryItems(query)},
                      {"at", m_core.clock.nowIso()}};
    const QJsonDocument document = QJsonDocument::fromJson(request.rawBody);
    if (!document.isNull())
        entry.insert("body", redacted(document.isObject() ? QJsonValue(document.object())
                                                          : QJsonValue(document.array())));
    else if (!request.rawBody.isEmpty())
        entry.insert("bodySize", double(request.rawBody.size()));
    if (request.rawBody.size() > kMaxRecordedBody)
        entry.remove("body");
    m_recorded.append(entry);
    while (m_recorded.size() > kMaxRecorded)
        m_recorded.removeFirst();
}

Reply LocalService::answer(const QString& path, Request& request)
{
    if (path == "/api" || path.startsWith("/api/")) {
        request.path = path.mid(4);
        Reply reply = m_api.dispatch(m_core, request);
        if (request.method != "GET" && reply.status < 400)
            m_core.changed();
        return reply;
    }
    request.path = path;
    Reply reply = m_raw.dispatch(m_core, request);
    if (request.method != "GET" && reply.status < 400)
        m_core.changed();
    return reply;
}

void LocalService::respond(QHttpServerResponder&& responder, const Reply& reply,
                           const BodyFaults& faults)
{
    const bool faulty = faults.any();
    if (!reply.stream && !faulty) {
        writeHttpReply(responder, reply);
        return;
    }
    if (reply.stream) {
        BodyStream::start(std::move(responder), reply, reply.streamSize, reply.stream, faults);
        return;
    }
    BodyStream::start(
        std::move(responder), reply, reply.body.size(),
        [body = reply.body](qint64 offset, qint64 length) { return body.mid(offset, length); },
        faults);
}

void LocalService::handle(const QHttpServerRequest& httpRequest, QHttpServerResponder&& responder)
{
    Request request;
    request.method = methodName(httpRequest.method());
    request.query = httpRequest.query();
    request.headers = httpRequest.headers();
    request.rawBody = httpRequest.body();
    const QString path = httpRequest.url().path();
    request.path = path;
    record(request);

    const Injection* injection = nullptr;
    for (auto it = m_injections.begin(); it != m_injections.end(); ++it) {
        const bool pathMatches =
            it->path.endsWith('*') ? path.startsWith(it->path.chopped(1)) : path == it->path;
        if (pathMatches && (it->method.isEmpty() || it->method == request.method)) {
            if (it->remaining > 0)
                --it->remaining;
            injection = &*it;
            break;
        }
    }
    std::optional<Reply> injected;
    int delayMs = 0;
    BodyFaults faults;
    if (injection) {
        delayMs = injection->delayMs;
        faults = injection->faults;
        if (injection->status > 0) {
            const bool bodyless =
                !injection->body.isArray() && injection->body.toObject().isEmpty();
            injected = bodyless
                           ? Reply::error(injection->status, "test.injected", "Injected failure.")
                           : Reply::json(injection->body, injection->status);
            if (!injection->location.isEmpty())
                injected->headers.append({"Location", injection->location.toUtf8()});
        }
        std::erase_if(m_injections, [](const Injection& i) { return i.remaining == 0; });
    }

    if (delayMs <= 0) {
        respond(std::move(responder), injected ? *injected : answer(path, request), faults);
        return;
    }
    // The connection may close during the delay; the answer is then dropped.
    QPointer<QTcpSocket> socket(responder.socket());
    auto held = std::make_shared<QHttpServerResponder>(std::move(responder));
    auto pending = std::make_shared<Request>(std::move(request));
    QTimer::singleShot(delayMs, this, [this, socket, held, pending, injected, path, faults] {
        const Reply reply = injected ? *injected : answer(path, *pending);
        if (socket && socket->state() == QAbstractSocket::ConnectedState)
            respond(std::move(*held), reply, faults);
    });
}

} // namespace ls
