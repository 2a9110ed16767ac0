/*
 * Tests HubClient by giving it a wiring whose link factory builds FakeHubLink objects, a fake
 * monotonic clock, a presence preference and a publish hook. A server store holds one member "me",
 * and a real Session has its origins pointed at kNowhere. Every link the hub creates is recorded,
 * along with each realtime store status change and each published presence. Tests drive the links
 * (drop, reconnect, giveUp, hold/release) and check the group calls replayed, the status sequence
 * and the latency. Two parameterized suites reuse the fixture for start failures and ping
 * rounding.
 */
#include "realtime/HubClient.h"

#include "FakeHubLink.h"
#include "TestUtil.h"
#include "service/Endpoints.h"
#include "service/SecretStore.h"
#include "service/Session.h"
#include "service/TokenExpiry.h"
#include "state/RealtimeStore.h"
#include "state/ServerStore.h"

#include <QCoro/QCoroTask>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <gtest/gtest.h>

using namespace parlino;
using parlino::realtime::HubClient;
using parlino::realtime::HubFailure;
using parlino::realtime::HubLink;
using parlino::state::RealtimeStore;
using parlino::test::FakeHubLink;
using parlino::test::waitUntil;

namespace {

// Nothing listens there: refreshes and presence requests fail at once.
const QString kNowhere = QStringLiteral("http://127.0.0.1:9");

// Builds a three-part token whose middle part is base64url JSON carrying an "exp" claim `seconds`
// after now and a "sub" claim, so the session reads the token as expiring then. The outer parts
// are fixed text.
QString tokenExpiringIn(double seconds)
{
    // Compact JSON keeps whitespace out of the payload before it is base64url encoded without
    // padding.
    const QByteArray payload =
        QJsonDocument(QJsonObject{{"exp", service::currentEpochSeconds() + seconds}, {"sub", "me"}})
            .toJson(QJsonDocument::Compact);
    return QStringLiteral("eyJhbGciOiJIUzI1NiJ9.") +
           QString::fromLatin1(
               payload.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)) +
           QStringLiteral(".signature");
}

// A task run to its end beside others; the test spins the loop until `done`.
struct Tracked
{
    // Set only after the wrapped task has returned, so a waitUntil predicate can poll it.
    bool done = false;
    HubFailure failure;
};

// Turns a HubFailure task into a void task so several calls can be in flight together. The
// shared_ptr keeps the result reachable after the task vector grows and moves its elements.
QCoro::Task<void> track(QCoro::Task<HubFailure> task, std::shared_ptr<Tracked> out)
{
    out->failure = co_await std::move(task);
    out->done = true;
}

class HubClientTest : public ::testing::Test
{
protected:
    // Origins are overridden before signIn and before HubClient is built, so every URL the session
    // or hub derives points at kNowhere.
    void SetUp() override
    {
        service::Endpoints::overrideOrigins(kNowhere, kNowhere);
        // A one-hour token, far above the 30-second margin that
        // RestartWithoutAUsableTokenStopsAndForgetsWishes relies on.
        signIn(3600);
        service::Member me;
        me.userId = QStringLiteral("me");
        // ownStatus reads this member's status, so the hub's presence updates for "me" become
        // visible to tests.
        servers.setMembers(QStringLiteral("s1"), {me});

        HubClient::Wiring wiring;
        // The lambda reads the member at call time, so a test may change preference before
        // starting.
        wiring.presencePreference = [this] { return preference; };
        wiring.publishPresence = [this](QString status) -> QCoro::Task<void> {
            published << status;
            co_return;
        };
        wiring.servers = &servers;
        // Time moves only when a test sets clockNs or a Ping invocation adds pingTakesNs. With the
        // default 3000000 ns, the round trip reads as 3 ms.
        wiring.monotonicNs = [this] { return clockNs; };
        wiring.linkFactory = [this](const HubLink::Settings& settings) {
            auto link = std::make_unique<FakeHubLink>(settings);
            // std::exchange gives the queued start errors to this link only and empties the queue,
            // so a link built by a later restart starts cleanly. nextFailing is copied and applies
            // to every later link.
            link->startErrors = std::exchange(nextStartErrors, {});
            link->failing = nextFailing;
            link->onInvoke = [this](const QString& method) {
                if (method == u"Ping")
                    clockNs += pingTakesNs;
            };
            // Only a QPointer is kept because the hub owns the link. The pointer becomes null once
            // the link is deleted, which the restart test accepts.
            links.emplace_back(link.get());
            return link;
        };
        // The hub is built last so the wiring lambdas can capture fields that are already
        // initialised. connect() follows so only statuses from the test body onward are recorded.
        hub = std::make_unique<HubClient>(session, store, std::move(wiring));
        connect();
    }

    void TearDown() override
    {
        // The hub goes first so it releases its links before their posted deletions are flushed.
        hub.reset();
        // Links are deleted later; let that happen inside the test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void connect()
    {
        // Tags each status with "+reconnecting" when the store reports a reconnection, so tests
        // compare one flat list of transitions.
        QObject::connect(&store, &RealtimeStore::statusChanged, [this] {
            statuses << store.status() + (store.reconnecting() ? "+reconnecting" : "");
        });
    }

    void signIn(double validForSeconds)
    {
        // The refresh token can never be redeemed because the service at kNowhere does not answer.
        session.saveSession({tokenExpiringIn(validForSeconds), QStringLiteral("refresh-token"),
                             QJsonObject{{"id", "me"}}});
    }

    // waitFor spins a nested event loop until the task finishes, so hub callbacks and fake link
    // events run meanwhile.
    static void run(QCoro::Task<void> task) { QCoro::waitFor(std::move(task)); }
    static HubFailure run(QCoro::Task<HubFailure> task) { return QCoro::waitFor(std::move(task)); }

    // Precondition: at least one link exists and the newest one has not been deleted.
    FakeHubLink& link() { return *links.back(); }
    // value(0) yields a default Member when the list is empty, giving an empty status instead of a
    // crash.
    QString ownStatus() const { return servers.members(QStringLiteral("s1")).value(0).status; }

    service::MemorySecretStore secrets;
    QNetworkAccessManager network;
    service::Session session{secrets, network};
    RealtimeStore store;
    state::ServerStore servers;
    QString preference = QStringLiteral("dnd");
    QStringList published;
    QStringList statuses;
    qint64 clockNs = 1000000000;
    qint64 pingTakesNs = 3000000;
    std::deque<signalr::HubError> nextStartErrors;
    QSet<QString> nextFailing;
    std::vector<QPointer<FakeHubLink>> links;
    std::unique_ptr<HubClient> hub;
};

// The second start is awaited first and already sees "connected", showing it waited on the shared
// start rather than opening its own link.
TEST_F(HubClientTest, ConcurrentStartsShareOneConnection)
{
    auto first = hub->startSignalR();
    auto second = hub->startSignalR();
    run(std::move(second));
    EXPECT_EQ(store.status(), "connected"); // the second caller waited for the shared start
    run(std::move(first));

    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(link().starts, 1);
    EXPECT_EQ(link().tokens, QStringList{session.accessToken().value()});
    // The expected retry schedule handed to the link: immediately, then after 1, 3, 5 and 10
    // seconds.
    EXPECT_EQ(link().settings.reconnectDelaysMs, (std::vector<int>{0, 1000, 3000, 5000, 10000}));
    EXPECT_EQ(link().settings.url, QUrl(kNowhere + "/hubs/chat"));
    EXPECT_EQ(link().calls, QStringList{"Ping"});
    // 3 ms comes from the default pingTakesNs of 3000000 ns added by the fake link during Ping.
    EXPECT_EQ(store.latencyMs(), 3);
    EXPECT_EQ(published, QStringList{"dnd"});
    EXPECT_EQ(ownStatus(), "dnd");
    EXPECT_EQ(statuses, (QStringList{"connecting", "connected"}));
}

// Joins one conversation, one channel and two servers, then drops and reconnects the same link.
// After that it gives up and checks that joined groups clear while desired servers stay.
TEST_F(HubClientTest, ReconnectionRejoinsEveryWishOnceInOrder)
{
    run(hub->startSignalR());
    run(hub->joinConversation("d1"));
    run(hub->joinChannel("c1"));
    run(hub->joinServer("s1"));
    run(hub->joinServer("s2"));
    link().calls.clear();

    // The drop clears latency but keeps the own status, since the link may still come back.
    link().drop();
    EXPECT_EQ(store.status(), "connecting");
    EXPECT_TRUE(store.reconnecting());
    EXPECT_FALSE(store.latencyMs().has_value());
    EXPECT_EQ(ownStatus(), "dnd");
    // Wishes made while reconnecting wait for the connection.
    EXPECT_FALSE(run(hub->joinChannel("c2")).has_value());
    EXPECT_TRUE(link().calls.isEmpty());

    // The replay goes servers first, then the one channel, then the conversation, with Ping last.
    // c2 replaced c1 while reconnecting, so only c2 is joined.
    link().reconnect();
    ASSERT_TRUE(waitUntil([&] { return store.latencyMs().has_value(); }));
    EXPECT_EQ(link().calls, (QStringList{"JoinServer s1", "JoinServer s2", "JoinChannel c2",
                                         "JoinConversation d1", "Ping"}));
    EXPECT_EQ(statuses,
              (QStringList{"connecting", "connected", "connecting+reconnecting", "connected"}));
    EXPECT_EQ(published, (QStringList{"dnd", "dnd"}));
    // Reconnection reuses the same link; no new link is built.
    EXPECT_EQ(links.size(), 1u);

    // Giving up sets the own status to "offline" and empties joined servers. The desired list
    // survives for a later start.
    link().giveUp();
    EXPECT_EQ(store.status(), "disconnected");
    EXPECT_FALSE(store.latencyMs().has_value());
    EXPECT_EQ(ownStatus(), "offline");
    EXPECT_TRUE(hub->groups().joinedServers().isEmpty());
    EXPECT_EQ(hub->groups().desiredServers(), (QStringList{"s1", "s2"}));
}

TEST_F(HubClientTest, FailedRejoinAfterReconnectionIsAnError)
{
    run(hub->startSignalR());
    run(hub->joinChannel("c1"));
    link().drop();
    // Failure is armed only after the first join succeeded, so only the rejoin during reconnection
    // is refused.
    link().failing = {"JoinChannel"};
    link().reconnect();
    ASSERT_TRUE(waitUntil([&] { return store.status() == "error"; }));
    EXPECT_FALSE(store.latencyMs().has_value());
}

TEST_F(HubClientTest, OverlappingSyncsSendEachJoinAndLeaveOnce)
{
    run(hub->startSignalR());
    run(hub->joinChannel("a"));
    link().calls.clear();
    // With hold set, the link leaves invocations unanswered until release, so every launch below
    // sees the leave still in flight.
    link().hold = true;

    std::vector<std::shared_ptr<Tracked>> calls;
    std::vector<QCoro::Task<void>> tasks;
    auto launch = [&](QCoro::Task<HubFailure> task) {
        calls.push_back(std::make_shared<Tracked>());
        tasks.push_back(track(std::move(task), calls.back()));
    };
    // Each of these reads the book while the first invocation is still out.
    launch(hub->leaveChannel("a"));
    launch(hub->syncGroups());
    launch(hub->joinServer("s1"));
    // A duplicate join while the first is pending must not produce a second JoinServer call.
    launch(hub->joinServer("s1"));
    launch(hub->syncGroups());
    launch(hub->joinChannel("b"));
    launch(hub->syncGroups());
    EXPECT_EQ(link().calls, QStringList{"LeaveChannel a"});

    ASSERT_TRUE(waitUntil([&] {
        // Each poll releases pending invocations, then checks whether every tracked call has
        // finished.
        link().release();
        return std::all_of(calls.begin(), calls.end(), [](const auto& c) { return c->done; });
    }));
    // Three syncs and a duplicate join add nothing. The final set (s1 joined, channel b) is sent
    // exactly once.
    EXPECT_EQ(link().calls, (QStringList{"LeaveChannel a", "JoinServer s1", "JoinChannel b"}));
    for (const auto& call : calls)
        EXPECT_FALSE(call->failure.has_value());
    EXPECT_EQ(hub->groups().joinedServers(), QStringList{"s1"});
    EXPECT_EQ(hub->groups().joinedChannel(), "b");
}

TEST_F(HubClientTest, GroupFailureReachesTheCallerAndKeepsWhatCompleted)
{
    run(hub->startSignalR());
    link().failing = {"JoinChannel"};
    run(hub->joinServer("s1"));
    // The channel join's failure reaches this caller, while the earlier server join stays recorded
    // and the connection stays "connected".
    const HubFailure failure = run(hub->joinChannel("c1"));
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->message, "JoinChannel refused");
    EXPECT_EQ(hub->groups().joinedServers(), QStringList{"s1"});
    EXPECT_FALSE(hub->groups().joinedChannel().has_value());
    EXPECT_EQ(store.status(), "connected");
}

TEST_F(HubClientTest, JoinBeforeStartLaunchesTheStart)
{
    // The join returns with no failure even though the hub was not started. It launches the start,
    // and the channel join follows after Ping.
    EXPECT_FALSE(run(hub->joinChannel("c1")).has_value());
    ASSERT_EQ(links.size(), 1u);
    ASSERT_TRUE(waitUntil([&] { return link().calls.contains("JoinChannel c1"); }));
    EXPECT_EQ(link().calls, (QStringList{"Ping", "JoinChannel c1"}));
    EXPECT_EQ(store.status(), "connected");
}

TEST_F(HubClientTest, JoinWithoutASessionOnlyRecordsTheWish)
{
    session.clearSession();
    // Without a session no link is created, yet s1 stays desired for a later start.
    EXPECT_FALSE(run(hub->joinServer("s1")).has_value());
    EXPECT_TRUE(links.empty());
    EXPECT_EQ(hub->groups().desiredServers(), QStringList{"s1"});
}

TEST_F(HubClientTest, LeavingAServerWhileDisconnectedForgetsIt)
{
    run(hub->startSignalR());
    run(hub->joinServer("s1"));
    link().giveUp();
    // Leaving while disconnected drops s1 from both lists, so the next start on a new link sends
    // only Ping.
    run(hub->leaveServer("s1"));
    EXPECT_TRUE(hub->groups().desiredServers().isEmpty());
    EXPECT_TRUE(hub->groups().joinedServers().isEmpty());
    run(hub->startSignalR());
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(link().calls, QStringList{"Ping"});
}

TEST_F(HubClientTest, RestartKeepsWishesAndStopForgetsThem)
{
    run(hub->startSignalR());
    run(hub->joinServer("s1"));
    run(hub->joinChannel("c1"));

    // A restart builds a second link and replays s1 and c1 after Ping.
    run(hub->restartSignalR());
    ASSERT_EQ(links.size(), 2u);
    // The first link may already be deleted (null QPointer); otherwise it must be disconnected.
    EXPECT_TRUE(!links[0] || links[0]->state() == HubLink::State::Disconnected);
    EXPECT_EQ(link().calls, (QStringList{"Ping", "JoinServer s1", "JoinChannel c1"}));
    EXPECT_EQ(store.status(), "connected");

    // Stop forgets the wishes, so the third link joins nothing.
    run(hub->stopSignalR());
    EXPECT_EQ(store.status(), "disconnected");
    EXPECT_EQ(ownStatus(), "offline");
    run(hub->startSignalR());
    ASSERT_EQ(links.size(), 3u);
    EXPECT_EQ(link().calls, QStringList{"Ping"});
}

TEST_F(HubClientTest, RestartWithoutAUsableTokenStopsAndForgetsWishes)
{
    run(hub->startSignalR());
    run(hub->joinServer("s1"));
    // A 10-second token is under the 30 seconds restart wants. The refresh fails at kNowhere, so
    // restart stops instead of building a link.
    signIn(10); // under the restart's 30 seconds, and the refresh cannot reach the service
    run(hub->restartSignalR());
    EXPECT_EQ(links.size(), 1u);
    EXPECT_EQ(store.status(), "disconnected");
    EXPECT_TRUE(hub->groups().desiredServers().isEmpty());
    EXPECT_EQ(ownStatus(), "offline");
}

TEST_F(HubClientTest, StopWhileStartingLeavesTheHubStopped)
{
    // The start is launched but not awaited, so stop runs while the link is still starting.
    auto start = hub->startSignalR();
    ASSERT_EQ(links.size(), 1u);
    run(hub->stopSignalR());
    run(std::move(start));
    EXPECT_EQ(store.status(), "disconnected");
    EXPECT_EQ(links.size(), 1u);
    // No presence is published because the start never completed.
    EXPECT_TRUE(published.isEmpty());
}

struct StartCase
{
    const char* name;
    std::vector<int> startErrorStatuses; // HTTP status of each refused start
    QSet<QString> failing;
    bool signedIn;
    const char* status;
    // Expected start count on the last link, or 0 when no link was built.
    int starts;
};

// Prints only the case name in gtest output.
void PrintTo(const StartCase& c, std::ostream* out)
{
    *out << c.name;
}

class HubClientStartFailures : public HubClientTest, public ::testing::WithParamInterface<StartCase>
{
};

TEST_P(HubClientStartFailures, SetTheStatus)
{
    const StartCase& c = GetParam();
    for (int status : c.startErrorStatuses)
        nextStartErrors.push_back({QStringLiteral("Status code '%1'").arg(status), status});
    nextFailing = c.failing;
    if (!c.signedIn)
        session.clearSession();
    else
        run(hub->joinServer("s1"));
    run(hub->startSignalR());
    // Some failures settle after startSignalR returns, so the test waits until the status leaves
    // "connecting".
    ASSERT_TRUE(waitUntil([&] { return store.status() != "connecting"; }));
    EXPECT_EQ(store.status(), c.status);
    EXPECT_FALSE(store.latencyMs().has_value());
    EXPECT_EQ(links.empty() ? 0 : link().starts, c.starts);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HubClientStartFailures,
    ::testing::Values(
        // The refresh after the 401 finds no service, so there is no second start.
        StartCase{"UnauthorizedWithoutRenewal", {401}, {}, true, "disconnected", 1},
        StartCase{"RefusedOtherwise", {503}, {}, true, "error", 1},
        StartCase{"GroupJoinRefused", {}, {"JoinServer"}, true, "error", 1},
        StartCase{"NoSession", {}, {}, false, "disconnected", 0}),
    [](const auto& c) { return std::string(c.param.name); });

// A Ping duration and the latency it should round to.
struct PingCase
{
    qint64 elapsedNs;
    int latencyMs;
};

void PrintTo(const PingCase& c, std::ostream* out)
{
    *out << c.elapsedNs << " ns";
}

class HubClientPing : public HubClientTest, public ::testing::WithParamInterface<PingCase>
{
};

// The duration is added to the fake clock during Ping. The cases show halves rounding up: 499999
// ns gives 0 and 500000 ns gives 1, while 1600000 ns gives 2.
TEST_P(HubClientPing, RoundsTheRoundTripToWholeMilliseconds)
{
    pingTakesNs = GetParam().elapsedNs;
    run(hub->startSignalR());
    EXPECT_EQ(store.latencyMs(), GetParam().latencyMs);
}

INSTANTIATE_TEST_SUITE_P(Cases, HubClientPing,
                         ::testing::Values(PingCase{0, 0}, PingCase{400000, 0}, PingCase{499999, 0},
                                           PingCase{500000, 1}, PingCase{1600000, 2},
                                           PingCase{20000000, 20}));

TEST_F(HubClientTest, FailingPingOnlyClearsTheLatency)
{
    nextFailing = {"Ping"};
    // A refused Ping leaves the connection up and only leaves latency unset.
    run(hub->startSignalR());
    EXPECT_EQ(store.status(), "connected");
    EXPECT_FALSE(store.latencyMs().has_value());
}

// Room c1 is throttled for 2000 ms: at +1999 ms the second c1 is dropped while d1, a separate
// room, is sent, and at +2000 ms c1 goes out again. The c2 sent during reconnection is dropped
// without starting a throttle window. Otherwise the c2 at about +9003 ms, after Ping added 3 ms,
// would be suppressed.
TEST_F(HubClientTest, TypingSignalsAreThrottledPerRoomAndDroppedWhileNotConnected)
{
    run(hub->sendTyping("c1")); // no connection: nothing, and nothing to throttle
    run(hub->startSignalR());
    link().calls.clear();

    const qint64 ms = 1000000;
    const qint64 start = clockNs;
    run(hub->sendTyping("c1"));
    clockNs = start + 1999 * ms;
    run(hub->sendTyping("c1"));
    run(hub->sendConversationTyping("d1"));
    clockNs = start + 2000 * ms;
    run(hub->sendTyping("c1"));
    link().drop();
    clockNs = start + 9000 * ms;
    run(hub->sendTyping("c2"));
    link().reconnect();
    ASSERT_TRUE(waitUntil([&] { return store.latencyMs().has_value(); }));
    run(hub->sendTyping("c2"));
    EXPECT_EQ(link().calls, (QStringList{"StartTyping c1", "StartConversationTyping d1",
                                         "StartTyping c1", "Ping", "StartTyping c2"}));
}

// Handlers registered before and after the first start still fire on the link built by restart.
// The lowercase "newmessage" reaching the NewMessage handler shows event names match regardless of
// case.
TEST_F(HubClientTest, HandlersStayOnThroughRestarts)
{
    int early = 0, late = 0;
    hub->on("NewMessage", [&](const QJsonArray&) { ++early; });
    run(hub->startSignalR());
    hub->on("MessageDeleted", [&](const QJsonArray&) { ++late; });
    link().deliver("NewMessage", {});
    link().deliver("MessageDeleted", {});
    run(hub->restartSignalR());
    ASSERT_EQ(links.size(), 2u);
    link().deliver("newmessage", {});
    link().deliver("MessageDeleted", {});
    EXPECT_EQ(early, 2);
    EXPECT_EQ(late, 2);
}

TEST_F(HubClientTest, SessionHooksRestartAndStopTheHub)
{
    // The hooks fill Session's restartRealtime and stopRealtime callbacks, which the test then
    // calls directly.
    hub->installSessionHooks();
    run(hub->startSignalR());
    run(hub->joinServer("s1"));
    ASSERT_TRUE(session.restartRealtime);
    run(session.restartRealtime());
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(link().calls, (QStringList{"Ping", "JoinServer s1"}));
    session.stopRealtime();
    EXPECT_EQ(store.status(), "disconnected");
    // Stopping through the session hook also forgets desired servers.
    EXPECT_TRUE(hub->groups().desiredServers().isEmpty());
}

} // namespace
