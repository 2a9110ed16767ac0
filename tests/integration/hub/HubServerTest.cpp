/*
 * Drives a HubServer end to end over real loopback HTTP and WebSocket connections. Covered are
 * negotiation and token checks, the JSON handshake, invocation completions, event delivery to
 * connections, users, groups and everyone, record framing across messages, keep-alive and
 * time-outs, malformed input and forced disconnects. Each test gets a fresh fixture whose scripted
 * backend logs calls, connects and disconnects; tests compare those logs with what RawHubClient
 * reads off the socket. Table tests run their cases in a loop under SCOPED_TRACE, and where one
 * client serves every case, each case relies on the earlier ones leaving the connection open.
 */
#include "hub/HubServer.h"

#include "RawHubClient.h"
#include "TestUtil.h"
#include "hub/HubProtocol.h"

#include <QHttpServer>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QTest>
#include <QUrlQuery>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace std::chrono_literals;
using parlino::test::HttpReply;
using parlino::test::RawHubClient;
using parlino::test::waitUntil;

namespace {

QJsonObject obj(const char* json)
{
    // Parses a JSON literal for comparing whole received messages.
    return parlino::test::parseObject(QByteArray(json));
}

QByteArray rec(const char* json)
{
    // Appends the separator so the literal forms one record on the wire.
    return QByteArray(json) + '\x1e';
}

// Methods the tests call; each exercises one way a method can end.
class TestBackend : public ls::HubBackend
{
public:
    // One invocation as received, so tests can check user, connection, method and arguments.
    struct Call
    {
        QString userId;
        QString connectionId;
        QString method;
        QJsonArray arguments;
    };

    std::optional<QString> authenticate(const QString& accessToken) override
    {
        // Two fixed tokens map to users; everything else fails authentication.
        if (accessToken == QLatin1String("alice-token"))
            return QStringLiteral("alice");
        if (accessToken == QLatin1String("bob-token"))
            return QStringLiteral("bob");
        return std::nullopt;
    }

    ls::HubCallResult invoke(const QString& userId, const QString& connectionId,
                             const QString& method, const QJsonArray& arguments) override
    {
        // Logged before dispatch, so failures and throws are counted too.
        calls.append({userId, connectionId, method, arguments});
        if (method == QLatin1String("Echo"))
            return ls::HubCallResult::success(arguments.at(0));
        if (method == QLatin1String("Fail"))
            return ls::HubCallResult::failure(arguments.at(0).toString());
        if (method == QLatin1String("JoinGroup")) {
            // Re-enters the hub while it is handling this invocation.
            hub->addToGroup(connectionId, arguments.at(0).toString());
            return ls::HubCallResult::success();
        }
        if (method == QLatin1String("Drop")) {
            // Drops every connection from inside an invocation, the caller's own included.
            hub->dropAllConnections();
            return ls::HubCallResult::success();
        }
        if (method == QLatin1String("Throw"))
            throw std::runtime_error("backend fault");
        return ls::HubCallResult::failure(QStringLiteral("Method does not exist."));
    }

    void connected(const QString& userId, const QString& connectionId) override
    {
        connectedIds.append(userId + QLatin1Char('/') + connectionId);
    }

    void disconnected(const QString& userId, const QString& connectionId) override
    {
        disconnectedIds.append(userId + QLatin1Char('/') + connectionId);
    }

    // Set in SetUp; needed by JoinGroup and Drop.
    ls::HubServer* hub = nullptr;
    QList<Call> calls;
    QStringList connectedIds;
    QStringList disconnectedIds;
};

// URL and Authorization value a socket table case opens with.
struct SocketRequest
{
    QUrl url;
    QByteArray authorization;
};

class HubServerTest : public ::testing::Test
{
public:
    // Public so that table cases can prepare requests through the fixture.
    void SetUp() override
    {
        // Must be set before connections exist so callbacks into the hub work.
        backend.hub = &hub;
        hub.attach(http);
        // Port 0 picks a free port; a return of 0 means listening failed.
        port = http.listen(QHostAddress::LocalHost, 0);
        ASSERT_NE(port, 0);
    }

    QUrl negotiateUrl(const QString& query = QStringLiteral("negotiateVersion=1")) const
    {
        QUrl url(QStringLiteral("http://127.0.0.1:%1/hubs/chat/negotiate").arg(port));
        url.setQuery(query);
        return url;
    }

    QUrl socketUrl(const QString& query, const QString& path = QStringLiteral("/hubs/chat")) const
    {
        QUrl url(QStringLiteral("ws://127.0.0.1:%1%2").arg(port).arg(path));
        url.setQuery(query);
        return url;
    }

    HttpReply negotiateAs(const QByteArray& token)
    {
        return parlino::test::negotiate(network, negotiateUrl(), "Bearer " + token);
    }

    // Negotiates, opens the socket with the token in the header and completes the handshake.
    std::unique_ptr<RawHubClient> connectAs(const QByteArray& token,
                                            QString* connectionId = nullptr)
    {
        // EXPECT, not ASSERT, since gtest ASSERTs need a void function.
        const HttpReply reply = negotiateAs(token);
        EXPECT_EQ(reply.status, 200);
        auto client = std::make_unique<RawHubClient>();
        // The connection token, not the connection id, opens the socket.
        const QString connectionToken =
            reply.body.value(QLatin1String("connectionToken")).toString();
        EXPECT_TRUE(
            client->open(socketUrl(QStringLiteral("id=") + connectionToken), "Bearer " + token));
        EXPECT_TRUE(client->handshake());
        if (connectionId)
            *connectionId = reply.body.value(QLatin1String("connectionId")).toString();
        return client;
    }

    TestBackend backend;
    QHttpServer http;
    ls::HubServer hub{backend};
    QNetworkAccessManager network;
    quint16 port = 0;
    // Keeps a client opened in a table case alive past that case's prepare step.
    std::unique_ptr<RawHubClient> firstUse;
};

// The token may come as a Bearer header, with the scheme in any case, or as access_token in the
// query. Missing, unknown, empty or wrong-scheme tokens get 401. A missing or zero
// negotiateVersion gets 400 even with a good token.
TEST_F(HubServerTest, NegotiateAnswersOnlyAuthenticatedCallers)
{
    struct Case
    {
        const char* name;
        QString query;
        QByteArray authorization;
        int status;
    };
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
        // Only successful replies carry a body worth checking.
        if (c.status != 200)
            continue;
        const QJsonObject& body = reply.body;
        EXPECT_EQ(body.value(QLatin1String("negotiateVersion")).toInt(), 1);
        EXPECT_FALSE(body.value(QLatin1String("connectionId")).toString().isEmpty());
        const QString token = body.value(QLatin1String("connectionToken")).toString();
        // Tokens shorter than 32 characters fail.
        EXPECT_GE(token.size(), 32);
        // Percent-encoding leaves the token unchanged only if every character is unreserved, so it
        // can go into ?id= without escaping.
        EXPECT_EQ(QUrl::toPercentEncoding(token), token.toUtf8()) << "token must be URL-safe";
        // Exactly one transport is offered, WebSockets, with both Text and Binary formats.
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
    // Two negotiations by the same user must yield different connections. The connection id must
    // also differ from the token, so the public id cannot stand in for the token that opens the
    // socket.
    EXPECT_NE(first.body.value(QLatin1String("connectionId")),
              second.body.value(QLatin1String("connectionId")));
    EXPECT_NE(first.body.value(QLatin1String("connectionToken")),
              second.body.value(QLatin1String("connectionToken")));
    EXPECT_NE(first.body.value(QLatin1String("connectionId")),
              first.body.value(QLatin1String("connectionToken")));
}

TEST_F(HubServerTest, HandshakeOpensTheNegotiatedConnection)
{
    QString connectionId;
    auto client = connectAs("alice-token", &connectionId);
    // Polls the event loop until the hub has registered the connection instead of assuming it
    // already has.
    ASSERT_TRUE(waitUntil([&] { return hub.connectionCount() == 1; }));
    // The hub files the connection under the authenticated user with the id that negotiation
    // returned.
    EXPECT_EQ(hub.connectionsOf(QStringLiteral("alice")), QStringList{connectionId});
    EXPECT_TRUE(hub.connectionsOf(QStringLiteral("bob")).isEmpty());
    EXPECT_EQ(backend.connectedIds, QStringList{QStringLiteral("alice/") + connectionId});
}

// Each case opens a fresh socket without negotiation, authenticated through access_token in the
// query. A bad handshake must be answered with one record whose error names the problem, followed
// by a normal close.
TEST_F(HubServerTest, UnsupportedHandshakesAreAnsweredWithAnErrorAndClosed)
{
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
        RawHubClient client;
        ASSERT_TRUE(client.open(socketUrl(QStringLiteral("access_token=alice-token"))));
        client.sendText(c.bytes);
        const std::optional<QJsonObject> answer = client.nextRecord();
        ASSERT_TRUE(answer);
        EXPECT_TRUE(answer->value(QLatin1String("error")).toString().contains(c.errorPart))
            << answer->value(QLatin1String("error")).toString().toStdString();
        EXPECT_TRUE(client.waitClosed());
        EXPECT_EQ(client.closeCode(), QWebSocketProtocol::CloseCodeNormal);
    }
    // The handshake never completed, so the backend must see neither a connect nor a disconnect.
    EXPECT_TRUE(backend.connectedIds.isEmpty());
    EXPECT_TRUE(backend.disconnectedIds.isEmpty());
}

// One client runs every case in order. Completions are type 3 messages carrying the result, or an
// error. A null Echo result gives a completion with no result key at all. A thrown exception
// becomes a generic error naming the method. Client streams and type 4 stream invocations are
// refused, and headers are ignored.
TEST_F(HubServerTest, InvocationsWithAnIdAreCompleted)
{
    struct Case
    {
        const char* name;
        QByteArray sent;
        const char* completion;
    };
    const Case cases[] = {
        {"result",
         rec(R"({"type":1,"invocationId":"1","target":"Echo","arguments":[{"a":[1,"x"]}]})"),
         R"({"type":3,"invocationId":"1","result":{"a":[1,"x"]}})"},
        {"void result", rec(R"({"type":1,"invocationId":"2","target":"Echo","arguments":[null]})"),
         R"({"type":3,"invocationId":"2"})"},
        {"error", rec(R"({"type":1,"invocationId":"3","target":"Fail","arguments":["nope"]})"),
         R"({"type":3,"invocationId":"3","error":"nope"})"},
        {"unknown method", rec(R"({"type":1,"invocationId":"4","target":"Nope","arguments":[]})"),
         R"({"type":3,"invocationId":"4","error":"Method does not exist."})"},
        {"method throws", rec(R"({"type":1,"invocationId":"5","target":"Throw","arguments":[]})"),
         R"({"type":3,"invocationId":"5","error":"An unexpected error occurred invoking 'Throw' on the server."})"},
        {"client stream",
         rec(R"({"type":1,"invocationId":"6","target":"Echo","arguments":[],"streamIds":["s"]})"),
         R"({"type":3,"invocationId":"6","error":"Client streams are not supported."})"},
        {"stream invocation",
         rec(R"({"type":4,"invocationId":"7","target":"Echo","arguments":[1]})"),
         R"({"type":3,"invocationId":"7","error":"Streaming methods are not supported."})"},
        {"headers are ignored",
         rec(R"({"type":1,"headers":{"k":"v"},"invocationId":"8","target":"Echo","arguments":[8]})"),
         R"({"type":3,"invocationId":"8","result":8})"},
    };
    auto client = connectAs("alice-token");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        client->sendText(c.sent);
        const std::optional<QJsonObject> answer = client->nextRecord();
        ASSERT_TRUE(answer);
        EXPECT_EQ(*answer, obj(c.completion))
            << QJsonDocument(*answer).toJson(QJsonDocument::Compact).toStdString();
    }
    // None of these error completions may end the connection.
    EXPECT_FALSE(client->isClosed());
    // Streaming requests never reach the backend.
    EXPECT_EQ(backend.calls.size(), 6);
}

// Stream items (2), stream completions (5), completions (3) for ids the server never issued, and a
// ping (6) must all be dropped without a reply.
TEST_F(HubServerTest, MessagesWithNothingToMatchAreIgnored)
{
    auto client = connectAs("alice-token");
    // No stream is open and no client result was asked for, so these refer to nothing.
    client->sendText(rec(R"({"type":2,"invocationId":"s1","item":1})") +
                     rec(R"({"type":5,"invocationId":"s1"})") +
                     rec(R"({"type":3,"invocationId":"c1","result":1})") +
                     rec(R"({"type":3,"invocationId":"c2","error":"no"})") + rec(R"({"type":6})"));
    // Sent after the ignored records, this invocation's completion must be the very first record
    // back, which shows nothing was answered for them and the connection still reads.
    client->sendText(rec(R"({"type":1,"invocationId":"after","target":"Echo","arguments":[1]})"));
    const std::optional<QJsonObject> answer = client->nextRecord();
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, obj(R"({"type":3,"invocationId":"after","result":1})"));
    EXPECT_FALSE(client->isClosed());
}

TEST_F(HubServerTest, PlainRequestToTheHubAddressAsksForAnUpgrade)
{
    // A plain GET to the hub address, with no WebSocket upgrade, must be refused with 400.
    QNetworkReply* reply = network.get(
        QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/hubs/chat?id=x").arg(port))));
    ASSERT_TRUE(waitUntil([reply] { return reply->isFinished(); }));
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 400);
    reply->deleteLater();
}

// Invocations without an invocationId still run but get no completion, not even on failure. So the
// first record read back belongs to the one call that has an id.
TEST_F(HubServerTest, InvocationWithoutIdRunsWithoutCompletion)
{
    QString connectionId;
    auto client = connectAs("bob-token", &connectionId);
    client->sendText(rec(R"({"type":1,"target":"Echo","arguments":["quiet"]})") +
                     rec(R"({"type":1,"target":"Fail","arguments":["quiet failure"]})"));
    client->sendText(rec(R"({"type":1,"invocationId":"last","target":"Echo","arguments":[2]})"));
    const std::optional<QJsonObject> answer = client->nextRecord();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->value(QLatin1String("invocationId")).toString(), QLatin1String("last"));
    // All three calls reach the backend in the order sent, with the negotiating user and
    // connection id.
    ASSERT_EQ(backend.calls.size(), 3);
    EXPECT_EQ(backend.calls[0].userId, QLatin1String("bob"));
    EXPECT_EQ(backend.calls[0].connectionId, connectionId);
    EXPECT_EQ(backend.calls[0].method, QLatin1String("Echo"));
    EXPECT_EQ(backend.calls[0].arguments, QJsonArray{QStringLiteral("quiet")});
    EXPECT_EQ(backend.calls[1].method, QLatin1String("Fail"));
}

// Three connections: alice twice, bob once. a1 joins "room" through a backend method that calls
// addToGroup, and waits for that completion so the membership exists before events are sent.
TEST_F(HubServerTest, EventsReachExactlyTheirTargets)
{
    QString a1Id, a2Id, b1Id;
    auto a1 = connectAs("alice-token", &a1Id);
    auto a2 = connectAs("alice-token", &a2Id);
    auto b1 = connectAs("bob-token", &b1Id);
    a1->sendText(rec(R"({"type":1,"invocationId":"j","target":"JoinGroup","arguments":["room"]})"));
    ASSERT_TRUE(a1->completionFor(QStringLiteral("j")));
    EXPECT_TRUE(hub.isInGroup(a1Id, QStringLiteral("room")));

    // Events are sent one after another, and each connection's expected list follows that order.
    // This checks that each target gets the right events, in order, and nothing else: sends to the
    // empty group and to the unknown connection reach no one.
    hub.sendToGroup(QStringLiteral("room"), QStringLiteral("GroupEvent"), {1});
    hub.sendToGroup(QStringLiteral("empty"), QStringLiteral("NobodyEvent"), {0});
    hub.sendToUser(QStringLiteral("alice"), QStringLiteral("UserEvent"), {2});
    hub.sendToConnection(b1Id, QStringLiteral("ConnectionEvent"), {3});
    hub.sendToConnection(QStringLiteral("no-such-connection"), QStringLiteral("LostEvent"), {});
    hub.sendToAll(QStringLiteral("AllEvent"), {QJsonObject{{QStringLiteral("k"), 4}}});

    const struct
    {
        const char* name;
        RawHubClient* client;
        QList<QJsonObject> events;
    } expectations[] = {
        {"a1",
         a1.get(),
         {obj(R"({"type":1,"target":"GroupEvent","arguments":[1]})"),
          obj(R"({"type":1,"target":"UserEvent","arguments":[2]})"),
          obj(R"({"type":1,"target":"AllEvent","arguments":[{"k":4}]})")}},
        {"a2",
         a2.get(),
         {obj(R"({"type":1,"target":"UserEvent","arguments":[2]})"),
          obj(R"({"type":1,"target":"AllEvent","arguments":[{"k":4}]})")}},
        {"b1",
         b1.get(),
         {obj(R"({"type":1,"target":"ConnectionEvent","arguments":[3]})"),
          obj(R"({"type":1,"target":"AllEvent","arguments":[{"k":4}]})")}},
    };
    for (const auto& e : expectations) {
        SCOPED_TRACE(e.name);
        // The completion of a later call marks the end of what was sent before it.
        e.client->sendText(
            rec(R"({"type":1,"invocationId":"end","target":"Echo","arguments":[0]})"));
        QList<QJsonObject> events;
        // events receives the records read before the "end" completion, so it holds exactly what
        // this client was sent beforehand.
        ASSERT_TRUE(e.client->completionFor(QStringLiteral("end"), &events));
        EXPECT_EQ(events, e.events);
    }
}

// Group membership applies only to live connections. Adding an unknown id is ignored, removal may
// repeat, and closing a socket clears the connection from its groups and from its user's list.
TEST_F(HubServerTest, GroupsFollowConnections)
{
    QString aliceId, bobId;
    auto alice = connectAs("alice-token", &aliceId);
    auto bob = connectAs("bob-token", &bobId);
    const QString room = QStringLiteral("channel:1");

    hub.addToGroup(aliceId, room);
    hub.addToGroup(bobId, room);
    hub.addToGroup(QStringLiteral("no-such-connection"), room);
    EXPECT_TRUE(hub.isInGroup(aliceId, room));
    EXPECT_TRUE(hub.isInGroup(bobId, room));
    EXPECT_FALSE(hub.isInGroup(QStringLiteral("no-such-connection"), room));

    hub.removeFromGroup(bobId, room);
    EXPECT_FALSE(hub.isInGroup(bobId, room));
    hub.removeFromGroup(bobId, room); // twice is harmless

    alice->socket().close();
    // Disconnect is noticed on the server side later, so the test waits for the backend callback.
    ASSERT_TRUE(waitUntil([&] { return backend.disconnectedIds.size() == 1; }));
    EXPECT_EQ(backend.disconnectedIds, QStringList{QStringLiteral("alice/") + aliceId});
    EXPECT_FALSE(hub.isInGroup(aliceId, room));
    // Only bob remains after alice's socket closes.
    EXPECT_EQ(hub.connectionCount(), 1);
    EXPECT_TRUE(hub.connectionsOf(QStringLiteral("alice")).isEmpty());

    // A later member of the same group name starts from a clean slate.
    hub.addToGroup(bobId, room);
    hub.sendToGroup(room, QStringLiteral("Again"), {});
    // bob was removed before any group send, so his next record must be the event sent after he
    // was re-added.
    const std::optional<QJsonObject> event = bob->nextRecord();
    ASSERT_TRUE(event);
    EXPECT_EQ(event->value(QLatin1String("target")).toString(), QLatin1String("Again"));
}

// The server must rebuild records from the byte stream regardless of how WebSocket messages split
// or join them. Message edges can fall inside a handshake, inside a record or between records, and
// messages can be text or binary.
TEST_F(HubServerTest, RecordsAreSplitAndJoinedAcrossMessages)
{
    const QByteArray handshake = rec(R"({"protocol":"json","version":1})");
    const QByteArray first =
        rec(R"({"type":1,"invocationId":"a","target":"Echo","arguments":["é1"]})");
    const QByteArray second =
        rec(R"({"type":1,"invocationId":"b","target":"Echo","arguments":[2]})");
    const QByteArray all = handshake + first + second;
    struct Case
    {
        const char* name;
        QList<QByteArray> messages;
        bool binary;
    };
    const Case cases[] = {
        {"everything in one message", {all}, false},
        {"handshake split in three",
         {handshake.left(5), handshake.mid(5, 10), handshake.mid(15) + first + second},
         false},
        {"record split across messages",
         {handshake + first.left(20), first.mid(20) + second.left(3), second.mid(3)},
         false},
        {"one byte per message",
         [&] {
             QList<QByteArray> bytes;
             for (qsizetype i = 0; i < all.size(); ++i)
                 bytes.append(all.mid(i, 1));
             // This case must go out as binary, because a WebSocket text message has to be valid
             // UTF-8 and a lone half of é is not.
             return bytes;
         }(),
         true},
        {"binary messages", {handshake + first.left(30), first.mid(30) + second}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawHubClient client;
        ASSERT_TRUE(client.open(socketUrl(QStringLiteral("access_token=alice-token"))));
        for (const QByteArray& message : c.messages) {
            if (c.binary)
                client.sendBinary(message);
            else
                client.sendText(message);
        }
        // The empty object is the handshake reply; the two completions follow in the order sent.
        const QList<QJsonObject> expected{{},
                                          obj(R"({"type":3,"invocationId":"a","result":"é1"})"),
                                          obj(R"({"type":3,"invocationId":"b","result":2})")};
        for (const QJsonObject& want : expected) {
            const std::optional<QJsonObject> got = client.nextRecord();
            ASSERT_TRUE(got);
            EXPECT_EQ(*got, want);
        }
        EXPECT_FALSE(client.isClosed());
    }
}

TEST_F(HubServerTest, IdleConnectionsArePinged)
{
    // With the first timing value at 20 ms, an idle connection must receive two ping records (type
    // 6) in a row. The other two values are kept long so nothing else interferes.
    hub.setTimingForTests(20ms, 30s, 30s);
    auto client = connectAs("alice-token");
    for (int i = 0; i < 2; ++i) {
        const std::optional<QJsonObject> ping = client->nextRecord();
        ASSERT_TRUE(ping);
        EXPECT_EQ(*ping, obj(R"({"type":6})"));
    }
}

TEST_F(HubServerTest, ClientPingsKeepTheConnectionAndSilenceEndsIt)
{
    // The second value, 1500 ms, is the silence time-out here.
    hub.setTimingForTests(1h, 1500ms, 30s);
    auto client = connectAs("alice-token");
    // Pings spread over more than one time-out keep the connection open.
    for (int i = 0; i < 10; ++i) {
        client->sendText(rec(R"({"type":6})"));
        QTest::qWait(250);
        ASSERT_FALSE(client->isClosed());
    }
    // After the pings stop, the server sends a close record (type 7) that names the time-out and
    // allows reconnecting, then closes and reports the disconnect.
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
    // A socket that never sends a handshake is closed after the 100 ms time-out, with no record
    // sent and no connect reported.
    hub.setTimingForTests(1h, 100ms, 30s);
    RawHubClient client;
    ASSERT_TRUE(client.open(socketUrl(QStringLiteral("access_token=alice-token"))));
    EXPECT_TRUE(client.waitClosed());
    EXPECT_EQ(client.unreadRecords(), 0);
    EXPECT_TRUE(backend.connectedIds.isEmpty());
}

// Each case gets its own connection, because every bad record must end it. The server answers with
// a close record (type 7) that forbids reconnecting and names the cause, then closes normally.
TEST_F(HubServerTest, BadMessagesCloseTheConnectionWithAnError)
{
    struct Case
    {
        const char* name;
        QList<QByteArray> messages;
        bool binary;
        const char* errorPart;
    };
    // One byte over the limit; it is sent in two messages with no separator, so the limit must
    // trip on pending bytes.
    const QByteArray huge(ls::hubproto::kMaxRecordBytes + 1, 'x');
    const Case cases[] = {
        {"not json", {rec("{oops")}, false, "Invalid JSON"},
        {"array", {rec("[1,2]")}, false, "JSON object"},
        {"string", {rec(R"("text")")}, false, "Invalid JSON"},
        {"empty record", {rec("")}, false, "Invalid JSON"},
        {"type as text", {rec(R"({"type":"1"})")}, false, "'type'"},
        {"fractional type", {rec(R"({"type":1.5})")}, false, "'type'"},
        {"no target", {rec(R"({"type":1,"invocationId":"1","arguments":[]})")}, false, "'target'"},
        {"arguments object",
         {rec(R"({"type":1,"target":"Echo","arguments":{}})")},
         false,
         "'arguments'"},
        {"no arguments", {rec(R"({"type":1,"target":"Echo"})")}, false, "'arguments'"},
        {"numeric id",
         {rec(R"({"type":1,"invocationId":5,"target":"Echo","arguments":[]})")},
         false,
         "'invocationId'"},
        {"completion without id", {rec(R"({"type":3})")}, false, "'invocationId'"},
        {"unknown type", {rec(R"({"type":99})")}, false, "Unknown message type 99"},
        {"invalid UTF-8",
         {QByteArray("{\"type\":1,\"target\":\"\xff\xfe\",\"arguments\":[]}\x1e")},
         true,
         "Invalid JSON"},
        {"deep nesting",
         {QByteArray(5000, '[') + QByteArray(5000, ']') + '\x1e'},
         false,
         "Invalid JSON"},
        {"record over the limit",
         {huge.left(huge.size() / 2), huge.mid(huge.size() / 2)},
         false,
         "limit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto client = connectAs("alice-token");
        for (const QByteArray& message : c.messages) {
            if (c.binary)
                client->sendBinary(message);
            else
                client->sendText(message);
        }
        const std::optional<QJsonObject> close = client->nextRecord();
        ASSERT_TRUE(close);
        EXPECT_EQ(close->value(QLatin1String("type")).toInt(), 7);
        // The default of true makes a missing allowReconnect key fail the check, not pass it.
        EXPECT_FALSE(close->value(QLatin1String("allowReconnect")).toBool(true));
        EXPECT_TRUE(close->value(QLatin1String("error")).toString().contains(c.errorPart))
            << close->value(QLatin1String("error")).toString().toStdString();
        EXPECT_TRUE(client->waitClosed());
        EXPECT_EQ(client->closeCode(), QWebSocketProtocol::CloseCodeNormal);
    }
    // Every one of the 15 cases must produce a disconnect callback; the check polls until they all
    // arrive.
    ASSERT_TRUE(
        waitUntil([&] { return backend.disconnectedIds.size() == qsizetype(std::size(cases)); }));
    EXPECT_EQ(hub.connectionCount(), 0);
    // No malformed record may reach the backend, not even one whose target and arguments look
    // valid.
    EXPECT_TRUE(backend.calls.isEmpty());
}

TEST_F(HubServerTest, OversizedSocketMessageIsRefusedByTheSocket)
{
    auto client = connectAs("alice-token");
    // A 3 MiB text message is expected to be refused by the socket itself, so the close code is
    // TooMuchData rather than a hub close record.
    client->sendText(QByteArray(3 * 1024 * 1024, 'x'));
    EXPECT_TRUE(client->waitClosed());
    EXPECT_EQ(client->closeCode(), QWebSocketProtocol::CloseCodeTooMuchData);
    // The service goes on serving.
    auto next = connectAs("bob-token");
    next->sendText(rec(R"({"type":1,"invocationId":"1","target":"Echo","arguments":[1]})"));
    EXPECT_TRUE(next->completionFor(QStringLiteral("1")));
}

// Outcomes: Accepted means the handshake succeeds and a connect is reported. Closed means the
// socket opens but is shut with a policy-violation close, sends no record and reports no connect.
// NoUpgrade means the socket never opens.
TEST_F(HubServerTest, SocketsWithoutValidTokensAreRefused)
{
    enum Outcome { Accepted, Closed, NoUpgrade };
    struct Case
    {
        const char* name;
        std::function<SocketRequest(HubServerTest&)> prepare;
        Outcome outcome;
    };
    // Builds a case that negotiates with one token and opens the socket with another, testing that
    // the connection token is tied to the user it was issued to.
    const auto withToken = [](const char* negotiateToken, const char* socketToken) {
        return [=](HubServerTest& t) {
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
             // Without an id, an access_token in the query alone is accepted.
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
             // Kept on the fixture so the first socket stays connected while the case's own socket
             // reuses the same token.
             t.firstUse = std::make_unique<RawHubClient>();
             EXPECT_TRUE(t.firstUse->open(request.url, request.authorization));
             EXPECT_TRUE(t.firstUse->handshake());
             return request;
         },
         Closed},
        {"expired connection token",
         [](HubServerTest& t) {
             // A third value of zero issues a token that is already expired; the values are set
             // back to 30s before returning so later cases get live tokens.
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
             return SocketRequest{t.socketUrl(QStringLiteral("access_token=alice-token"),
                                              QStringLiteral("/hubs/other")),
                                  {}};
         },
         NoUpgrade},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SocketRequest request = c.prepare(*this);
        // Taken after prepare because prepare itself may connect a client, as in the reused-token
        // case.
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
        // A valid handshake is still sent so the refusal cannot be blamed on the handshake itself.
        client.sendText(rec(R"({"protocol":"json","version":1})"));
        EXPECT_TRUE(client.waitClosed());
        EXPECT_EQ(client.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
        EXPECT_EQ(client.unreadRecords(), 0);
        EXPECT_EQ(backend.connectedIds.size(), connectedBefore);
    }
}

TEST_F(HubServerTest, CloseMessageFromTheClientEndsTheConnection)
{
    QString connectionId;
    auto client = connectAs("alice-token", &connectionId);
    // A client close record (type 7) makes the server close without sending anything back and
    // report the disconnect with this connection's id.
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
    // dropAllConnections is checked right after it returns: both disconnects are already reported,
    // and neither client receives a close record.
    hub.dropAllConnections();
    EXPECT_EQ(hub.connectionCount(), 0);
    EXPECT_EQ(backend.disconnectedIds.size(), 2);
    EXPECT_TRUE(alice->waitClosed());
    EXPECT_TRUE(bob->waitClosed());
    EXPECT_EQ(alice->unreadRecords(), 0);
    EXPECT_EQ(bob->unreadRecords(), 0);
}

TEST_F(HubServerTest, MethodMayDropTheCallingConnection)
{
    auto client = connectAs("alice-token");
    // Both invocations travel in one message. Drop ends the connection mid-batch, so the Echo
    // after it never reaches the backend and no completion is sent.
    client->sendText(rec(R"({"type":1,"invocationId":"1","target":"Drop","arguments":[]})") +
                     rec(R"({"type":1,"invocationId":"2","target":"Echo","arguments":[2]})"));
    EXPECT_TRUE(client->waitClosed());
    EXPECT_EQ(client->unreadRecords(), 0);
    EXPECT_EQ(backend.calls.size(), 1);
    EXPECT_EQ(backend.disconnectedIds.size(), 1);
}

} // namespace
