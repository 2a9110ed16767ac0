/*
 * Sets up a hub with a scripted backend on a loopback HTTP server, plus helpers that negotiate and
 * open raw WebSocket connections to it. SetUp points the backend back at the hub, attaches the hub
 * to the HTTP server and listens on a free port, which every URL helper then uses. connectAs
 * chains the steps a client needs in order: negotiate, open the socket with the issued connection
 * token, then handshake. The backend logs every invocation and every connect and disconnect, and
 * tests inspect those logs. Members are built in declaration order, so backend exists before hub
 * is given it.
 */
#pragma once

#include "RawHubClient.h"
#include "TestUtil.h"
#include "hub/HubProtocol.h"
#include "hub/HubServer.h"

#include <QHttpServer>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

// A hub on a loopback HTTP server with a scripted backend, and helpers to talk to it raw.
namespace parlino::test::hub {

using namespace std::chrono_literals;

inline QJsonObject obj(const char* json)
{
    // Turns a JSON literal into an object so expected messages can be written inline.
    return parlino::test::parseObject(QByteArray(json));
}

inline QByteArray rec(const char* json)
{
    // Appending the separator makes the literal exactly one wire record.
    return QByteArray(json) + '\x1e';
}

// Methods the tests call; each exercises one way a method can end.
class TestBackend : public ls::HubBackend
{
public:
    // One invocation as the backend received it, kept so tests can check who called what with
    // which arguments.
    struct Call
    {
        QString userId;
        QString connectionId;
        QString method;
        QJsonArray arguments;
    };

    std::optional<QString> authenticate(const QString& accessToken) override
    {
        // Only these two fixed tokens authenticate; any other token, empty included, yields
        // nullopt and so counts as unauthenticated.
        if (accessToken == QLatin1String("alice-token"))
            return QStringLiteral("alice");
        if (accessToken == QLatin1String("bob-token"))
            return QStringLiteral("bob");
        return std::nullopt;
    }

    ls::HubCallResult invoke(const QString& userId, const QString& connectionId,
                             const QString& method, const QJsonArray& arguments) override
    {
        // Logged before dispatch, so failing, unknown and throwing methods all appear in calls
        // too.
        calls.append({userId, connectionId, method, arguments});
        if (method == QLatin1String("Echo"))
            return ls::HubCallResult::success(arguments.at(0));
        if (method == QLatin1String("Fail"))
            return ls::HubCallResult::failure(arguments.at(0).toString());
        if (method == QLatin1String("JoinGroup")) {
            // Calls back into the hub, so hub must have been set in SetUp first.
            hub->addToGroup(connectionId, arguments.at(0).toString());
            return ls::HubCallResult::success();
        }
        if (method == QLatin1String("Drop")) {
            hub->dropAllConnections();
            return ls::HubCallResult::success();
        }
        // Lets tests see how the server answers a backend that throws instead of returning.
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

    // Null until SetUp runs; only JoinGroup and Drop use it.
    ls::HubServer* hub = nullptr;
    QList<Call> calls;
    QStringList connectedIds;
    QStringList disconnectedIds;
};

// What a table case builds to open a socket: the URL and the Authorization header value.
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
        // Set before any connection exists, so methods that call back into the hub find it.
        backend.hub = &hub;
        hub.attach(http);
        // Port 0 lets the system pick a free port; listen returns the chosen one, or 0 on failure,
        // hence the assert.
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
        // Uses EXPECT rather than ASSERT because gtest allows ASSERT only in functions returning
        // void, so a failed step is reported and the client is still returned.
        const HttpReply reply = negotiateAs(token);
        EXPECT_EQ(reply.status, 200);
        auto client = std::make_unique<RawHubClient>();
        // The socket is opened with connectionToken in the id query, not with connectionId; the id
        // is only handed back to the caller.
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
    // Holds a client opened inside a table case so that it stays connected after the case's
    // prepare step returns.
    std::unique_ptr<RawHubClient> firstUse;
};

} // namespace parlino::test::hub
