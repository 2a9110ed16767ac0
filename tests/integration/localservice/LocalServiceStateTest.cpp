#include "ServiceClient.h"
#include "core/Crypto.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace parlino::test;

namespace {

QString userId(const ls::LocalService& service, const QString& username)
{
    for (const QJsonObject& u : const_cast<ls::LocalService&>(service).core().store.users) {
        if (u.value("username").toString() == username)
            return u.value("id").toString();
    }
    return {};
}

QString named(const ls::Store::Table& table, const QString& name)
{
    for (const QJsonObject& row : table) {
        if (row.value("name").toString() == name)
            return row.value("id").toString();
    }
    return {};
}

QString signIn(ServiceClient& client, const ls::LocalService& service, const QString& username)
{
    return client
        .json("POST", "/api/auth/login",
              {{"identifier", username}, {"password", service.demoAccount().password}})
        .object()
        .value("accessToken")
        .toString();
}

TEST(LocalServiceStateTest, StateFileKeepsChangesAcrossRestarts)
{
    QTemporaryDir dir;
    ls::ServiceOptions options;
    options.stateFile = dir.filePath("state.json");
    QString serverId;
    {
        ls::LocalService service(options);
        ASSERT_TRUE(service.listen(0));
        ASSERT_TRUE(service.seed("demo"));
        ServiceClient client(service.port());
        const HttpResult created = client.json("POST", "/api/servers", {{"name", "Kept"}},
                                               signIn(client, service, "demo"));
        ASSERT_EQ(created.status, 201);
        serverId = created.object().value("id").toString();
        ASSERT_TRUE(waitUntil([&] { return QFile::exists(options.stateFile); }));
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(QFile::permissions(options.stateFile),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                  QFileDevice::WriteUser);
    ls::LocalService restarted(options);
    QString error;
    ASSERT_TRUE(restarted.loadState(&error)) << error.toStdString();
    EXPECT_TRUE(restarted.core().store.servers.contains(serverId));

    QFile broken(dir.filePath("broken.json"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write(R"({"users": {"x": 5}})");
    broken.close();
    options.stateFile = broken.fileName();
    ls::LocalService rejecting(options);
    EXPECT_FALSE(rejecting.loadState(&error));
    EXPECT_TRUE(rejecting.core().store.users.isEmpty());
}

TEST(LocalServiceStateTest, DelayedAnswersStillArrive)
{
    ls::LocalService service(ls::ServiceOptions{});
    ASSERT_TRUE(service.listen(0));
    ASSERT_TRUE(service.seed("demo"));
    ServiceClient client(service.port());
    const QString access = signIn(client, service, "demo");
    service.addInjection({"GET", "/api/servers", 0, {}, 50, 1});
    const HttpResult delayed = client.get("/api/servers", access);
    EXPECT_EQ(delayed.status, 200);
    EXPECT_EQ(delayed.array().size(), 2);
    service.addInjection({{}, "/api/friends*", 500, QJsonObject{{"code", "x.y"}}, 10, -1});
    EXPECT_EQ(client.get("/api/friends", access).code(), "x.y");
    EXPECT_EQ(client.get("/api/friends", access).code(), "x.y");
    service.clearInjections();
    EXPECT_EQ(client.get("/api/friends", access).status, 200);
}

TEST(LocalServiceStateTest, VoiceJoinAnswersASignedRoomToken)
{
    ls::LocalService service(ls::ServiceOptions{});
    ASSERT_TRUE(service.listen(0));
    ASSERT_TRUE(service.seed("demo"));
    ServiceClient client(service.port());
    ls::Core& core = service.core();
    const QString lounge = named(core.store.channels, "Lounge");
    const QString general = named(core.store.channels, "general");
    const QString grace = signIn(client, service, "grace");

    const HttpResult joined =
        client.send("POST", "/api/channels/" + lounge + "/voice/join", {}, grace);
    ASSERT_EQ(joined.status, 200) << joined.raw.toStdString();
    EXPECT_EQ(joined.object().value("url").toString(),
              QStringLiteral("ws://127.0.0.1:%1/rtc").arg(service.port()));
    const auto claims = core.signer().verifyJwt(joined.object().value("token").toString());
    ASSERT_TRUE(claims.has_value());
    EXPECT_EQ(claims->value("video").toObject().value("room").toString(), "channel:" + lounge);
    EXPECT_EQ(joined.object().value("participants").toArray().size(), 1);

    const HttpResult state = client.get(
        "/api/servers/" + core.channel(lounge)->value("serverId").toString() + "/voice-state",
        grace);
    bool listed = false;
    for (const QJsonValue& presence : state.array()) {
        if (presence.toObject().value("channelId").toString() == lounge)
            listed = presence.toObject().value("participants").toArray().size() == 1;
    }
    EXPECT_TRUE(listed);

    EXPECT_EQ(client.send("POST", "/api/channels/" + general + "/voice/join", {}, grace).code(),
              "voice.channel_type_invalid");
    EXPECT_EQ(client.send("POST", "/api/channels/nope/voice/join", {}, grace).code(),
              "voice.channel_not_found");
    core.mutableMember(core.channel(lounge)->value("serverId").toString(), userId(service, "grace"))
        ->insert("timedOutUntil", ls::Clock::iso(core.clock.now().addSecs(600)));
    EXPECT_EQ(client.send("POST", "/api/channels/" + lounge + "/voice/join", {}, grace).code(),
              "voice.join_blocked_by_timeout");
    EXPECT_EQ(client.send("POST", "/api/channels/" + lounge + "/voice/leave", {}, grace).status,
              204);
    EXPECT_FALSE(core.store.voice.contains(userId(service, "grace")));
}

TEST(LocalServiceStateTest, HandoffCodesWorkOnce)
{
    ls::LocalService service(ls::ServiceOptions{});
    ASSERT_TRUE(service.listen(0));
    ASSERT_TRUE(service.seed("demo"));
    ServiceClient client(service.port());
    const QString code = service.core().createHandoffCode(userId(service, "ada"));
    const HttpResult first = client.json("POST", "/api/auth/handoff/exchange", {{"code", code}});
    EXPECT_EQ(first.status, 200);
    EXPECT_EQ(first.object().value("user").toObject().value("username").toString(), "ada");
    EXPECT_EQ(client.json("POST", "/api/auth/handoff/exchange", {{"code", code}}).code(),
              "auth.handoff_code_invalid");
    EXPECT_EQ(client.json("POST", "/api/auth/handoff/exchange", {{"code", ""}}).code(),
              "auth.handoff_code_required");
}

} // namespace
