#include "service/Session.h"

#include "service/Endpoints.h"
#include "service/TokenExpiry.h"

#include <QCoreApplication>
#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroSignal>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

Q_LOGGING_CATEGORY(lcSession, "parlino.session")

namespace parlino::service {

namespace {
constexpr int kRefreshTimeoutMs = 45000;
}

std::optional<SessionRecord> SessionRecord::fromJson(const QJsonValue& value)
{
    const QJsonObject object = value.toObject();
    SessionRecord record{object.value(QStringLiteral("accessToken")).toString(),
                         object.value(QStringLiteral("refreshToken")).toString(),
                         object.value(QStringLiteral("user")).toObject()};
    if (record.accessToken.trimmed().isEmpty() || record.refreshToken.trimmed().isEmpty())
        return std::nullopt;
    return record;
}

QJsonObject SessionRecord::toJson() const
{
    return {{QStringLiteral("accessToken"), accessToken},
            {QStringLiteral("refreshToken"), refreshToken},
            {QStringLiteral("user"), user}};
}

Session::Session(SecretStore& secrets, QNetworkAccessManager& network, QObject* parent)
    : QObject(parent)
    , clock([] { return currentEpochSeconds(); })
    , m_secrets(secrets)
    , m_network(network)
{}

const Session::Parsed* Session::parsed() const
{
    const auto bytes = m_secrets.read(QString::fromLatin1(kSecretKey));
    if (!bytes)
        return nullptr;
    if (m_parsed && m_parsed->bytes == *bytes)
        return &*m_parsed;
    const QJsonObject object = QJsonDocument::fromJson(*bytes).object();
    SessionRecord record{object.value(QStringLiteral("accessToken")).toString(),
                         object.value(QStringLiteral("refreshToken")).toString(),
                         object.value(QStringLiteral("user")).toObject()};
    const QString userText =
        QString::fromUtf8(QJsonDocument(record.user).toJson(QJsonDocument::Compact));
    m_parsed = Parsed{*bytes, std::move(record), userText};
    return &*m_parsed;
}

std::optional<SessionRecord> Session::stored() const
{
    const Parsed* current = parsed();
    return current ? std::optional<SessionRecord>(current->record) : std::nullopt;
}

Session::~Session()
{
    close();
}

void Session::close()
{
    m_replies.close();
    // Callers waiting for the refresh resume through a queued signal, which would be dropped
    // with this object; they get their answer now.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

std::optional<QString> Session::readStoredToken(const QString& which) const
{
    const auto record = stored();
    if (!record)
        return std::nullopt;
    const QString value =
        (which == QLatin1String("refreshToken") ? record->refreshToken : record->accessToken)
            .trimmed();
    return value.isEmpty() ? std::nullopt : std::optional<QString>(value);
}

std::optional<QString> Session::accessToken() const
{
    return readStoredToken(QStringLiteral("accessToken"));
}

std::optional<QString> Session::refreshToken() const
{
    return readStoredToken(QStringLiteral("refreshToken"));
}

std::optional<QJsonObject> Session::storedUser() const
{
    const Parsed* current = parsed();
    if (!current || current->record.user.isEmpty())
        return std::nullopt;
    return current->record.user;
}

std::optional<QString> Session::storedUserText() const
{
    const Parsed* current = parsed();
    if (!current || current->record.user.isEmpty())
        return std::nullopt;
    return current->userText;
}

void Session::saveSession(const SessionRecord& record)
{
    m_secrets.write(QString::fromLatin1(kSecretKey),
                    QJsonDocument(record.toJson()).toJson(QJsonDocument::Compact));
    emit sessionSaved(record.user);
}

void Session::clearSession()
{
    m_secrets.remove(QString::fromLatin1(kSecretKey));
    emit sessionCleared();
}

QCoro::Task<std::optional<SessionRecord>> Session::refreshSession(bool restartRealtimeAfter)
{
    const auto token = refreshToken();
    if (!token || m_replies.closed())
        co_return std::nullopt;
    if (restartRealtimeAfter)
        m_pendingRestart = true;
    std::shared_ptr<Flight> flight = m_flight;
    if (!flight) {
        flight = m_flight = std::make_shared<Flight>();
        m_refreshTask.emplace(runRefresh(flight, *token));
    }
    while (!flight->done)
        co_await qCoro(this, &Session::refreshSettled);
    // A copy for each caller: QCoro moves from a co_returned non-const lvalue, which would hand
    // the first caller the shared result and every later one an emptied record.
    co_return std::optional<SessionRecord>(flight->result);
}

QCoro::Task<void> Session::runRefresh(std::shared_ptr<Flight> flight, QString token)
{
    QNetworkRequest request(QUrl(Endpoints::apiBaseUrl() + QStringLiteral("/auth/refresh")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setTransferTimeout(kRefreshTimeoutMs);
    const QByteArray body =
        QJsonDocument(QJsonObject{{QStringLiteral("token"), token}}).toJson(QJsonDocument::Compact);
    ReplyHandle reply(m_network.post(request, body));
    m_replies.add(reply.get());
    co_await qCoro(reply.get()).waitForFinished();
    m_replies.remove(reply.get());

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    std::optional<SessionRecord> result;
    // A refresh cut short by close() is closed for reading whatever status it got.
    if (status >= 200 && status < 300 && reply->isOpen())
        result = SessionRecord::fromJson(QJsonDocument::fromJson(reply->readAll()).object());
    if (!result)
        qCInfo(lcSession) << "[auth] session refresh failed, status" << status;

    if (result && !m_replies.closed()) {
        saveSession(*result);
        const bool restart = std::exchange(m_pendingRestart, false);
        if (restart && restartRealtime)
            co_await restartRealtime(); // its failure does not undo the refresh
    } else {
        m_pendingRestart = false;
    }
    flight->result = result;
    flight->done = true;
    if (m_flight == flight)
        m_flight.reset();
    emit refreshSettled();
}

QCoro::Task<std::optional<QString>> Session::getValidAccessToken(TokenOptions options)
{
    const auto token = accessToken();
    if (!token)
        co_return std::nullopt;
    if (!options.forceRefresh && !isTokenExpiring(*token, options.minValiditySeconds,
                                                  clock ? clock() : currentEpochSeconds()))
        co_return token;
    const auto renewed = co_await refreshSession(options.restartRealtime);
    if (!renewed)
        co_return std::nullopt;
    co_return renewed->accessToken;
}

QCoro::Task<FetchResponse> Session::send(const FetchRequest& fetch, const QString& token)
{
    QNetworkRequest request(fetch.url);
    for (const auto& [name, value] : fetch.headers) {
        if (name.compare("authorization", Qt::CaseInsensitive) != 0)
            request.setRawHeader(name, value);
    }
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    request.setTransferTimeout(kRefreshTimeoutMs);
    if (m_replies.closed())
        co_return FetchResponse{};
    ReplyHandle reply(m_network.sendCustomRequest(request, fetch.method, fetch.body));
    m_replies.add(reply.get());
    co_await qCoro(reply.get()).waitForFinished();
    m_replies.remove(reply.get());
    if (!reply->isOpen())
        co_return FetchResponse{};
    co_return FetchResponse{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                            reply->readAll()};
}

QCoro::Task<std::optional<FetchResponse>> Session::authorizedFetch(FetchRequest request,
                                                                   FetchOptions options)
{
    const auto token = co_await getValidAccessToken({false, options.minValiditySeconds, false});
    if (!token)
        co_return std::nullopt;
    FetchResponse first = co_await send(request, *token);
    if (!options.retryUnauthorized || first.status != 401 || m_replies.closed())
        co_return first;
    const auto renewed = co_await getValidAccessToken({true, 0, options.restartRealtimeOnRefresh});
    if (!renewed)
        co_return first;
    co_return co_await send(request, *renewed);
}

void Session::forceSignOut()
{
    // Requests still out when the session ended fail later; the interface already restarted.
    if (!stored())
        return;
    if (stopRealtime)
        stopRealtime();
    clearSession();
    // Several requests can fail together; the interface restarts once.
    if (m_reloadQueued)
        return;
    m_reloadQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_reloadQueued = false;
        // A closed session belongs to an interface that is going away already.
        if (reloadInterface && !m_replies.closed())
            reloadInterface();
    });
}

} // namespace parlino::service
