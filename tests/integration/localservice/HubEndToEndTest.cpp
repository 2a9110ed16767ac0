/*
 * Runs the chat hub end to end against a seeded local service, built the way the service is wired
 * for real. The fixture creates the service, a ChatHub backend over its core, a HubServer
 * transport over that backend and a HubRealtime over the transport. It then hands the realtime
 * adapter to the core, so REST actions go out as hub events. Clients first negotiate over HTTP
 * with a bearer token, then open a websocket and handshake. After that they invoke hub methods as
 * JSON records whose completions are matched by invocation id.
 */
#include "../hub/RawHubClient.h"
#include "TestUtil.h"
#include "hub/HubServer.h"
#include "realtime/ChatHub.h"
#include "realtime/HubRealtime.h"
#include "rest/LocalService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <gtest/gtest.h>

using namespace parlino::test;

namespace {

// The whole service as main() wires it: REST, the hub transport and the hub backend.
class HubEndToEndTest : public ::testing::Test
{
protected:
    // Realtime and the hub transport are wired in before listen(0) picks a free port, so the first
    // request already reaches them. The demo seed supplies the users, servers and channels that
    // the tests look up by name.
    void SetUp() override
    {
        service.core().setRealtime(&realtime);
        hub.attach(service.http());
        ASSERT_TRUE(service.listen(0));
        ASSERT_TRUE(service.seed("demo"));
    }

    // Scans the seeded users for a matching username and gives an empty id when none matches. The
    // const_cast lets this const helper reach core().
    QString idOf(const QString& username) const
    {
        for (const QJsonObject& u : const_cast<ls::LocalService&>(service).core().store.users) {
            if (u.value("username").toString() == username)
                return u.value("id").toString();
        }
        return {};
    }

    // Returns the id of the first row in the table's iteration order whose name matches, or an
    // empty id.
    QString named(const ls::Store::Table& table, const QString& name) const
    {
        for (const QJsonObject& row : table) {
            if (row.value("name").toString() == name)
                return row.value("id").toString();
        }
        return {};
    }

    // Issues a session straight through the core, with no HTTP login, and returns its access token
    // as bytes ready for an Authorization header.
    QByteArray tokenOf(const QString& username)
    {
        return service.core()
            .issueSession(idOf(username))
            .value("accessToken")
            .toString()
            .toLatin1();
    }

    // The connectionToken from negotiate becomes the socket's id parameter, so negotiation must
    // succeed first. The checks are EXPECT rather than ASSERT, so a failed step still returns a
    // client and the test fails later at its own checks.
    std::unique_ptr<RawHubClient> connect(const QByteArray& token)
    {
        const QUrl negotiateUrl(
            QStringLiteral("http://127.0.0.1:%1/hubs/chat/negotiate?negotiateVersion=1")
                .arg(service.port()));
        const HttpReply reply = negotiate(network, negotiateUrl, "Bearer " + token);
        EXPECT_EQ(reply.status, 200);
        auto client = std::make_unique<RawHubClient>();
        const QUrl socketUrl(QStringLiteral("ws://127.0.0.1:%1/hubs/chat?id=%2")
                                 .arg(service.port())
                                 .arg(reply.body.value("connectionToken").toString()));
        EXPECT_TRUE(client->open(socketUrl, "Bearer " + token));
        EXPECT_TRUE(client->handshake());
        return client;
    }

    QJsonObject call(RawHubClient& client, const QString& method, const QJsonArray& arguments,
                     QList<QJsonObject>* events = nullptr)
    {
        // Invocation ids count up from 1 for each fixture, so each completion can be matched to
        // its call. A call that gets no completion yields an empty object.
        const QString id = QString::number(++m_invocation);
        client.sendText(record(QJsonObject{
            {"type", 1}, {"invocationId", id}, {"target", method}, {"arguments", arguments}}));
        return client.completionFor(id, events).value_or(QJsonObject());
    }

    // Members are constructed top to bottom, each taking the one above it, and destroyed in
    // reverse, so the realtime adapter goes before the hub, backend and service it refers to.
    ls::LocalService service{ls::ServiceOptions{}};
    ls::ChatHub backend{service.core()};
    ls::HubServer hub{backend};
    ls::HubRealtime realtime{hub};
    QNetworkAccessManager network;

private:
    int m_invocation = 0;
};

TEST_F(HubEndToEndTest, MembersHearNewMessagesAndOutsidersCannotJoin)
{
    const QString lounge = named(service.core().store.servers, "Parlino Lounge");
    const QString general = named(service.core().store.channels, "general");
    auto grace = connect(tokenOf("grace"));
    EXPECT_FALSE(call(*grace, "JoinServer", {lounge}).contains("error"));
    EXPECT_FALSE(call(*grace, "JoinChannel", {general}).contains("error"));
    auto margaret = connect(tokenOf("margaret"));
    // margaret is refused at JoinServer for the lounge that grace could join, and the refusal
    // shows as an error field in the completion.
    EXPECT_TRUE(call(*margaret, "JoinServer", {lounge}).contains("error"));

    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/api/channels/%2/messages")
                                     .arg(service.port())
                                     .arg(general)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    request.setRawHeader("Authorization", "Bearer " + tokenOf("ada"));
    // The message is posted over REST as a third user, so only the realtime fan-out can bring it
    // to grace's socket.
    QNetworkReply* reply = network.post(request, R"({"content": "over the hub"})");
    ASSERT_TRUE(waitUntil([reply] { return reply->isFinished(); }));
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 201);
    reply->deleteLater();

    bool heard = false;
    // Reads records until the first NewMessage and skips anything else. The loop ends when
    // nextRecord returns nothing.
    while (auto next = grace->nextRecord()) {
        if (next->value("target").toString() == "NewMessage") {
            const QJsonObject message = next->value("arguments").toArray().at(0).toObject();
            EXPECT_EQ(message.value("content").toString(), "over the hub");
            EXPECT_EQ(message.value("channelId").toString(), general);
            heard = true;
            break;
        }
    }
    EXPECT_TRUE(heard);
}

TEST_F(HubEndToEndTest, TypingReachesTheOtherMemberInTheChannel)
{
    const QString general = named(service.core().store.channels, "general");
    auto grace = connect(tokenOf("grace"));
    auto linus = connect(tokenOf("linus"));
    // Only grace joins the channel. linus calls StartTyping without joining, and the event still
    // reaches grace carrying linus's user id.
    ASSERT_FALSE(call(*grace, "JoinChannel", {general}).contains("error"));
    ASSERT_FALSE(call(*linus, "StartTyping", {general}).contains("error"));
    bool typing = false;
    while (auto next = grace->nextRecord()) {
        if (next->value("target").toString() == "TypingStarted") {
            EXPECT_EQ(
                next->value("arguments").toArray().at(0).toObject().value("userId").toString(),
                idOf("linus"));
            typing = true;
            break;
        }
    }
    EXPECT_TRUE(typing);
}

} // namespace
