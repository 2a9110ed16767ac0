/*
 * Integration tests for who may reach the hub and how its connections start, stay alive and end.
 * Each test uses the HubServerTest fixture's network manager, hub and recording backend. A client
 * either negotiates over HTTP for a connection token or goes straight to the socket with an access
 * token. It then opens a WebSocket and sends the JSON protocol handshake, and only after that is
 * the backend told of the connection. Checks read backend.connectedIds and disconnectedIds, whose
 * entries have the form user/connectionId. As these tests use setTimingForTests, its three values
 * are the ping interval, how long silence is tolerated, and how long a connection token stays
 * usable.
 */
#include "HubServerFixture.h"

namespace parlino::test::hub {
namespace {

TEST_F(HubServerTest, NegotiateAnswersOnlyAuthenticatedCallers)
{
    // One negotiate request: extra query text, the raw Authorization header value ({} where the
    // case carries no header) and the HTTP status the hub must answer with.
    struct Case
    {
        const char* name;
        QString query;
        QByteArray authorization;
        int status;
    };
    // The token may come from the header or from the access_token query parameter, and the Bearer
    // scheme matches in any case. A missing negotiateVersion or version 0 must give 400 even with
    // a valid token.
    const Case cases[] = {
        {"bearer header", "negotiateVersion=1", "Bearer alice-token", 200},
        {"scheme in lower case", "negotiateVersion=1", "bearer alice-token", 200},
        {"token in the query", "negotiateVersion=1&access_token=alice-token", {}, 200},
        {"no token", "negotiateVersion=1", {}, 401},
        {"unknown token", "negotiateVersion=1", "Bearer mallory-token", 401},
        {"other scheme", "negotiateVersion=1", "Basic alice-token", 401},
        {"empty bearer", "negotiateVersion=1", "Bearer ", 401},
        {"unknown token in the query", "negotiateVersion=1&access_token=nope", {}, 401},
        {"no negotiate version", "", "Bearer alice-token", 400},
        {"negotiate version 0", "negotiateVersion=0", "Bearer alice-token", 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HttpReply reply =
            parlino::test::negotiate(network, negotiateUrl(c.query), c.authorization);
        EXPECT_EQ(reply.status, c.status);
        // The body is only checked on success; refused requests are judged by status alone.
        if (c.status != 200)
            continue;
        const QJsonObject& body = reply.body;
        EXPECT_EQ(body.value(QLatin1String("negotiateVersion")).toInt(), 1);
        EXPECT_FALSE(body.value(QLatin1String("connectionId")).toString().isEmpty());
        const QString token = body.value(QLatin1String("connectionToken")).toString();
        // The token must be at least 32 characters, and percent-encoding must leave it unchanged
        // so it can go into the socket's id= parameter as is.
        EXPECT_GE(token.size(), 32);
        EXPECT_EQ(QUrl::toPercentEncoding(token), token.toUtf8()) << "token must be URL-safe";
        // The only transport offered is WebSockets, with both text and binary transfer formats.
        EXPECT_EQ(body.value(QLatin1String("availableTransports")),
                  QJsonDocument::fromJson(
                      R"([{"transport":"WebSockets","transferFormats":["Text","Binary"]}])")
                      .array());
    }
}

TEST_F(HubServerTest, NegotiateIssuesDistinctConnections)
{
    const HttpReply first = negotiateAs("alice-token");
    const HttpReply second = negotiateAs("alice-token");
    // Two negotiations by the same user must not share an id or a token, and within one reply the
    // id and the token must differ.
    EXPECT_NE(first.body.value(QLatin1String("connectionId")),
              second.body.value(QLatin1String("connectionId")));
    EXPECT_NE(first.body.value(QLatin1String("connectionToken")),
              second.body.value(QLatin1String("connectionToken")));
    EXPECT_NE(first.body.value(QLatin1String("connectionId")),
              first.body.value(QLatin1String("connectionToken")));
}

TEST_F(HubServerTest, PlainRequestToTheHubAddressAsksForAnUpgrade)
{
    // A plain GET to the hub path, with no WebSocket upgrade headers, must be refused with 400.
    QNetworkReply* reply = network.get(
        QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/hubs/chat?id=x").arg(port))));
    ASSERT_TRUE(waitUntil([reply] { return reply->isFinished(); }));
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 400);
    // deleteLater because the reply object belongs to the caller once finished and the event loop
    // may still deliver to it.
    reply->deleteLater();
}

TEST_F(HubServerTest, HandshakeOpensTheNegotiatedConnection)
{
    QString connectionId;
    auto client = connectAs("alice-token", &connectionId);
    // The hub registers the connection asynchronously, so the test waits for the count before
    // asking who owns it.
    ASSERT_TRUE(waitUntil([&] { return hub.connectionCount() == 1; }));
    // The id filled in by connectAs must be listed under alice only, and the backend must get
    // exactly one connected call keyed alice/<id>.
    EXPECT_EQ(hub.connectionsOf(QStringLiteral("alice")), QStringList{connectionId});
    EXPECT_TRUE(hub.connectionsOf(QStringLiteral("bob")).isEmpty());
    EXPECT_EQ(backend.connectedIds, QStringList{QStringLiteral("alice/") + connectionId});
}

TEST_F(HubServerTest, UnsupportedHandshakesAreAnsweredWithAnErrorAndClosed)
{
    // The raw first record sent after opening the socket, and a fragment that the hub's error text
    // must contain.
    struct Case
    {
        const char* name;
        QByteArray bytes;
        const char* errorPart;
    };
    const Case cases[] = {
        {"other protocol", rec(R"({"protocol":"messagepack","version":1})"), "messagepack"},
        {"other version", rec(R"({"protocol":"json","version":2})"), "version 2"},
        {"no version", rec(R"({"protocol":"json"})"), "version"},
        {"no protocol", rec(R"({"version":1})"), "protocol"},
        {"not json", rec("hello"), "Invalid"},
        {"not an object", rec("[1]"), "object"},
        {"empty record", rec(""), "Invalid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh client per case, since every rejected handshake ends its socket.
        RawHubClient client;
        ASSERT_TRUE(client.open(socketUrl(QStringLiteral("access_token=alice-token"))));
        client.sendText(c.bytes);
        const std::optional<QJsonObject> answer = client.nextRecord();
        ASSERT_TRUE(answer);
        EXPECT_TRUE(answer->value(QLatin1String("error")).toString().contains(c.errorPart))
            << answer->value(QLatin1String("error")).toString().toStdString();
        EXPECT_TRUE(client.waitClosed());
        // A rejected handshake still ends with a normal close code, unlike a refused token, which
        // the later test expects to end with a policy violation.
        EXPECT_EQ(client.closeCode(), QWebSocketProtocol::CloseCodeNormal);
    }
    // No case reached a completed handshake, so the backend must have seen neither a connect nor a
    // disconnect.
    EXPECT_TRUE(backend.connectedIds.isEmpty());
    EXPECT_TRUE(backend.disconnectedIds.isEmpty());
}

TEST_F(HubServerTest, SocketsWithoutValidTokensAreRefused)
{
    // Accepted means the handshake completes; Closed means the socket opens but is shut with a
    // policy violation and no records; NoUpgrade means the socket never opens.
    enum Outcome { Accepted, Closed, NoUpgrade };
    struct Case
    {
        const char* name;
        // Builds the socket request for a case. It may negotiate or change hub state first, which
        // is why it gets the fixture.
        std::function<SocketRequest(HubServerTest&)> prepare;
        Outcome outcome;
    };
    // Negotiates as one token's user, then opens the socket with the connection token in id= and a
    // Bearer header for a possibly different token; an empty second token yields the bare header
    // "Bearer ".
    const auto withToken = [](const char* negotiateToken, const char* socketToken) {
        return [=](HubServerTest& t) {
            // The socket is opened with connectionToken, not connectionId; the id is only what the
            // hub reports afterwards.
            const QString id = t.negotiateAs(negotiateToken)
                                   .body.value(QLatin1String("connectionToken"))
                                   .toString();
            return SocketRequest{t.socketUrl(QStringLiteral("id=") + id),
                                 QByteArray("Bearer ") + socketToken};
        };
    };
    const Case cases[] = {
        {"negotiated, token in header", withToken("alice-token", "alice-token"), Accepted},
        {"negotiated, token in query",
         [](HubServerTest& t) {
             const QString id = t.negotiateAs("alice-token")
                                    .body.value(QLatin1String("connectionToken"))
                                    .toString();
             return SocketRequest{
                 t.socketUrl(QStringLiteral("id=%1&access_token=alice-token").arg(id)), {}};
         },
         Accepted},
        {"without negotiation",
         [](HubServerTest& t) {
             // Accepted: an access token alone, with no id, is enough to open a connection.
             return SocketRequest{t.socketUrl(QStringLiteral("access_token=bob-token")), {}};
         },
         Accepted},
        {"connection token of another user", withToken("alice-token", "bob-token"), Closed},
        {"bad access token", withToken("alice-token", "mallory-token"), Closed},
        {"no access token", withToken("alice-token", ""), Closed},
        {"unknown connection token",
         [](HubServerTest& t) {
             return SocketRequest{t.socketUrl(QStringLiteral("id=made-up")), "Bearer alice-token"};
         },
         Closed},
        {"empty connection token",
         [](HubServerTest& t) {
             return SocketRequest{t.socketUrl(QStringLiteral("id=")), "Bearer alice-token"};
         },
         Closed},
        {"connection token used twice",
         [](HubServerTest& t) {
             const QString id = t.negotiateAs("alice-token")
                                    .body.value(QLatin1String("connectionToken"))
                                    .toString();
             const SocketRequest request{t.socketUrl(QStringLiteral("id=") + id),
                                         "Bearer alice-token"};
             // Stored in the fixture so the first socket stays open and handshaken while the
             // second use of the same token is tried.
             t.firstUse = std::make_unique<RawHubClient>();
             EXPECT_TRUE(t.firstUse->open(request.url, request.authorization));
             EXPECT_TRUE(t.firstUse->handshake());
             return request;
         },
         Closed},
        {"expired connection token",
         [](HubServerTest& t) {
             // A zero token lifetime during negotiate issues a token that is already stale. The
             // case still expects Closed after the lifetime goes back to 30s, so the expiry must
             // be fixed when the token is issued.
             t.hub.setTimingForTests(15s, 30s, 0ms);
             const QString id = t.negotiateAs("alice-token")
                                    .body.value(QLatin1String("connectionToken"))
                                    .toString();
             t.hub.setTimingForTests(15s, 30s, 30s);
             return SocketRequest{t.socketUrl(QStringLiteral("id=") + id), "Bearer alice-token"};
         },
         Closed},
        {"other path",
         [](HubServerTest& t) {
             // A path other than the hub's is not upgraded at all.
             return SocketRequest{t.socketUrl(QStringLiteral("access_token=alice-token"),
                                              QStringLiteral("/hubs/other")),
                                  {}};
         },
         NoUpgrade},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SocketRequest request = c.prepare(*this);
        // The backend lists grow across cases within one fixture, so each case compares against
        // the count taken just before it.
        const qsizetype connectedBefore = backend.connectedIds.size();
        RawHubClient client;
        const bool opened = client.open(request.url, request.authorization);
        if (c.outcome == Accepted) {
            EXPECT_TRUE(client.handshake());
            EXPECT_EQ(backend.connectedIds.size(), connectedBefore + 1);
            continue;
        }
        if (c.outcome == NoUpgrade) {
            EXPECT_FALSE(opened);
            continue;
        }
        // A valid handshake is sent so that a refused request is the only reason left for the
        // close. No handshake reply may arrive, and the backend count must stay the same.
        client.sendText(rec(R"({"protocol":"json","version":1})"));
        EXPECT_TRUE(client.waitClosed());
        EXPECT_EQ(client.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
        EXPECT_EQ(client.unreadRecords(), 0);
        EXPECT_EQ(backend.connectedIds.size(), connectedBefore);
    }
}

TEST_F(HubServerTest, IdleConnectionsArePinged)
{
    // A 20ms ping interval and long other timeouts, so only server pings can arrive.
    hub.setTimingForTests(20ms, 30s, 30s);
    auto client = connectAs("alice-token");
    for (int i = 0; i < 2; ++i) {
        // Two pings in a row with nothing sent by the client show that pinging repeats. The whole
        // object is compared, so a ping must carry nothing but its type.
        const std::optional<QJsonObject> ping = client->nextRecord();
        ASSERT_TRUE(ping);
        EXPECT_EQ(*ping, obj(R"({"type":6})"));
    }
}

TEST_F(HubServerTest, ClientPingsKeepTheConnectionAndSilenceEndsIt)
{
    // A one-hour ping interval keeps server pings out of the way; 1500ms is the silence the hub
    // tolerates.
    hub.setTimingForTests(1h, 1500ms, 30s);
    auto client = connectAs("alice-token");
    // Pings spread over more than one time-out keep the connection open.
    for (int i = 0; i < 10; ++i) {
        client->sendText(rec(R"({"type":6})"));
        QTest::qWait(250);
        ASSERT_FALSE(client->isClosed());
    }
    // After the last ping the client stays silent. The hub then sends a close record (type 7)
    // naming a timeout and allowing reconnect before closing the socket and telling the backend.
    const std::optional<QJsonObject> close = client->nextRecord();
    ASSERT_TRUE(close);
    EXPECT_EQ(close->value(QLatin1String("type")).toInt(), 7);
    EXPECT_TRUE(close->value(QLatin1String("error")).toString().contains(QLatin1String("timeout")));
    EXPECT_TRUE(close->value(QLatin1String("allowReconnect")).toBool());
    EXPECT_TRUE(client->waitClosed());
    EXPECT_TRUE(waitUntil([&] { return backend.disconnectedIds.size() == 1; }));
}

TEST_F(HubServerTest, SocketWithoutHandshakeIsClosedAfterTheTimeout)
{
    // The 100ms timeout also bounds the wait for the handshake, and no handshake is ever sent.
    hub.setTimingForTests(1h, 100ms, 30s);
    RawHubClient client;
    ASSERT_TRUE(client.open(socketUrl(QStringLiteral("access_token=alice-token"))));
    EXPECT_TRUE(client.waitClosed());
    // No record is written before the close, and the backend never hears of a connection that was
    // not handshaken.
    EXPECT_EQ(client.unreadRecords(), 0);
    EXPECT_TRUE(backend.connectedIds.isEmpty());
}

TEST_F(HubServerTest, CloseMessageFromTheClientEndsTheConnection)
{
    QString connectionId;
    auto client = connectAs("alice-token", &connectionId);
    // A client close record ends the connection without any reply, and the backend is told of that
    // exact connection.
    client->sendText(rec(R"({"type":7})"));
    EXPECT_TRUE(client->waitClosed());
    EXPECT_EQ(client->unreadRecords(), 0);
    EXPECT_TRUE(waitUntil([&] { return backend.disconnectedIds.size() == 1; }));
    EXPECT_EQ(backend.disconnectedIds.first(), QStringLiteral("alice/") + connectionId);
}

TEST_F(HubServerTest, DropAllConnectionsAbortsWithoutCloseMessage)
{
    auto alice = connectAs("alice-token");
    auto bob = connectAs("bob-token");
    ASSERT_TRUE(waitUntil([&] { return hub.connectionCount() == 2; }));
    // dropAllConnections acts at once: the count is zero and both disconnects are reported without
    // waiting. The sockets close with no close record written.
    hub.dropAllConnections();
    EXPECT_EQ(hub.connectionCount(), 0);
    EXPECT_EQ(backend.disconnectedIds.size(), 2);
    EXPECT_TRUE(alice->waitClosed());
    EXPECT_TRUE(bob->waitClosed());
    EXPECT_EQ(alice->unreadRecords(), 0);
    EXPECT_EQ(bob->unreadRecords(), 0);
}

} // namespace
} // namespace parlino::test::hub
