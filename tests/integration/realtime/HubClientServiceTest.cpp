#include "LocalServiceProcess.h"
#include "TestUtil.h"
#include "realtime/HubClient.h"
#include "service/Endpoints.h"
#include "service/SecretStore.h"
#include "service/Session.h"
#include "service/TokenExpiry.h"
#include "state/RealtimeStore.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <gtest/gtest.h>

using namespace parlino;
using parlino::realtime::HubClient;
using parlino::realtime::HubFailure;
using parlino::realtime::HubLink;
using parlino::state::RealtimeStore;
using parlino::test::LocalServiceProcess;
using parlino::test::waitUntil;

namespace {

// What the token factory handed the link, in order.
QCoro::Task<std::optional<QString>> noteToken(QCoro::Task<std::optional<QString>> pending,
                                              QStringList& tokens)
{
    std::optional<QString> token = co_await std::move(pending);
    tokens << token.value_or(QString());
    co_return token;
}

// The real SignalR link, with every invocation, every connect attempt and the token it was given
// written down.
class RecordingLink final : public HubLink
{
public:
    RecordingLink(Settings settings, QStringList& invocations, std::vector<qint64>& attemptsMs,
                  QStringList& tokens, const QElapsedTimer& clock)
        : m_invocations(invocations)
    {
        auto factory = settings.accessTokenFactory;
        settings.accessTokenFactory = [factory, &attemptsMs, &tokens, &clock] {
            attemptsMs.push_back(clock.elapsed());
            return noteToken(factory(), tokens);
        };
        m_link = HubLink::signalR(settings);
        connect(m_link.get(), &HubLink::reconnecting, this, &HubLink::reconnecting);
        connect(m_link.get(), &HubLink::reconnected, this, &HubLink::reconnected);
        connect(m_link.get(), &HubLink::closed, this, &HubLink::closed);
    }

    State state() const override { return m_link->state(); }
    QCoro::Task<signalr::HubResult<QString>> start() override { return m_link->start(); }
    void stop() override { m_link->stop(); }
    QCoro::Task<signalr::HubResult<QJsonValue>> invoke(QString method,
                                                       QJsonArray arguments) override
    {
        if (method != u"Ping")
            m_invocations << method + u' ' + arguments.at(0).toString();
        return m_link->invoke(std::move(method), std::move(arguments));
    }
    void on(const QString& eventName, Handler handler) override
    {
        m_link->on(eventName, std::move(handler));
    }

private:
    QStringList& m_invocations;
    std::unique_ptr<HubLink> m_link;
};

struct Tracked
{
    bool done = false;
    HubFailure failure;
};

QCoro::Task<void> track(QCoro::Task<HubFailure> task, std::shared_ptr<Tracked> out)
{
    out->failure = co_await std::move(task);
    out->done = true;
}

class HubClientServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(service.isRunning()) << service.startupLog().toStdString();
        service::Endpoints::overrideOrigins(service.origin(), service.origin());
        clock.start();
        const auto answer = service.service("POST", "/api/auth/login",
                                            QJsonObject{{"identifier", service.demoIdentifier()},
                                                        {"password", service.demoPassword()}});
        const auto record = service::SessionRecord::fromJson(answer.json);
        ASSERT_TRUE(record.has_value());
        session.saveSession(*record);
        demoId = record->user.value("id").toString();
        for (const QJsonValue& s : get("/api/servers").toArray()) {
            if (s["name"].toString() == "Parlino Lounge")
                lounge = s["id"].toString();
            if (s["name"].toString() == "Retro Computing")
                retro = s["id"].toString();
        }
        for (const QJsonValue& c : get("/api/servers/" + lounge + "/channels").toArray())
            channels.insert(c["name"].toString(), c["id"].toString());
        ASSERT_FALSE(channels.value("general").isEmpty());

        HubClient::Wiring wiring;
        wiring.presencePreference = [] { return QStringLiteral("idle"); };
        wiring.linkFactory = [this](const HubLink::Settings& settings) {
            ++linksMade;
            return std::make_unique<RecordingLink>(settings, invocations, attemptsMs, tokens,
                                                   clock);
        };
        hub = std::make_unique<HubClient>(session, store, std::move(wiring));
        hub->on("Probe", [this](const QJsonArray& args) { probes << args.at(0).toString(); });
        QObject::connect(&store, &RealtimeStore::statusChanged, [this] {
            statuses << store.status() + (store.reconnecting() ? "+reconnecting" : "");
        });
    }

    void TearDown() override
    {
        if (hub)
            QCoro::waitFor(hub->stopSignalR());
        hub.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QJsonValue get(const QString& path)
    {
        return service.service("GET", path, {}, session.accessToken().value_or(QString())).json;
    }

    // Pushes a Probe event to a hub group, then a marker to the user's own connections. Events on
    // one connection arrive in order, so once the marker is in, the probe arrived or never will.
    bool probeReaches(const QString& group, const QString& tag)
    {
        const QString marker = tag + QStringLiteral("-marker");
        service.control(
            "POST", "/control/hub/events",
            QJsonObject{{"event", "Probe"}, {"arguments", QJsonArray{tag}}, {"group", group}});
        service.control(
            "POST", "/control/hub/events",
            QJsonObject{{"event", "Probe"}, {"arguments", QJsonArray{marker}}, {"userId", demoId}});
        EXPECT_TRUE(waitUntil([&] { return probes.contains(marker); }));
        return probes.contains(tag);
    }

    int recorded(const QByteArray& method, const QString& path)
    {
        int count = 0;
        for (const QJsonValue& r : service.control("GET", "/control/requests").json.toArray()) {
            if (r["method"].toString() == QLatin1String(method) && r["path"].toString() == path)
                ++count;
        }
        return count;
    }

    static void run(QCoro::Task<void> task) { QCoro::waitFor(std::move(task)); }
    static HubFailure run(QCoro::Task<HubFailure> task) { return QCoro::waitFor(std::move(task)); }

    LocalServiceProcess service;
    service::MemorySecretStore secrets;
    QNetworkAccessManager network;
    service::Session session{secrets, network};
    RealtimeStore store;
    std::unique_ptr<HubClient> hub;
    QElapsedTimer clock;
    QString demoId, lounge, retro;
    QHash<QString, QString> channels;
    QStringList invocations, probes, statuses, tokens;
    std::vector<qint64> attemptsMs;
    int linksMade = 0;
};

TEST_F(HubClientServiceTest, JoinsGroupsAndRejoinsThemAfterADrop)
{
    const QString general = channels.value("general");
    QStringList arrived;
    hub->on("NewMessage",
            [&](const QJsonArray& args) { arrived << args[0]["content"].toString(); });

    run(hub->startSignalR());
    ASSERT_EQ(store.status(), "connected");
    EXPECT_TRUE(store.latencyMs().has_value());
    EXPECT_FALSE(run(hub->joinServer(lounge)).has_value());
    EXPECT_FALSE(run(hub->joinChannel(general)).has_value());

    // Another member writes through the REST interface; the message reaches this client.
    const auto ada =
        service.service("POST", "/api/auth/login",
                        QJsonObject{{"identifier", "ada"}, {"password", service.demoPassword()}});
    const auto posted = service.service("POST", "/api/channels/" + general + "/messages",
                                        QJsonObject{{"content", "hello from ada"}},
                                        ada.json["accessToken"].toString());
    ASSERT_EQ(posted.status, 201) << posted.json.toString().toStdString();
    ASSERT_TRUE(waitUntil([&] { return arrived.contains("hello from ada"); }));
    EXPECT_TRUE(probeReaches("channel:" + general, "channel-first"));
    EXPECT_TRUE(probeReaches("server:" + lounge, "server-first"));

    // The network drops every hub connection; the client reconnects and joins again.
    service.control("POST", "/control/hub/drop");
    ASSERT_TRUE(waitUntil([&] { return statuses.contains("connecting+reconnecting"); }));
    ASSERT_TRUE(waitUntil([&] {
        return store.status() == "connected" && store.latencyMs().has_value() &&
               hub->groups().joinedChannel() == general;
    }));
    EXPECT_TRUE(probeReaches("channel:" + general, "channel-again"));
    EXPECT_TRUE(probeReaches("server:" + lounge, "server-again"));
    EXPECT_EQ(statuses,
              (QStringList{"connecting", "connected", "connecting+reconnecting", "connected"}));
    EXPECT_EQ(invocations, (QStringList{"JoinServer " + lounge, "JoinChannel " + general,
                                        "JoinServer " + lounge, "JoinChannel " + general}));
    EXPECT_EQ(linksMade, 1);
    // The presence preference went out with each connection.
    EXPECT_EQ(recorded("PATCH", "/api/users/me"), 2);

    // Once left, the channel's group no longer reaches the client.
    EXPECT_FALSE(run(hub->leaveChannel(general)).has_value());
    EXPECT_FALSE(probeReaches("channel:" + general, "channel-left"));
    EXPECT_TRUE(probeReaches("server:" + lounge, "server-kept"));
}

TEST_F(HubClientServiceTest, OverlappingGroupCallsSendNoDuplicates)
{
    const QString general = channels.value("general"), random = channels.value("random");
    run(hub->startSignalR());

    std::vector<std::shared_ptr<Tracked>> calls;
    std::vector<QCoro::Task<void>> tasks;
    auto launch = [&](QCoro::Task<HubFailure> task) {
        calls.push_back(std::make_shared<Tracked>());
        tasks.push_back(track(std::move(task), calls.back()));
    };
    launch(hub->joinChannel(general));
    launch(hub->joinServer(lounge));
    launch(hub->syncGroups());
    launch(hub->joinServer(retro));
    launch(hub->joinServer(lounge));
    launch(hub->joinChannel(random));
    launch(hub->leaveChannel(general));
    launch(hub->syncGroups());
    ASSERT_TRUE(waitUntil([&] {
        return std::all_of(calls.begin(), calls.end(), [](const auto& c) { return c->done; });
    }));
    for (const auto& call : calls)
        EXPECT_FALSE(call->failure.has_value()) << call->failure->message.toStdString();

    EXPECT_EQ(invocations, (QStringList{"JoinChannel " + general, "LeaveChannel " + general,
                                        "JoinServer " + lounge, "JoinServer " + retro,
                                        "JoinChannel " + random}));
    EXPECT_TRUE(probeReaches("channel:" + random, "random"));
    EXPECT_FALSE(probeReaches("channel:" + general, "general"));
    EXPECT_TRUE(probeReaches("server:" + retro, "retro"));

    // Typing: the first signal goes out, the next one within two seconds does not.
    QStringList typing;
    hub->on("TypingStarted",
            [&](const QJsonArray& args) { typing << args[0]["userId"].toString(); });
    run(hub->sendTyping(random));
    run(hub->sendTyping(random));
    ASSERT_TRUE(waitUntil([&] { return !typing.isEmpty(); }));
    EXPECT_EQ(typing, QStringList{demoId});
    EXPECT_EQ(invocations.count("StartTyping " + random), 1);
}

TEST_F(HubClientServiceTest, RefreshAskingForARestartRestartsTheHubOnce)
{
    hub->installSessionHooks();
    const QString general = channels.value("general");
    run(hub->startSignalR());
    run(hub->joinServer(lounge));
    run(hub->joinChannel(general));
    ASSERT_EQ(linksMade, 1);

    // Every token issued so far stops working: a request is refused, renews the session asking
    // for the realtime restart, and goes through again.
    service.control("POST", "/control/tokens/expire");
    service.control("DELETE", "/control/requests");
    service::FetchRequest request;
    request.url = QUrl(service::Endpoints::apiBaseUrl() + "/servers");
    const auto fetched = QCoro::waitFor(session.authorizedFetch(request));
    ASSERT_TRUE(fetched.has_value());
    EXPECT_EQ(fetched->status, 200);
    EXPECT_EQ(recorded("POST", "/api/auth/refresh"), 1);
    EXPECT_EQ(linksMade, 2);
    EXPECT_EQ(store.status(), "connected");
    EXPECT_TRUE(probeReaches("channel:" + general, "after-restart"));
    EXPECT_EQ(invocations.count("JoinChannel " + general), 2);

    // Two callers asking for a restart during one refresh still get one restart.
    auto first = session.refreshSession(true);
    auto second = session.refreshSession(true);
    QCoro::waitFor(std::move(first));
    QCoro::waitFor(std::move(second));
    EXPECT_EQ(recorded("POST", "/api/auth/refresh"), 2);
    EXPECT_EQ(linksMade, 3);
    EXPECT_EQ(store.status(), "connected");
    EXPECT_TRUE(probeReaches("server:" + lounge, "after-second-restart"));
}

TEST_F(HubClientServiceTest, RevokedTokenAtStartIsRefreshedOnce)
{
    service.control("POST", "/control/tokens/expire");
    service.control("DELETE", "/control/requests");
    run(hub->joinServer(lounge));
    ASSERT_TRUE(waitUntil([&] { return !hub->groups().joinedServers().isEmpty(); }));
    EXPECT_EQ(store.status(), "connected");
    EXPECT_EQ(recorded("POST", "/api/auth/refresh"), 1);
    EXPECT_EQ(statuses, (QStringList{"connecting", "connected"}));
    EXPECT_TRUE(probeReaches("server:" + lounge, "server"));
}

TEST_F(HubClientServiceTest, RefusedPresenceRepublishDoesNotRestartTheStartingHub)
{
    hub->installSessionHooks();
    service.control(
        "POST", "/control/inject",
        QJsonObject{{"path", "/api/users/me"}, {"method", "PATCH"}, {"status", 401}, {"times", 1}});
    run(hub->joinServer(lounge));
    ASSERT_TRUE(waitUntil([&] { return !hub->groups().joinedServers().isEmpty(); }));
    // The refused request renewed the session and went through again; the connection being
    // started was kept.
    EXPECT_EQ(recorded("POST", "/api/auth/refresh"), 1);
    EXPECT_EQ(recorded("PATCH", "/api/users/me"), 2);
    EXPECT_EQ(linksMade, 1);
    EXPECT_EQ(statuses, (QStringList{"connecting", "connected"}));
}

TEST_F(HubClientServiceTest, ReconnectionAfterTheTokenExpiredRenewsItFirst)
{
    run(hub->startSignalR());
    run(hub->joinServer(lounge));
    const QString first = session.accessToken().value_or(QString());
    ASSERT_EQ(tokens, QStringList{first});

    // Time moves past the access token's lifetime (900 s) on the service and on this client
    // alike; the connection already open stays up.
    service.control("POST", "/control/clock/advance", QJsonObject{{"seconds", 1000}});
    session.clock = [] { return service::currentEpochSeconds() + 1000; };
    ASSERT_EQ(service.service("GET", "/api/users/me/emojis", {}, first).status, 401);
    service.control("DELETE", "/control/requests");

    service.control("POST", "/control/hub/drop");
    ASSERT_TRUE(waitUntil([&] {
        return store.status() == "connected" &&
               hub->groups().joinedServers() == QStringList{lounge};
    })) << store.status().toStdString()
        << " after " << tokens.size() << " connect attempts";

    // The link's own reconnection, not a restart: its first attempt already carried a renewed
    // token, which the service accepts.
    EXPECT_EQ(linksMade, 1);
    EXPECT_EQ(statuses,
              (QStringList{"connecting", "connected", "connecting+reconnecting", "connected"}));
    const QString renewed = session.accessToken().value_or(QString());
    EXPECT_NE(renewed, first);
    EXPECT_EQ(tokens, (QStringList{first, renewed}));
    EXPECT_EQ(service.service("GET", "/api/users/me/emojis", {}, renewed).status, 200);

    // One renewal, before anything else the reconnection sent to the service.
    QStringList sent;
    for (const QJsonValue& r : service.control("GET", "/control/requests").json.toArray())
        sent << r["method"].toString() + u' ' + r["path"].toString();
    ASSERT_FALSE(sent.isEmpty());
    EXPECT_EQ(sent.front(), "POST /api/auth/refresh") << sent.join(", ").toStdString();
    EXPECT_EQ(sent.count("POST /api/auth/refresh"), 1) << sent.join(", ").toStdString();
    EXPECT_TRUE(probeReaches("server:" + lounge, "after-renewal"));
}

TEST_F(HubClientServiceTest, ReconnectionFollowsTheDelayListThenGivesUp)
{
    run(hub->startSignalR());
    run(hub->joinServer(lounge));
    ASSERT_EQ(attemptsMs.size(), 1u);

    // With every token refused, each reconnection attempt fails at negotiation.
    service.control("POST", "/control/tokens/expire");
    const qint64 droppedAt = clock.elapsed();
    service.control("POST", "/control/hub/drop");
    ASSERT_TRUE(waitUntil([&] { return store.status() == "disconnected"; }, 40000));

    const std::vector<int>& delays = HubClient::reconnectDelaysMs();
    ASSERT_EQ(attemptsMs.size(), 1 + delays.size());
    qint64 previous = droppedAt;
    for (std::size_t i = 0; i < delays.size(); ++i) {
        // Each attempt waits its delay after the one before.
        // Qt's coarse timers may fire up to 5% early.
        EXPECT_GE(attemptsMs[1 + i] - previous, delays[i] * 95 / 100 - 5) << "attempt " << i + 1;
        previous = attemptsMs[1 + i];
    }
    EXPECT_EQ(statuses,
              (QStringList{"connecting", "connected", "connecting+reconnecting", "disconnected"}));
    EXPECT_FALSE(store.latencyMs().has_value());
    EXPECT_EQ(hub->groups().desiredServers(), QStringList{lounge});
    EXPECT_TRUE(hub->groups().joinedServers().isEmpty());
}

} // namespace
