/*
 * Integration tests for what happens after the handshake: invocations and their completions,
 * records the hub ignores, events sent to connections, users, groups and everyone, group
 * membership, record framing across WebSocket messages, and bad input that closes the connection.
 * Each test connects through the HubServerTest fixture, whose backend provides the methods Echo,
 * Fail, Throw, Drop and JoinGroup and records every call in backend.calls. Answers are read one
 * record at a time, and a completion for a known invocation id often marks where earlier output
 * ends.
 */
#include "HubServerFixture.h"

namespace parlino::test::hub {
namespace {

TEST_F(HubServerTest, InvocationsWithAnIdAreCompleted)
{
    // One record the client sends and the exact completion the hub must send back.
    struct Case
    {
        const char* name;
        QByteArray sent;
        const char* completion;
    };
    // As the cases expect, Echo with a null argument completes with no result key at all. Fail's
    // text becomes the error, and an unknown method or a throwing one get fixed messages.
    // Streaming in either direction is refused with an error completion instead of a close.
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
    // All cases share one connection: error completions must leave it open for the next case.
    auto client = connectAs("alice-token");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        client->sendText(c.sent);
        const std::optional<QJsonObject> answer = client->nextRecord();
        ASSERT_TRUE(answer);
        EXPECT_EQ(*answer, obj(c.completion))
            << QJsonDocument(*answer).toJson(QJsonDocument::Compact).toStdString();
    }
    EXPECT_FALSE(client->isClosed());
    // Streaming requests never reach the backend.
    EXPECT_EQ(backend.calls.size(), 6);
}

TEST_F(HubServerTest, MessagesWithNothingToMatchAreIgnored)
{
    // Stream items (type 2), cancels (type 5), completions for results never asked for (type 3)
    // and pings all arrive in one message and must be dropped without a reply.
    auto client = connectAs("alice-token");
    // No stream is open and no client result was asked for, so these refer to nothing.
    client->sendText(rec(R"({"type":2,"invocationId":"s1","item":1})") +
                     rec(R"({"type":5,"invocationId":"s1"})") +
                     rec(R"({"type":3,"invocationId":"c1","result":1})") +
                     rec(R"({"type":3,"invocationId":"c2","error":"no"})") + rec(R"({"type":6})"));
    client->sendText(rec(R"({"type":1,"invocationId":"after","target":"Echo","arguments":[1]})"));
    const std::optional<QJsonObject> answer = client->nextRecord();
    ASSERT_TRUE(answer);
    // The first record read is the completion of the later call, which shows none of the earlier
    // records was answered.
    EXPECT_EQ(*answer, obj(R"({"type":3,"invocationId":"after","result":1})"));
    EXPECT_FALSE(client->isClosed());
}

TEST_F(HubServerTest, InvocationWithoutIdRunsWithoutCompletion)
{
    QString connectionId;
    auto client = connectAs("bob-token", &connectionId);
    // Without an invocationId neither call is answered, even when Fail fails.
    client->sendText(rec(R"({"type":1,"target":"Echo","arguments":["quiet"]})") +
                     rec(R"({"type":1,"target":"Fail","arguments":["quiet failure"]})"));
    client->sendText(rec(R"({"type":1,"invocationId":"last","target":"Echo","arguments":[2]})"));
    const std::optional<QJsonObject> answer = client->nextRecord();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->value(QLatin1String("invocationId")).toString(), QLatin1String("last"));
    // Three calls reached the backend: the two quiet ones and the last. They carry the user from
    // the token and the caller's connection id.
    ASSERT_EQ(backend.calls.size(), 3);
    EXPECT_EQ(backend.calls[0].userId, QLatin1String("bob"));
    EXPECT_EQ(backend.calls[0].connectionId, connectionId);
    EXPECT_EQ(backend.calls[0].method, QLatin1String("Echo"));
    EXPECT_EQ(backend.calls[0].arguments, QJsonArray{QStringLiteral("quiet")});
    EXPECT_EQ(backend.calls[1].method, QLatin1String("Fail"));
}

TEST_F(HubServerTest, EventsReachExactlyTheirTargets)
{
    QString a1Id, a2Id, b1Id;
    auto a1 = connectAs("alice-token", &a1Id);
    auto a2 = connectAs("alice-token", &a2Id);
    auto b1 = connectAs("bob-token", &b1Id);
    // a1 joins the group through an invocation, and the completion shows the join has happened
    // before events are sent.
    a1->sendText(rec(R"({"type":1,"invocationId":"j","target":"JoinGroup","arguments":["room"]})"));
    ASSERT_TRUE(a1->completionFor(QStringLiteral("j")));
    EXPECT_TRUE(hub.isInGroup(a1Id, QStringLiteral("room")));

    hub.sendToGroup(QStringLiteral("room"), QStringLiteral("GroupEvent"), {1});
    // A group nobody is in and an unknown connection id are silent no-ops; no client must see
    // those events.
    hub.sendToGroup(QStringLiteral("empty"), QStringLiteral("NobodyEvent"), {0});
    hub.sendToUser(QStringLiteral("alice"), QStringLiteral("UserEvent"), {2});
    hub.sendToConnection(b1Id, QStringLiteral("ConnectionEvent"), {3});
    hub.sendToConnection(QStringLiteral("no-such-connection"), QStringLiteral("LostEvent"), {});
    hub.sendToAll(QStringLiteral("AllEvent"), {QJsonObject{{QStringLiteral("k"), 4}}});

    // Per client, the exact events it must receive, in sending order: a1 gets group, user and
    // broadcast events; a2 the user and broadcast ones; b1 its own connection event and the
    // broadcast.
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
    // Each client handles its own records in order, so a completion for a call sent now comes
    // after every event sent before.
    for (const auto& e : expectations) {
        SCOPED_TRACE(e.name);
        // The completion of a later call marks the end of what was sent before it.
        e.client->sendText(
            rec(R"({"type":1,"invocationId":"end","target":"Echo","arguments":[0]})"));
        QList<QJsonObject> events;
        ASSERT_TRUE(e.client->completionFor(QStringLiteral("end"), &events));
        EXPECT_EQ(events, e.events);
    }
}

TEST_F(HubServerTest, GroupsFollowConnections)
{
    QString aliceId, bobId;
    auto alice = connectAs("alice-token", &aliceId);
    auto bob = connectAs("bob-token", &bobId);
    const QString room = QStringLiteral("channel:1");

    hub.addToGroup(aliceId, room);
    hub.addToGroup(bobId, room);
    // An unknown connection id is ignored: no error, and it is never reported as a member.
    hub.addToGroup(QStringLiteral("no-such-connection"), room);
    EXPECT_TRUE(hub.isInGroup(aliceId, room));
    EXPECT_TRUE(hub.isInGroup(bobId, room));
    EXPECT_FALSE(hub.isInGroup(QStringLiteral("no-such-connection"), room));

    hub.removeFromGroup(bobId, room);
    EXPECT_FALSE(hub.isInGroup(bobId, room));
    hub.removeFromGroup(bobId, room); // twice is harmless

    // Closing alice's socket must remove her connection from the group and from her user's list,
    // and report one disconnect keyed alice/<id>.
    alice->socket().close();
    ASSERT_TRUE(waitUntil([&] { return backend.disconnectedIds.size() == 1; }));
    EXPECT_EQ(backend.disconnectedIds, QStringList{QStringLiteral("alice/") + aliceId});
    EXPECT_FALSE(hub.isInGroup(aliceId, room));
    EXPECT_EQ(hub.connectionCount(), 1);
    EXPECT_TRUE(hub.connectionsOf(QStringLiteral("alice")).isEmpty());

    // A later member of the same group name starts from a clean slate.
    hub.addToGroup(bobId, room);
    // bob's first record is the event, so the group still delivers after a member has left and
    // another has joined.
    hub.sendToGroup(room, QStringLiteral("Again"), {});
    const std::optional<QJsonObject> event = bob->nextRecord();
    ASSERT_TRUE(event);
    EXPECT_EQ(event->value(QLatin1String("target")).toString(), QLatin1String("Again"));
}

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
    // The hub must join records across WebSocket messages and split several records out of one.
    // The byte-by-byte case goes as binary because a single byte of é is not valid UTF-8 and could
    // not be sent as a text message.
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
        // The empty object is the handshake reply, followed by the two completions in order.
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

TEST_F(HubServerTest, BadMessagesCloseTheConnectionWithAnError)
{
    struct Case
    {
        const char* name;
        QList<QByteArray> messages;
        bool binary;
        const char* errorPart;
    };
    // One byte over the record limit; it is sent as two messages so only the joined record exceeds
    // it.
    const QByteArray huge(ls::hubproto::kMaxRecordBytes + 1, 'x');
    // Each case must end the connection with a close record naming the problem: malformed JSON,
    // wrong field types, missing fields, an unknown message type, invalid UTF-8 (sent as binary,
    // since a text message cannot carry it), 5000-deep nesting and the size limit.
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
        // A new connection per case, because each bad record ends the one it arrived on.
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
        // toBool(true) makes a missing allowReconnect key count as true, so the key must be
        // present and false.
        EXPECT_FALSE(close->value(QLatin1String("allowReconnect")).toBool(true));
        EXPECT_TRUE(close->value(QLatin1String("error")).toString().contains(c.errorPart))
            << close->value(QLatin1String("error")).toString().toStdString();
        EXPECT_TRUE(client->waitClosed());
        EXPECT_EQ(client->closeCode(), QWebSocketProtocol::CloseCodeNormal);
    }
    // One disconnect per case. No bad record, including those naming Echo, may reach the backend.
    ASSERT_TRUE(
        waitUntil([&] { return backend.disconnectedIds.size() == qsizetype(std::size(cases)); }));
    EXPECT_EQ(hub.connectionCount(), 0);
    EXPECT_TRUE(backend.calls.isEmpty());
}

TEST_F(HubServerTest, OversizedSocketMessageIsRefusedByTheSocket)
{
    auto client = connectAs("alice-token");
    // 3 MiB in one text message goes past the socket's own message limit, so the socket closes
    // with TooMuchData before any record is parsed.
    client->sendText(QByteArray(3 * 1024 * 1024, 'x'));
    EXPECT_TRUE(client->waitClosed());
    EXPECT_EQ(client->closeCode(), QWebSocketProtocol::CloseCodeTooMuchData);
    // The service goes on serving.
    auto next = connectAs("bob-token");
    next->sendText(rec(R"({"type":1,"invocationId":"1","target":"Echo","arguments":[1]})"));
    EXPECT_TRUE(next->completionFor(QStringLiteral("1")));
}

TEST_F(HubServerTest, MethodMayDropTheCallingConnection)
{
    auto client = connectAs("alice-token");
    // Both calls arrive in one message. Drop ends the connection during the first, so the second
    // must never reach the backend and neither call gets a completion.
    client->sendText(rec(R"({"type":1,"invocationId":"1","target":"Drop","arguments":[]})") +
                     rec(R"({"type":1,"invocationId":"2","target":"Echo","arguments":[2]})"));
    EXPECT_TRUE(client->waitClosed());
    EXPECT_EQ(client->unreadRecords(), 0);
    EXPECT_EQ(backend.calls.size(), 1);
    EXPECT_EQ(backend.disconnectedIds.size(), 1);
}

} // namespace
} // namespace parlino::test::hub
