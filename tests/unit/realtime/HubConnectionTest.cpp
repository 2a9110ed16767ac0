/*
 * Tests HubConnection against FakeHub, an in-process HTTP and WebSocket server that records
 * negotiate requests and socket peers. The fixture builds Options with a counting token factory
 * and long timers, and `started` runs start to completion and waits until the server holds the
 * socket. Invocations still pending are watched through PendingInvoke, and signals through
 * QSignalSpy, both fed by the event loop while waitUntil polls. The tests cover negotiation and
 * handshake, invoke and send, framing of server events, keep-alive and server timeout,
 * reconnection over fixed delays, close messages, protocol and size errors, negotiate failures,
 * redirects, stop and destruction.
 */
#include "realtime/signalr/HubConnection.h"

#include "FakeHub.h"
#include "TestUtil.h"

#include <QCoro/QCoroTask>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace parlino::signalr;
using parlino::test::FakeHub;
using parlino::test::waitUntil;

namespace {

// Contains '+', '/' and '=' so tests can check that query encoding keeps reserved characters.
const QString kToken = QStringLiteral("user+token/1=");

// Runs a task to its end on a nested event loop (results here have no default value).
template <typename T> T await(QCoro::Task<T> task)
{
    std::optional<T> out;
    QCoro::waitFor([&]() -> QCoro::Task<> { out.emplace(co_await std::move(task)); }());
    // Dereferences unconditionally, relying on waitFor returning only after the inner coroutine
    // has stored the value.
    return std::move(*out);
}

class HubConnectionTest : public ::testing::Test
{
protected:
    // Fails every test early if FakeHub could not bind its port.
    void SetUp() override { ASSERT_TRUE(hub.listening()); }

    // Short keep-alive and time-out only where a test is about them.
    HubConnection::Options options(std::vector<int> delays = {})
    {
        // Keep-alive and server timeout of 60 s never fire during ordinary tests. Reconnect delays
        // default to empty, and tests that expect retries pass their own list.
        HubConnection::Options o;
        o.accessTokenFactory = [this]() -> QCoro::Task<std::optional<QString>> {
            // Counted so tests can check one token request per connection attempt.
            ++tokenRequests;
            co_return kToken;
        };
        o.reconnectDelaysMs = std::move(delays);
        o.keepAliveIntervalMs = 60000;
        o.serverTimeoutMs = 60000;
        o.handshakeTimeoutMs = 5000;
        return o;
    }

    // Both expectations are non-fatal, so a failed start still returns the connection and the test
    // continues to report further mismatches.
    std::unique_ptr<HubConnection> started(HubConnection::Options o, const QString& path = "/hub")
    {
        auto connection = std::make_unique<HubConnection>(hub.url(path), std::move(o));
        const auto result = await(connection->start());
        EXPECT_TRUE(result.ok()) << result.error().message.toStdString();
        EXPECT_EQ(connection->state(), HubConnection::State::Connected);
        // The server has its socket once the handshake went through.
        EXPECT_TRUE(waitUntil([&] { return !hub.peers.empty(); }));
        return connection;
    }

    // A 503 for negotiate, used to make reconnection attempts fail with "Status code '503'".
    static QHttpServerResponse refuse(const QHttpServerRequest&)
    {
        return QHttpServerResponse(QHttpServerResponse::StatusCode::ServiceUnavailable);
    }

    FakeHub hub;
    int tokenRequests = 0;
};

// Runs an invocation in the background and keeps its outcome.
struct PendingInvoke
{
    std::optional<HubResult<QJsonValue>> outcome;

    PendingInvoke(HubConnection& connection, const QString& method, QJsonArray args = {})
    {
        // The invocation keeps running in the background with the connection as context object,
        // and the lambda stores the outcome when it arrives.
        QCoro::connect(connection.invoke(method, std::move(args)), &connection,
                       [this](HubResult<QJsonValue> result) { outcome = std::move(result); });
    }
    bool done() const { return outcome.has_value(); }
};

// The expected ids (conn-1, tok+1/=) come from FakeHub's first negotiation. The token goes out
// both as a Bearer header and as the access_token query item.
TEST_F(HubConnectionTest, StartNegotiatesWithTheBearerTokenAndHandshakes)
{
    auto connection = started(options());
    EXPECT_EQ(connection->connectionId(), "conn-1");

    ASSERT_EQ(hub.negotiations.size(), 1u);
    EXPECT_EQ(hub.negotiations[0].path, "/hub/negotiate");
    EXPECT_EQ(hub.negotiations[0].query.queryItemValue("negotiateVersion"), "1");
    EXPECT_EQ(hub.negotiations[0].authorization, "Bearer " + kToken.toUtf8());

    FakeHub::Peer& peer = hub.last();
    EXPECT_EQ(peer.url.path(), "/hub");
    // Reserved characters survive the query string intact.
    EXPECT_EQ(peer.queryValue("id"), "tok+1/=");
    EXPECT_EQ(peer.queryValue("access_token"), kToken);
    EXPECT_EQ(peer.authorization, "Bearer " + kToken.toUtf8());
    ASSERT_FALSE(peer.received.empty());
    // The first message on the socket is the JSON protocol handshake.
    EXPECT_EQ(peer.received[0], (QJsonObject{{"protocol", "json"}, {"version", 1}}));
    EXPECT_EQ(tokenRequests, 1);

    // Starting an already connected connection is refused.
    const auto again = await(connection->start());
    EXPECT_FALSE(again.ok());
}

TEST_F(HubConnectionTest, InvokeYieldsTheResultOrTheServersError)
{
    auto connection = started(options());

    // Echo returns its argument, JoinChannel returns null and Fail returns the server's error
    // text.
    const auto echoed = await(connection->invoke("Echo", {QJsonObject{{"n", 5}}}));
    ASSERT_TRUE(echoed.ok()) << echoed.error().message.toStdString();
    EXPECT_EQ(echoed.value(), (QJsonObject{{"n", 5}}));

    const auto nothing = await(connection->invoke("JoinChannel", {"c-1"}));
    ASSERT_TRUE(nothing.ok());
    EXPECT_TRUE(nothing.value().isNull());

    const auto failed = await(connection->invoke("Fail"));
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().message, "boom");

    // Type 1 marks invocation messages. The three calls each carry a distinct invocationId so
    // completions can be matched.
    const auto invocations = hub.last().ofType(1);
    ASSERT_EQ(invocations.size(), 3u);
    EXPECT_EQ(invocations[1].value("target").toString(), "JoinChannel");
    EXPECT_EQ(invocations[1].value("arguments").toArray(), QJsonArray{"c-1"});
    EXPECT_NE(invocations[0].value("invocationId"), invocations[1].value("invocationId"));
}

TEST_F(HubConnectionTest, SendCarriesNoInvocationId)
{
    auto connection = started(options());
    // send returns true once the message is handed off, with no result to await, so the test waits
    // for the server to see it.
    ASSERT_TRUE(connection->send("StartTyping", {"c-9"}));
    ASSERT_TRUE(waitUntil([&] { return !hub.last().ofType(1).empty(); }));
    const QJsonObject sent = hub.last().ofType(1).front();
    EXPECT_EQ(sent.value("target").toString(), "StartTyping");
    EXPECT_EQ(sent.value("arguments").toArray(), QJsonArray{"c-9"});
    EXPECT_FALSE(sent.contains("invocationId"));
}

TEST_F(HubConnectionTest, ServerEventsReachTheirHandlers)
{
    auto connection = started(options());
    std::vector<QJsonArray> messages;
    int typing = 0;
    connection->on("NewMessage", [&](const QJsonArray& args) { messages.push_back(args); });
    connection->on("usertyping", [&](const QJsonArray&) { ++typing; });

    FakeHub::Peer& peer = hub.last();
    // One event split over two WebSocket messages, then two records merged in one.
    peer.sendRaw(R"({"type":1,"target":"NewMessage","argu)");
    peer.sendRaw(QByteArray(R"(ments":[{"id":"m1"}]})") + '\x1e' +
                 R"({"type":1,"target":"UserTyping","arguments":["c","u"]})" + '\x1e' +
                 R"({"type":1,"target":"NewMessage","arguments":[{"id":"m2"}]})" + '\x1e');
    // Unknown message types and events nobody listens to pass by.
    peer.sendRaw(QByteArray(R"({"type":42})") + '\x1e' +
                 R"({"type":1,"target":"Unheard","arguments":[]})" + '\x1e');
    // Only the two NewMessage records count; the lowercase "usertyping" handler also receives
    // "UserTyping", so names match regardless of case.
    ASSERT_TRUE(waitUntil([&] { return messages.size() == 2; }));
    EXPECT_EQ(messages[0], (QJsonArray{QJsonObject{{"id", "m1"}}}));
    EXPECT_EQ(messages[1], (QJsonArray{QJsonObject{{"id", "m2"}}}));
    EXPECT_EQ(typing, 1);

    // Once removed, NewMessage events are ignored, and the count stays at 2 below.
    connection->off("NewMessage");
    peer.send({{"type", 1}, {"target", "NewMessage"}, {"arguments", QJsonArray{"m3"}}});
    // An invocation that wants a result gets an error completion rather than silence.
    peer.send({{"type", 1},
               {"target", "UserTyping"},
               {"invocationId", "s1"},
               {"arguments", QJsonArray{}}});
    // Type 3 is the completion the client sends back, carrying the server's invocationId and an
    // error string.
    ASSERT_TRUE(waitUntil([&] { return !peer.ofType(3).empty(); }));
    EXPECT_EQ(peer.ofType(3).front().value("invocationId").toString(), "s1");
    EXPECT_TRUE(peer.ofType(3).front().value("error").isString());
    EXPECT_EQ(messages.size(), 2u);
    EXPECT_EQ(typing, 2);
    // Ignored events and error completions leave the connection up.
    EXPECT_EQ(connection->state(), HubConnection::State::Connected);
}

TEST_F(HubConnectionTest, KeepAlivePingsWhenIdle)
{
    auto o = options();
    // With a 30 ms interval and no traffic, at least two type 6 pings must reach the server while
    // the connection stays up.
    o.keepAliveIntervalMs = 30;
    auto connection = started(std::move(o));
    ASSERT_TRUE(waitUntil([&] { return hub.last().ofType(6).size() >= 2; }));
    EXPECT_EQ(connection->state(), HubConnection::State::Connected);
}

// A 100 ms server timeout with three delays gives three retries, all refused, then a close with
// the last attempt's 503.
TEST_F(HubConnectionTest, ServerTimeoutRetriesOverTheFixedDelaysThenCloses)
{
    const std::vector<int> delays = {0, 40, 80};
    auto o = options(delays);
    o.serverTimeoutMs = 100;
    auto connection = started(std::move(o));
    QSignalSpy reconnecting(connection.get(), &HubConnection::reconnecting);
    QSignalSpy closed(connection.get(), &HubConnection::closed);
    PendingInvoke pending(*connection, "Silent");
    // Negotiation is refused only after the initial start, so every retry fails.
    hub.onNegotiate = refuse;

    ASSERT_TRUE(waitUntil([&] { return closed.size() == 1; }));
    ASSERT_EQ(reconnecting.size(), 1);
    EXPECT_TRUE(reconnecting[0][0].toString().contains("no message from the server"));
    // The pending invocation fails with a "lost" message when the connection drops.
    ASSERT_TRUE(pending.done());
    EXPECT_FALSE(pending.outcome->ok());
    EXPECT_TRUE(pending.outcome->error().message.contains("lost"));

    // One attempt per delay, each after its delay, each with a fresh token.
    ASSERT_EQ(hub.negotiations.size(), 1 + delays.size());
    // Starts at 1 because the first retry's delay of 0 runs from the drop, not from a negotiation.
    // With delays {0, 40, 80}, the third negotiation follows the second by at least 40 ms and the
    // fourth the third by at least 80 ms.
    for (std::size_t i = 1; i < delays.size(); ++i)
        EXPECT_GE(hub.negotiations[i + 1].atMs - hub.negotiations[i].atMs, delays[i]);
    // One token for the initial start plus one fresh token per retry: 1 + 3 = 4.
    EXPECT_EQ(tokenRequests, 1 + int(delays.size()));
    EXPECT_EQ(connection->state(), HubConnection::State::Disconnected);
    EXPECT_TRUE(connection->connectionId().isEmpty());
    EXPECT_TRUE(closed[0][0].toString().contains("Status code '503'"));
}

TEST_F(HubConnectionTest, CloseAllowingReconnectReconnectsWithANewConnection)
{
    auto connection = started(options({0, 20}));
    QSignalSpy reconnecting(connection.get(), &HubConnection::reconnecting);
    QSignalSpy reconnected(connection.get(), &HubConnection::reconnected);
    QSignalSpy closed(connection.get(), &HubConnection::closed);
    int events = 0;
    connection->on("Ready", [&](const QJsonArray&) { ++events; });

    // The first retry is refused, the second goes through.
    hub.onNegotiate = [this](const QHttpServerRequest& request) {
        hub.onNegotiate = nullptr;
        return refuse(request);
    };
    // A type 7 close with allowReconnect starts reconnection instead of closing.
    hub.last().send({{"type", 7}, {"error", "Server restarting"}, {"allowReconnect", true}});
    ASSERT_TRUE(waitUntil([&] { return reconnected.size() == 1; }));
    ASSERT_EQ(reconnecting.size(), 1);
    EXPECT_TRUE(reconnecting[0][0].toString().contains("Server restarting"));
    EXPECT_EQ(reconnected[0][0].toString(), "conn-3");
    EXPECT_EQ(connection->connectionId(), "conn-3");
    EXPECT_EQ(connection->state(), HubConnection::State::Connected);
    EXPECT_TRUE(closed.isEmpty());
    // The old socket is closed on the server side after the new one is up.
    EXPECT_TRUE(waitUntil([&] { return hub.peers[0]->disconnected; }));

    ASSERT_EQ(hub.peers.size(), 2u);
    EXPECT_EQ(hub.last().queryValue("id"), "tok+3/=");
    // Invocations and event handlers keep working on the replacement socket.
    const auto echoed = await(connection->invoke("Echo", {"again"}));
    ASSERT_TRUE(echoed.ok());
    EXPECT_EQ(echoed.value(), "again");
    hub.last().send({{"type", 1}, {"target", "Ready"}, {"arguments", QJsonArray{}}});
    EXPECT_TRUE(waitUntil([&] { return events == 1; }));
}

TEST_F(HubConnectionTest, CloseRefusingReconnectEndsTheConnection)
{
    // Delays are configured, but the server's refusal to allow reconnect must override them.
    auto connection = started(options({0, 0}));
    QSignalSpy reconnecting(connection.get(), &HubConnection::reconnecting);
    QSignalSpy closed(connection.get(), &HubConnection::closed);
    PendingInvoke pending(*connection, "Silent");

    hub.last().send({{"type", 7}, {"error", "Kicked"}, {"allowReconnect", false}});
    ASSERT_TRUE(waitUntil([&] { return closed.size() == 1; }));
    EXPECT_TRUE(closed[0][0].toString().contains("Kicked"));
    EXPECT_TRUE(reconnecting.isEmpty());
    EXPECT_EQ(connection->state(), HubConnection::State::Disconnected);
    ASSERT_TRUE(waitUntil([&] { return pending.done(); }));
    EXPECT_FALSE(pending.outcome->ok());
    // The single negotiation shows no retry was attempted.
    EXPECT_EQ(hub.negotiations.size(), 1u);
    EXPECT_TRUE(waitUntil([&] { return hub.last().disconnected; }));
}

TEST_F(HubConnectionTest, MalformedFrameClosesCleanlyWithoutRetrying)
{
    // A single retry delay is available, yet a malformed frame must close without using it.
    auto connection = started(options({0}));
    QSignalSpy closed(connection.get(), &HubConnection::closed);
    PendingInvoke pending(*connection, "Silent");

    // A complete record whose JSON is cut short cannot be parsed.
    hub.last().sendRaw(QByteArray(R"({"type":1,"target":)") + '\x1e');
    ASSERT_TRUE(waitUntil([&] { return closed.size() == 1; }));
    EXPECT_TRUE(closed[0][0].toString().contains("protocol error"));
    EXPECT_EQ(connection->state(), HubConnection::State::Disconnected);
    ASSERT_TRUE(waitUntil([&] { return pending.done(); }));
    EXPECT_FALSE(pending.outcome->ok());
    ASSERT_TRUE(waitUntil([&] { return hub.last().disconnected; }));
    // The client closes its socket with the protocol-error close code.
    EXPECT_EQ(hub.last().closeCode, QWebSocketProtocol::CloseCodeProtocolError);
    EXPECT_EQ(hub.negotiations.size(), 1u);
}

TEST_F(HubConnectionTest, OversizedMessageIsRejected)
{
    auto o = options({0});
    // Any incoming message over 1024 bytes closes the connection; a 4096-character argument is
    // well above that.
    o.maxMessageBytes = 1024;
    auto connection = started(std::move(o));
    QSignalSpy closed(connection.get(), &HubConnection::closed);
    int events = 0;
    connection->on("Big", [&](const QJsonArray&) { ++events; });

    hub.last().send(
        {{"type", 1}, {"target", "Big"}, {"arguments", QJsonArray{QString(4096, u'x')}}});
    ASSERT_TRUE(waitUntil([&] { return closed.size() == 1; }));
    EXPECT_TRUE(closed[0][0].toString().contains("exceeds 1024 bytes"))
        << closed[0][0].toString().toStdString();
    // The oversized event never reaches its handler, and no reconnection follows.
    EXPECT_EQ(events, 0);
    EXPECT_EQ(hub.negotiations.size(), 1u);
}

TEST_F(HubConnectionTest, HandshakeErrorFailsTheStart)
{
    // The server answers the handshake with an error record instead of an empty handshake
    // response.
    hub.handshakeReply =
        QByteArray(R"({"error":"Requested protocol 'json' is not available."})") + '\x1e';
    HubConnection connection(hub.url(), options({0}));
    QSignalSpy closed(&connection, &HubConnection::closed);
    const auto result = await(connection.start());
    ASSERT_FALSE(result.ok());
    EXPECT_TRUE(result.error().message.contains("Requested protocol 'json' is not available."));
    EXPECT_EQ(connection.state(), HubConnection::State::Disconnected);
    // A start that never connected is not retried.
    EXPECT_TRUE(closed.isEmpty());
    EXPECT_EQ(hub.negotiations.size(), 1u);
}

TEST_F(HubConnectionTest, NegotiateFailuresFailTheStart)
{
    // Negotiate outcomes that must fail the start. httpStatus is 0 when the failure comes from the
    // body rather than the HTTP status.
    struct Case
    {
        const char* name;
        QHttpServerResponse::StatusCode status;
        QByteArray body;
        const char* error;
        int httpStatus;
    };
    using Status = QHttpServerResponse::StatusCode;
    const Case cases[] = {
        {"Unauthorized", Status::Unauthorized, "", "Status code '401'", 401},
        {"ServerError", Status::InternalServerError, "{}", "Status code '500'", 500},
        {"ErrorField", Status::Ok, R"({"error":"Hub is closed"})", "Hub is closed", 0},
        {"NotJson", Status::Ok, "<html>", "not a JSON object", 0},
        {"NoConnectionId", Status::Ok, R"({"negotiateVersion":1})", "no connection id", 0},
        {"NoWebSockets", Status::Ok,
         R"({"connectionId":"a","availableTransports":[{"transport":"LongPolling"}]})",
         "does not offer WebSockets", 0},
        {"RedirectToOtherScheme", Status::Ok, R"({"url":"ftp://files.example/hub"})",
         "unusable address", 0},
        {"Oversized", Status::Ok,
         QByteArray(R"({"connectionId":"a","pad":")") + QByteArray(200 * 1024, 'x') + "\"}",
         "too large", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Captures the case by reference; it stays alive for the whole iteration, during which the
        // handler is used.
        hub.onNegotiate = [&c](const QHttpServerRequest&) {
            return QHttpServerResponse("application/json", c.body, c.status);
        };
        HubConnection connection(hub.url(), options({0}));
        const auto result = await(connection.start());
        ASSERT_FALSE(result.ok());
        EXPECT_TRUE(result.error().message.contains(QLatin1String(c.error)))
            << result.error().message.toStdString();
        EXPECT_EQ(result.error().httpStatus, c.httpStatus);
        EXPECT_EQ(connection.state(), HubConnection::State::Disconnected);
    }
    // No case got as far as opening a socket.
    EXPECT_TRUE(hub.peers.empty());
}

TEST_F(HubConnectionTest, UnauthorizedNegotiateReadsAsUnauthorized)
{
    hub.onNegotiate = [](const QHttpServerRequest&) {
        return QHttpServerResponse(QHttpServerResponse::StatusCode::Unauthorized);
    };
    HubConnection connection(hub.url(), options());
    const auto result = await(connection.start());
    ASSERT_FALSE(result.ok());
    // A 401 from negotiate is reported through unauthorized() as well as in the message.
    EXPECT_TRUE(result.error().unauthorized());
    EXPECT_TRUE(result.error().message.contains("Unauthorized"));
}

TEST_F(HubConnectionTest, RedirectIsFollowedWithItsOwnToken)
{
    // Answers the first negotiate with a redirect carrying its own token, then clears itself so
    // the /edge negotiate is served normally.
    hub.onNegotiate = [this](const QHttpServerRequest&) {
        hub.onNegotiate = nullptr;
        return QHttpServerResponse(
            QJsonObject{{"url", hub.url("/edge").toString()}, {"accessToken", "edge+token"}});
    };
    auto connection = started(options(), "/hub");
    ASSERT_EQ(hub.negotiations.size(), 2u);
    EXPECT_EQ(hub.negotiations[1].path, "/edge/negotiate");
    // After the redirect, the edge token replaces the factory's token for the second negotiate,
    // the socket's query and its header.
    EXPECT_EQ(hub.negotiations[1].authorization, "Bearer edge+token");
    EXPECT_EQ(hub.last().url.path(), "/edge");
    EXPECT_EQ(hub.last().queryValue("access_token"), "edge+token");
    EXPECT_EQ(hub.last().authorization, "Bearer edge+token");
}

TEST_F(HubConnectionTest, NoTokenSendsNoCredentials)
{
    auto o = options();
    // A factory yielding nullopt means neither negotiate nor the socket carries a Bearer header or
    // access_token.
    o.accessTokenFactory = []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
    auto connection = started(std::move(o));
    EXPECT_TRUE(hub.negotiations[0].authorization.isEmpty());
    EXPECT_FALSE(QUrlQuery(hub.last().url).hasQueryItem("access_token"));
    EXPECT_TRUE(hub.last().authorization.isEmpty());
}

TEST_F(HubConnectionTest, StopClosesAndFailsPendingInvocations)
{
    auto connection = started(options({0}));
    QSignalSpy closed(connection.get(), &HubConnection::closed);
    PendingInvoke pending(*connection, "Silent");
    // Waits until the server has the invocation, so it is truly pending when stop runs.
    ASSERT_TRUE(waitUntil([&] { return !hub.last().ofType(1).empty(); }));

    connection->stop();
    EXPECT_EQ(connection->state(), HubConnection::State::Disconnected);
    ASSERT_EQ(closed.size(), 1);
    // stop emits closed at once, with an empty reason.
    EXPECT_TRUE(closed[0][0].toString().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return pending.done(); }));
    // The pending invocation fails with a "stopped" message, and the socket closes with the normal
    // close code.
    EXPECT_TRUE(pending.outcome->error().message.contains("stopped"));
    ASSERT_TRUE(waitUntil([&] { return hub.last().disconnected; }));
    EXPECT_EQ(hub.last().closeCode, QWebSocketProtocol::CloseCodeNormal);

    // After stop, invoke fails and send returns false.
    EXPECT_FALSE(await(connection->invoke("Echo", {1})).ok());
    EXPECT_FALSE(connection->send("StartTyping", {"c"}));
}

TEST_F(HubConnectionTest, StopDuringReconnectionCancelsIt)
{
    auto connection = started(options({0, 50, 50}));
    QSignalSpy closed(connection.get(), &HubConnection::closed);
    hub.onNegotiate = refuse;
    // Aborting the server socket starts reconnection, and the first retry is refused by the 503.
    hub.last().socket->abort();
    ASSERT_TRUE(waitUntil([&] { return hub.negotiations.size() == 2; }));
    EXPECT_EQ(connection->state(), HubConnection::State::Reconnecting);

    connection->stop();
    EXPECT_EQ(connection->state(), HubConnection::State::Disconnected);
    ASSERT_EQ(closed.size(), 1);
    // Stop cancels the remaining retries: for 200 ms there is no further negotiation and no second
    // closed signal.
    EXPECT_FALSE(waitUntil([&] { return hub.negotiations.size() > 2 || closed.size() > 1; }, 200));

    // And it can start again afterwards.
    hub.onNegotiate = nullptr;
    // With negotiation restored, the same object starts again.
    EXPECT_TRUE(await(connection->start()).ok());
}

TEST_F(HubConnectionTest, DestroyingTheConnectionEndsPendingWork)
{
    auto connection = started(options());
    std::optional<HubResult<QJsonValue>> outcome;
    // The invocation is created while connected, then the connection is destroyed before it
    // completes.
    auto task = connection->invoke("Silent");
    connection.reset();
    // The orphaned task still finishes, with an error, and the server sees the socket close.
    outcome = await(std::move(task));
    ASSERT_FALSE(outcome->ok());
    EXPECT_TRUE(waitUntil([&] { return hub.last().disconnected; }));
}

} // namespace
