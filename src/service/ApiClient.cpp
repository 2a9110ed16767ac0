/*
 * Sends REST calls to the service and turns each reply into an ApiResponse or an ApiError. Every
 * verb builds an ApiRequest and passes through send to sendOnce. sendOnce checks the path, gets a
 * token from the Session and sends through the shared QNetworkAccessManager. It tracks the reply
 * in m_replies so close() can abort it, parses the body and, after a 401, renews the token and
 * calls itself once more. Children made by background() share the session and network and differ
 * only in token rules and in never signing out. After each suspension, sendOnce checks closed()
 * again before going on.
 */
#include "service/ApiClient.h"

#include "service/Endpoints.h"
#include "service/Session.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroNetworkReply>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

Q_LOGGING_CATEGORY(lcApi, "parlino.api")

namespace parlino::service {

namespace {
// Blank or whitespace-only bodies give Undefined, as does anything that is not exactly one value.
// Example: "1,2" becomes "[1,2]", an array of two, and is refused.
QJsonValue parseBody(const QByteArray& raw)
{
    if (raw.trimmed().isEmpty())
        return QJsonValue::Undefined;
    QJsonParseError parseError{};
    // Wrapping in an array lets one parser take objects, arrays and bare values alike.
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray("[") + raw + QByteArray("]"), &parseError);
    if (parseError.error == QJsonParseError::NoError && doc.array().size() == 1)
        return doc.array().first();
    return QJsonValue::Undefined;
}

bool isPlatformWideRestriction(const ApiError& error)
{
    // Only a 403 whose message contains one of these two phrases counts, and the match is
    // case-sensitive.
    return error.status == 403 && (error.message.contains(QLatin1String("platform genelinde")) ||
                                   error.message.contains(QLatin1String("platform-wide")));
}

// A body that is not an object gives an empty object, so code, message and metadata stay empty
// while status and body are kept.
ApiError errorFrom(int status, const QJsonValue& body)
{
    ApiError error;
    error.status = status;
    error.body = body;
    const QJsonObject object = body.toObject();
    error.code = object.value(QStringLiteral("code")).toString();
    error.message = object.value(QStringLiteral("message")).toString();
    error.metadata = object.value(QStringLiteral("metadata")).toObject();
    return error;
}

// QUrl decodes "%2E" back into ".", so an id that the REST modules spelled out as dots would
// still name this or the parent segment on the wire, and the service would read another path.
bool hasDotSegment(const QUrl& url)
{
    // Example: "/api/a/../b" splits into "", "api", "a", "..", "b" and is refused, while
    // "/api/a..b" passes.
    const QStringList segments = url.path().split(QLatin1Char('/'));
    return std::any_of(segments.begin(), segments.end(), [](const QString& segment) {
        return segment == QLatin1String(".") || segment == QLatin1String("..");
    });
}
} // namespace

// The public constructor makes a foreground client, one with no minimum validity set.
ApiClient::ApiClient(Session& session, QNetworkAccessManager& network, QObject* parent)
    : ApiClient(session, network, std::nullopt, parent)
{}

ApiClient::ApiClient(Session& session, QNetworkAccessManager& network,
                     std::optional<double> backgroundMinValidity, QObject* parent)
    : QObject(parent)
    , m_session(session)
    , m_network(network)
    , m_backgroundMinValidity(backgroundMinValidity)
{}

ApiClient::~ApiClient()
{
    close();
}

void ApiClient::close()
{
    // Closing the tracker also marks this client closed, so any later send fails at once.
    m_replies.close();
    for (ApiClient* client : std::as_const(m_background))
        client->close();
}

// Children are cached by their exact validity value, so two calls to background(60) return the
// same client, which this one owns through QObject parenting.
ApiClient& ApiClient::background(double minValiditySeconds)
{
    for (ApiClient* client : std::as_const(m_background)) {
        if (client->m_backgroundMinValidity == minValiditySeconds)
            return *client;
    }
    auto* client = new ApiClient(m_session, m_network, minValiditySeconds, this);
    // A child made after close() starts closed, so it cannot send what its parent no longer may.
    if (m_replies.closed())
        client->close();
    m_background.append(client);
    return *client;
}

// GCC 12 destroys a temporary argument of a coroutine call inside co_await twice (a use after
// free of the request's strings), so every call below passes named values only.
QCoro::Task<Result<ApiResponse>> ApiClient::send(ApiRequest request)
{
    // An empty boundary and an empty multipart body select the JSON path in sendOnce.
    QByteArray noBoundary;
    QByteArray noMultipart;
    co_return co_await sendOnce(std::move(request), std::move(noBoundary), std::move(noMultipart));
}

QCoro::Task<Result<ApiResponse>> ApiClient::sendOnce(ApiRequest request, QByteArray boundary,
                                                     QByteArray multipart)
{
    // This check comes first, so a closed client never asks the session for a token.
    if (m_replies.closed())
        co_return ApiError::network(QStringLiteral("the interface was closed"));
    QUrl url(Endpoints::apiBaseUrl() + request.path);
    if (!request.query.isEmpty())
        url.setQuery(request.query);
    // The check runs on the URL as QUrl decoded it, after the query has been set.
    if (hasDotSegment(url))
        co_return ApiError::client(QStringLiteral("a path segment made of dots cannot be sent"));
    const bool background = m_backgroundMinValidity.has_value();
    // Request rule: a token with at least 45 s left, or none at all. A background call needs a
    // token and sends nothing without one.
    const auto token = co_await m_session.getValidAccessToken(
        {false, background ? *m_backgroundMinValidity : kMinValiditySeconds, false});
    // The token wait can suspend while close() runs, hence this second check.
    if (m_replies.closed())
        co_return ApiError::network(QStringLiteral("the interface was closed"));
    if (background && !token)
        co_return ApiError::client(QStringLiteral("no session to send a background call with"));
    // Without any session (sign-in, registration) a 401 is the answer itself, not an expiry.
    const bool hadSession = token || m_session.accessToken();

    QNetworkRequest networkRequest(url);
    // The transfer timeout aborts the reply when no bytes move for 45 s.
    networkRequest.setTransferTimeout(kRequestTimeoutMs);
    networkRequest.setRawHeader("Accept", "application/json");
    QByteArray payload;
    // A non-empty boundary means postFile built the body; otherwise the request body goes out as
    // JSON.
    if (!boundary.isEmpty()) {
        networkRequest.setHeader(QNetworkRequest::ContentTypeHeader,
                                 QByteArray("multipart/form-data; boundary=") + boundary);
        payload = multipart;
    } else {
        networkRequest.setHeader(QNetworkRequest::ContentTypeHeader,
                                 QByteArrayLiteral("application/json"));
        // An undefined body sends no payload. A bare value is written inside an array and the
        // brackets are cut off: the string x gives ["x"], then "x".
        if (!request.body.isUndefined())
            payload = request.body.isObject()
                          ? QJsonDocument(request.body.toObject()).toJson(QJsonDocument::Compact)
                      : request.body.isArray()
                          ? QJsonDocument(request.body.toArray()).toJson(QJsonDocument::Compact)
                          : QJsonDocument(QJsonArray{request.body})
                                .toJson(QJsonDocument::Compact)
                                .mid(1)
                                .chopped(1);
    }
    if (token)
        networkRequest.setRawHeader("Authorization", "Bearer " + token->toUtf8());

    // ReplyHandle calls deleteLater on the reply on every path out of this coroutine.
    ReplyHandle reply(m_network.sendCustomRequest(networkRequest, request.method, payload));
    m_replies.add(reply.get());
    // The reply is tracked only while it is awaited, so close() aborts only replies that are still
    // pending.
    co_await qCoro(reply.get()).waitForFinished();
    m_replies.remove(reply.get());

    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A reply cut short after its headers keeps its status but has no readable body.
    if (!statusAttribute.isValid() || reply->error() == QNetworkReply::OperationCanceledError) {
        qCInfo(lcApi).noquote() << "[api]" << request.method << request.path
                                << "got no response:" << reply->errorString();
        co_return ApiError::network(reply->errorString());
    }
    const int status = statusAttribute.toInt();
    // Error statuses have their bodies read as well, so errorFrom can take code and metadata from
    // them.
    const QByteArray raw = reply->readAll();
    QJsonValue body = QJsonValue::Undefined;
    // Answers of 512 KiB or more are parsed on a worker thread. The QPointer shows whether this
    // client was destroyed during that wait.
    if (raw.size() >= kOffThreadAnswerBytes) {
        QPointer<ApiClient> self(this);
        body = co_await QtConcurrent::run(&parseBody, raw);
        if (!self || m_replies.closed())
            co_return ApiError::network(QStringLiteral("the interface was closed"));
    } else {
        body = parseBody(raw);
    }
    // Any 2xx status succeeds, including one with an empty body, which yields Undefined; bodyBytes
    // is the raw size.
    if (status >= 200 && status < 300)
        co_return ApiResponse{status, body, raw.size()};

    ApiError error = errorFrom(status, body);
    // A retry happens at most once per request, only when a session existed, and never for a path
    // containing /auth/refresh.
    if (status == 401 && hadSession && !request.retried &&
        !request.path.contains(QLatin1String("/auth/refresh"))) {
        request.retried = true;
        if (background) {
            // A forced renewal; without one the 401 is the answer, and the session stays.
            const auto renewed = co_await m_session.getValidAccessToken({true, 0, true});
            if (m_replies.closed())
                co_return ApiError::network(QStringLiteral("the interface was closed"));
            if (!renewed)
                co_return error;
            // The resend passes the same boundary and multipart body, so an upload is resent
            // whole. Because retried is now set, a second 401 comes back as a plain error.
            co_return co_await sendOnce(std::move(request), boundary, multipart);
        }
        const auto renewed = co_await m_session.refreshSession(true);
        // A refresh cut short by closing says nothing about the session; it stays stored.
        if (m_replies.closed())
            co_return ApiError::network(QStringLiteral("the interface was closed"));
        if (renewed)
            co_return co_await sendOnce(std::move(request), boundary, multipart);
        // When a foreground refresh fails, the session ends and the error is marked so that
        // callers show nothing.
        m_session.forceSignOut();
        error.signedOut = true;
        co_return error;
    }
    // Background clients never sign out, not even on this 403.
    if (!background && isPlatformWideRestriction(error)) {
        m_session.forceSignOut();
        error.signedOut = true;
    }
    co_return error;
}

QCoro::Task<Result<ApiResponse>> ApiClient::get(QString path, QUrlQuery query)
{
    // GET and DELETE carry a query and no body; POST, PUT and PATCH carry a body and no query.
    ApiRequest request{"GET", std::move(path), std::move(query), QJsonValue::Undefined};
    co_return co_await send(std::move(request));
}

QCoro::Task<Result<ApiResponse>> ApiClient::post(QString path, QJsonValue body)
{
    ApiRequest request{"POST", std::move(path), {}, std::move(body)};
    co_return co_await send(std::move(request));
}

QCoro::Task<Result<ApiResponse>> ApiClient::put(QString path, QJsonValue body)
{
    ApiRequest request{"PUT", std::move(path), {}, std::move(body)};
    co_return co_await send(std::move(request));
}

QCoro::Task<Result<ApiResponse>> ApiClient::patch(QString path, QJsonValue body)
{
    ApiRequest request{"PATCH", std::move(path), {}, std::move(body)};
    co_return co_await send(std::move(request));
}

QCoro::Task<Result<ApiResponse>> ApiClient::del(QString path, QUrlQuery query)
{
    ApiRequest request{"DELETE", std::move(path), std::move(query), QJsonValue::Undefined};
    co_return co_await send(std::move(request));
}

QCoro::Task<Result<ApiResponse>> ApiClient::postFile(QString path, QString fieldName,
                                                     QString fileName, QByteArray bytes,
                                                     QByteArray mimeType)
{
    // The boundary comes from the current time in milliseconds, so uploads made in different
    // milliseconds get different boundaries.
    const QByteArray boundary =
        "parlino-" + QByteArray::number(QDateTime::currentMSecsSinceEpoch());
    QString safeName = fileName;
    // Quotes and line breaks are removed, so a file name can neither close the quoted filename nor
    // start a new header line.
    safeName.remove(u'"').remove(u'\r').remove(u'\n');
    QByteArray body;
    body += "--" + boundary + "\r\n";
    body += "Content-Disposition: form-data; name=\"" + fieldName.toUtf8() + "\"; filename=\"" +
            safeName.toUtf8() + "\"\r\n";
    // An empty MIME type falls back to application/octet-stream.
    body += "Content-Type: " +
            (mimeType.isEmpty() ? QByteArray("application/octet-stream") : mimeType) + "\r\n\r\n";
    body += bytes;
    body += "\r\n--" + boundary + "--\r\n";
    ApiRequest request{"POST", std::move(path), {}, QJsonValue::Undefined};
    // Calling sendOnce directly with a non-empty boundary makes it send this body with a multipart
    // Content-Type instead of JSON.
    co_return co_await sendOnce(std::move(request), boundary, std::move(body));
}

} // namespace parlino::service
