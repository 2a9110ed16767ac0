/*
 * Serves the chat hub over the port's HTTP server: a POST to the negotiate route issues a
 * short-lived connection token, and a WebSocket upgrade on the hub path then redeems it or
 * connects without one. The Private object keeps the token table, every accepted HubConnection by
 * id, and two mirrored group maps. As each connection's Host it turns open, invoke and finish
 * events into HubBackend calls. The public send methods encode one invocation record and hand it
 * to every open connection they select.
 */
#include "hub/HubServer.h"

#include "hub/HubConnection.h"
#include "hub/HubProtocol.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QHttpServerResponse>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QPointer>
#include <QRandomGenerator>
#include <QSet>
#include <QUrlQuery>
#include <QUuid>
#include <QWebSocket>
#include <array>

// Per-connection lines are debug output; refusals and faults show by default.
Q_LOGGING_CATEGORY(lcHubTransport, "parlino.localservice.hub", QtInfoMsg)

namespace ls {

namespace {

const QString kHubPath = QStringLiteral("/hubs/chat");
// How long a refused socket gets to finish the close handshake before it is aborted.
constexpr std::chrono::milliseconds kRejectGrace{2000};

// Builds a 32-byte value from the system generator, which base64url without padding turns into 43
// characters.
QString randomToken()
{
    std::array<quint32, 8> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    const QByteArray bytes(reinterpret_cast<const char*>(words.data()),
                           static_cast<qsizetype>(sizeof(words)));
    // URL-safe: clients put it into the query unescaped.
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Returns the credential after a case-insensitive "Bearer " prefix, or empty: "bearer abc " gives
// "abc", while a bare "Bearer " is trimmed to six bytes and gives empty.
QString bearerToken(const QByteArray& authorization)
{
    const QByteArray value = authorization.trimmed();
    constexpr QByteArrayView kScheme("bearer ");
    if (value.size() <= kScheme.size() ||
        value.first(kScheme.size()).compare(kScheme, Qt::CaseInsensitive) != 0)
        return {};
    return QString::fromUtf8(value.sliced(kScheme.size()).trimmed());
}

// Header names are matched case-insensitively and the first match wins; an absent header gives an
// empty value.
QByteArray headerValue(const QHttpServerRequest& request, QByteArrayView name)
{
    for (const auto& [key, value] : request.headers()) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

// The header wins over the query, as a header cannot end up in a log line by accident.
QString accessToken(const QByteArray& authorization, const QUrlQuery& query)
{
    const QString fromHeader = bearerToken(authorization);
    if (!fromHeader.isEmpty())
        return fromHeader;
    return query.queryItemValue(QStringLiteral("access_token"), QUrl::FullyDecoded);
}

// The reply offers a single transport, WebSockets, in both transfer formats, with the id and token
// the socket must later present.
QJsonObject negotiateAnswer(const QString& connectionId, const QString& connectionToken)
{
    const QJsonArray formats{QStringLiteral("Text"), QStringLiteral("Binary")};
    const QJsonObject webSockets{{QStringLiteral("transport"), QStringLiteral("WebSockets")},
                                 {QStringLiteral("transferFormats"), formats}};
    return {{QStringLiteral("negotiateVersion"), hubproto::kProtocolVersion},
            {QStringLiteral("connectionId"), connectionId},
            {QStringLiteral("connectionToken"), connectionToken},
            {QStringLiteral("availableTransports"), QJsonArray{webSockets}}};
}

} // namespace

// Both the private state of HubServer and the Host that each HubConnection reports to, so
// connection events land directly in the bookkeeping below.
struct HubServer::Private final : HubConnection::Host
{
    // What a connection token stands for: the user who asked, the id reserved for them, and when
    // the token stops being accepted.
    struct Negotiation
    {
        QString userId;
        QString connectionId;
        QDeadlineTimer expiry;
    };

    Private(HubServer& owner, HubBackend& hubBackend)
        : q(owner)
        , backend(hubBackend)
    {}

    QHttpServerResponse negotiate(const QHttpServerRequest& request);
    void acceptPending(QHttpServer& server);
    void accept(std::unique_ptr<QWebSocket> socket);
    void reject(std::unique_ptr<QWebSocket> socket, const QString& reason);
    HubConnection* openConnection(const QString& connectionId) const;
    void sendTo(const QSet<QString>& connectionIds, const QByteArray& record);
    void forgetExpiredNegotiations();

    void connectionOpened(HubConnection& connection) override;
    HubCallResult connectionInvoked(HubConnection& connection, const QString& target,
                                    const QJsonArray& arguments) override;
    void connectionFinished(HubConnection& connection) override;

    HubServer& q;
    HubBackend& backend;
    HubConnection::Timing timing;
    // Receives upgrades for paths other than the hub; when it is unset they are refused.
    std::function<void(std::unique_ptr<QWebSocket>)> otherSockets;
    std::chrono::milliseconds negotiationLifetime{30000};
    // Connection tokens handed out by negotiate and not used yet.
    QHash<QString, Negotiation> negotiations;
    // Every accepted socket by connection id, before and after its handshake.
    QHash<QString, HubConnection*> connections;
    // groupMembers maps a group to its connection ids and groupsOfConnection maps an id to its
    // groups; every change updates both, and neither keeps an empty set.
    QHash<QString, QSet<QString>> groupMembers;
    QHash<QString, QSet<QString>> groupsOfConnection;
};

// The caller must authenticate here too, since the connection token is tied to the user found now
// and checked against that user again at the socket.
QHttpServerResponse HubServer::Private::negotiate(const QHttpServerRequest& request)
{
    const QUrlQuery query = request.query();
    const QString token = accessToken(headerValue(request, "authorization"), query);
    const std::optional<QString> userId =
        token.isEmpty() ? std::nullopt : backend.authenticate(token);
    // A missing token and one the backend refuses get the same 401, so the response does not tell
    // them apart.
    if (!userId) {
        QHttpServerResponse response(QHttpServerResponse::StatusCode::Unauthorized);
        response.setHeader("WWW-Authenticate", "Bearer");
        return response;
    }

    bool versionOk = false;
    // A missing or non-numeric value fails the parse; "negotiateVersion=0" is below 1 and refused,
    // while any value of 1 or more is accepted.
    const int version = query.queryItemValue(QStringLiteral("negotiateVersion")).toInt(&versionOk);
    if (!versionOk || version < hubproto::kProtocolVersion) {
        return QHttpServerResponse(
            QJsonObject{
                {QStringLiteral("error"), QStringLiteral("Only negotiate version %1 is supported.")
                                              .arg(hubproto::kProtocolVersion)}},
            QHttpServerResponse::StatusCode::BadRequest);
    }

    // Pruned on every negotiate, so tokens that are never redeemed do not pile up.
    forgetExpiredNegotiations();
    const QString connectionId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString connectionToken = randomToken();
    negotiations.insert(connectionToken,
                        {*userId, connectionId, QDeadlineTimer(negotiationLifetime)});
    return QHttpServerResponse(negotiateAnswer(connectionId, connectionToken));
}

void HubServer::Private::acceptPending(QHttpServer& server)
{
    // Drains every upgrade waiting on the server; a null socket is skipped rather than stopping
    // the loop.
    while (server.hasPendingWebSocketConnections()) {
        if (std::unique_ptr<QWebSocket> socket = server.nextPendingWebSocketConnection())
            accept(std::move(socket));
    }
}

void HubServer::Private::accept(std::unique_ptr<QWebSocket> socket)
{
    // Only the path decides whether the socket is for the hub; the query carries the credentials.
    const QUrl url = socket->requestUrl();
    if (url.path() != kHubPath) {
        if (otherSockets)
            return otherSockets(std::move(socket));
        return reject(std::move(socket), QStringLiteral("Not found"));
    }

    const QUrlQuery query(url);
    // The socket is authenticated on its own, with the same header-then-query rule as negotiate.
    const QString token = accessToken(socket->request().rawHeader("Authorization"), query);
    const std::optional<QString> userId =
        token.isEmpty() ? std::nullopt : backend.authenticate(token);
    if (!userId)
        return reject(std::move(socket), QStringLiteral("Unauthorized"));

    QString connectionId;
    // Without an id the client skipped negotiate and gets a fresh id; with one, the id must be a
    // live token.
    if (query.hasQueryItem(QStringLiteral("id"))) {
        // A connection token is good for one socket of the user it was issued to, briefly.
        const auto it =
            negotiations.constFind(query.queryItemValue(QStringLiteral("id"), QUrl::FullyDecoded));
        if (it == negotiations.constEnd())
            return reject(std::move(socket), QStringLiteral("Unknown connection"));
        const Negotiation negotiation = *it;
        // Erased before the expiry and user checks, so a token is spent by its first use even when
        // that use is refused.
        negotiations.erase(it);
        if (negotiation.expiry.hasExpired() || negotiation.userId != *userId)
            return reject(std::move(socket), QStringLiteral("Unknown connection"));
        connectionId = negotiation.connectionId;
    } else {
        connectionId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    }

    qCDebug(lcHubTransport).noquote() << "[hub] socket accepted:" << connectionId;
    // The connection is parented to the HubServer and owned through the map from here on; its
    // handshake comes later and is reported through connectionOpened.
    connections.insert(connectionId, new HubConnection(std::move(socket), connectionId, *userId,
                                                       timing, *this, &q));
}

// Takes the socket out of the unique_ptr and lets Qt ownership end it: parented to the server,
// deleted on disconnect, or aborted and deleted after kRejectGrace if the peer never completes the
// close.
void HubServer::Private::reject(std::unique_ptr<QWebSocket> socket, const QString& reason)
{
    qCInfo(lcHubTransport).noquote() << "[hub] socket refused:" << reason;
    QWebSocket* raw = socket.release();
    raw->setParent(&q);
    QObject::connect(raw, &QWebSocket::disconnected, raw, &QObject::deleteLater);
    // Queued: the HTTP server still touches the socket after handing it over.
    QMetaObject::invokeMethod(
        raw, [raw, reason] { raw->close(QWebSocketProtocol::CloseCodePolicyViolated, reason); },
        Qt::QueuedConnection);
    // The timer uses the socket as its context, so it does not fire once the disconnect path has
    // already deleted the socket.
    QTimer::singleShot(kRejectGrace, raw, [raw] {
        raw->abort();
        raw->deleteLater();
    });
}

// Yields null both for unknown ids and for known connections that are not open, so callers need
// only one check.
HubConnection* HubServer::Private::openConnection(const QString& connectionId) const
{
    HubConnection* connection = connections.value(connectionId);
    return connection && connection->isOpen() ? connection : nullptr;
}

void HubServer::Private::sendTo(const QSet<QString>& connectionIds, const QByteArray& record)
{
    // A copy: a failing send may end a connection and change the sets while we walk them.
    const QList<QString> ids = connectionIds.values();
    for (const QString& id : ids) {
        if (HubConnection* connection = openConnection(id))
            connection->sendRecord(record);
    }
}

// Removes each token whose deadline has passed, whether or not it was redeemed.
void HubServer::Private::forgetExpiredNegotiations()
{
    negotiations.removeIf([](const auto& entry) { return entry.value().expiry.hasExpired(); });
}

void HubServer::Private::connectionOpened(HubConnection& connection)
{
    qCDebug(lcHubTransport).noquote() << "[hub] connected:" << connection.id();
    // Sent once the connection reports itself open, not when the socket is accepted, so the
    // backend only learns of connections that passed their handshake.
    backend.connected(connection.userId(), connection.id());
}

HubCallResult HubServer::Private::connectionInvoked(HubConnection& connection,
                                                    const QString& target,
                                                    const QJsonArray& arguments)
{
    return backend.invoke(connection.userId(), connection.id(), target, arguments);
}

// Drops the connection from every table before it goes away; id, user and opened state are read
// first because they are needed after the bookkeeping changes.
void HubServer::Private::connectionFinished(HubConnection& connection)
{
    const QString id = connection.id();
    const QString userId = connection.userId();
    const bool wasOpened = connection.wasOpened();
    connections.remove(id);
    // take removes the connection's group list while yielding it, and each group left empty is
    // erased, keeping both maps free of empty sets.
    for (const QString& group : groupsOfConnection.take(id)) {
        auto members = groupMembers.find(group);
        if (members == groupMembers.end())
            continue;
        members->remove(id);
        if (members->isEmpty())
            groupMembers.erase(members);
    }
    // Deferred: this runs inside the connection's own socket callbacks.
    connection.deleteLater();
    qCDebug(lcHubTransport).noquote() << "[hub] disconnected:" << id;
    // Only a connection that had been reported connected is reported disconnected, so the backend
    // always sees the two calls as a pair.
    if (wasOpened)
        backend.disconnected(userId, id);
}

HubServer::HubServer(HubBackend& backend, QObject* parent)
    : QObject(parent)
    , d(std::make_unique<Private>(*this, backend))
{}

HubServer::~HubServer()
{
    // Delete the connections while the bookkeeping they call back into still exists. The backend
    // is not told: it may be the very object that is being destroyed.
    const QList<HubConnection*> connections = d->connections.values();
    // Cleared before deleting, so nothing that looks up connections while they are destroyed
    // reaches a deleted pointer.
    d->connections.clear();
    qDeleteAll(connections);
}

void HubServer::attach(QHttpServer& server)
{
    // The route outlives this object inside the server, hence the guard.
    QPointer<HubServer> self(this);
    // Answers 503 if the HubServer is gone but the route is still registered.
    server.route(kHubPath + QStringLiteral("/negotiate"), QHttpServerRequest::Method::Post,
                 [self](const QHttpServerRequest& request) {
                     if (!self)
                         return QHttpServerResponse(
                             QHttpServerResponse::StatusCode::ServiceUnavailable);
                     return self->d->negotiate(request);
                 });
    // The server hands over an upgrade only when a route takes the request; the socket is judged
    // once it is a WebSocket, so the route itself sends nothing for upgrades.
    server.route(kHubPath, QHttpServerRequest::Method::Get,
                 [](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
                     // compare is nonzero when the header is not "websocket", so only plain GETs
                     // get the 400; an upgrade is left unanswered and arrives through
                     // newWebSocketConnection.
                     if (headerValue(request, "upgrade").compare("websocket", Qt::CaseInsensitive))
                         responder.write("A WebSocket upgrade is required.\n", "text/plain",
                                         QHttpServerResponder::StatusCode::BadRequest);
                 });
    // The lambda holds a reference to the server, so it relies on the server staying alive as long
    // as this connection exists.
    connect(&server, &QAbstractHttpServer::newWebSocketConnection, this,
            [this, &server] { d->acceptPending(server); });
}

void HubServer::setOtherSocketHandler(std::function<void(std::unique_ptr<QWebSocket>)> handler)
{
    d->otherSockets = std::move(handler);
}

void HubServer::setTimingForTests(std::chrono::milliseconds keepAlive,
                                  std::chrono::milliseconds clientTimeout,
                                  std::chrono::milliseconds negotiationLifetime)
{
    d->timing = {keepAlive, clientTimeout};
    d->negotiationLifetime = negotiationLifetime;
}

// Connections that are unknown or not open are ignored, so groups only ever hold connections that
// were open when they joined.
void HubServer::addToGroup(const QString& connectionId, const QString& group)
{
    if (!d->openConnection(connectionId))
        return;
    d->groupMembers[group].insert(connectionId);
    d->groupsOfConnection[connectionId].insert(group);
}

// Removing a pair that is not recorded does nothing; sets left empty are erased from both maps.
void HubServer::removeFromGroup(const QString& connectionId, const QString& group)
{
    if (auto members = d->groupMembers.find(group); members != d->groupMembers.end()) {
        members->remove(connectionId);
        if (members->isEmpty())
            d->groupMembers.erase(members);
    }
    if (auto groups = d->groupsOfConnection.find(connectionId);
        groups != d->groupsOfConnection.end()) {
        groups->remove(group);
        if (groups->isEmpty())
            d->groupsOfConnection.erase(groups);
    }
}

bool HubServer::isInGroup(const QString& connectionId, const QString& group) const
{
    // value gives an empty set for an unknown group, so the answer is false rather than an error.
    return d->groupMembers.value(group).contains(connectionId);
}

void HubServer::sendToGroup(const QString& group, const QString& event, const QJsonArray& arguments)
{
    // The record is encoded once and the same bytes go to every member.
    d->sendTo(d->groupMembers.value(group), hubproto::invocation(event, arguments));
}

void HubServer::sendToUser(const QString& userId, const QString& event, const QJsonArray& arguments)
{
    const QStringList ids = connectionsOf(userId);
    // connectionsOf lists only open connections; sendTo checks each one again before sending.
    d->sendTo(QSet<QString>(ids.begin(), ids.end()), hubproto::invocation(event, arguments));
}

void HubServer::sendToConnection(const QString& connectionId, const QString& event,
                                 const QJsonArray& arguments)
{
    if (HubConnection* connection = d->openConnection(connectionId))
        connection->sendRecord(hubproto::invocation(event, arguments));
}

void HubServer::sendToAll(const QString& event, const QJsonArray& arguments)
{
    // Takes every id, open or not; sendTo skips those that are not open.
    const QList<QString> ids = d->connections.keys();
    d->sendTo(QSet<QString>(ids.begin(), ids.end()), hubproto::invocation(event, arguments));
}

void HubServer::dropAllConnections()
{
    // Walks a copy of the ids and looks each one up again, so an entry that has left the map by
    // then yields null and is skipped.
    const QList<QString> ids = d->connections.keys();
    for (const QString& id : ids) {
        if (HubConnection* connection = d->connections.value(id))
            connection->abort();
    }
}

QStringList HubServer::connectionsOf(const QString& userId) const
{
    QStringList ids;
    for (HubConnection* connection : std::as_const(d->connections)) {
        if (connection->isOpen() && connection->userId() == userId)
            ids.append(connection->id());
    }
    // Sorted so the result keeps the same order for the same set of connections, whatever the hash
    // order.
    ids.sort();
    return ids;
}

int HubServer::connectionCount() const
{
    // Counts only open connections; accepted sockets still in their handshake are left out.
    return static_cast<int>(std::count_if(d->connections.cbegin(), d->connections.cend(),
                                          [](HubConnection* c) { return c->isOpen(); }));
}

} // namespace ls
