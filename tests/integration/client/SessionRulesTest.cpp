// The session and the shared client's request and response rules against the real service:
// one shared refresh, the 45/60 s validity rules, sign-out on unrecoverable failures and
// failures without any answer.

#include "ClientHarness.h"
#include "TestUtil.h"
#include "actions/BackgroundMarkRead.h"
#include "actions/RestEventReads.h"
#include "service/Endpoints.h"
#include "service/rest/AuthApi.h"
#include "service/rest/ConversationApi.h"
#include "service/rest/ServerApi.h"
#include "state/ReadStateStore.h"
#include "state/ServerStore.h"

#include <QJsonObject>

namespace parlino::test {
namespace {

using namespace parlino::service;

constexpr int kTokenLifetime = 900; // the service's default access token lifetime

class SessionRulesTest : public ServiceFixture
{
protected:
    void SetUp() override
    {
        ServiceFixture::SetUp();
        client = signedIn("demo");
        clearRecorded();
    }

    // Lets queued work (the interface reload) run.
    static void settle() { QCoreApplication::processEvents(QEventLoop::AllEvents, 50); }

    std::unique_ptr<TestClient> client;
};

TEST_F(SessionRulesTest, ConcurrentCallsNearExpiryShareOneRefresh)
{
    const QString oldToken = *client->session.accessToken();
    advanceClocks(*client, kTokenLifetime - 30);
    // The old token is refused from now on: a call sent with it would come back 401 and be
    // sent a second time, which the request count below would show.
    ASSERT_LT(service->control("POST", "/control/tokens/expire").status, 300);
    clearRecorded();

    std::vector<QCoro::Task<Result<ApiResponse>>> calls;
    for (int i = 0; i < 10; ++i)
        calls.push_back(client->api.get("/servers"));
    const auto results = awaitAll(calls);

    for (const auto& result : results) {
        ASSERT_TRUE(result.ok()) << result.error().status << ' '
                                 << result.error().code.toStdString();
        EXPECT_EQ(result.value().body.toArray().size(), 2); // the demo user's two servers
    }
    EXPECT_EQ(countRecorded("POST", "/auth/refresh"), 1);
    EXPECT_EQ(countRecorded("GET", "/servers"), 10);
    const QJsonArray log = recorded();
    ASSERT_FALSE(log.isEmpty());
    EXPECT_EQ(log.first().toObject().value("path").toString(), "/api/auth/refresh")
        << "every call waited for the refresh before it was sent";
    EXPECT_NE(*client->session.accessToken(), oldToken);
    EXPECT_EQ(client->realtimeRestarts, 0) << "the request rule asks for no hub restart";
}

TEST_F(SessionRulesTest, TokenFiftySecondsFromExpiryIsKeptByApiButRenewedByFetch)
{
    const QString oldToken = *client->session.accessToken();
    advanceClocks(*client, kTokenLifetime - 50);
    clearRecorded();

    ASSERT_TRUE(sync(client->api.get("/servers")).ok());
    EXPECT_EQ(countRecorded("POST", "/auth/refresh"), 0);
    EXPECT_EQ(*client->session.accessToken(), oldToken);

    const auto response = sync(client->session.authorizedFetch(
        {"GET", QUrl(Endpoints::apiBaseUrl() + "/servers"), {}, {}}));
    ASSERT_TRUE(response.has_value());
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(countRecorded("POST", "/auth/refresh"), 1);
    EXPECT_NE(*client->session.accessToken(), oldToken);
    EXPECT_EQ(client->realtimeRestarts, 0);
}

TEST_F(SessionRulesTest, AuthorizedFetchWithoutTokenSendsNothing)
{
    client->session.clearSession();
    clearRecorded();
    const auto response = sync(client->session.authorizedFetch(
        {"GET", QUrl(Endpoints::apiBaseUrl() + "/friends"), {}, {}}));
    EXPECT_FALSE(response.has_value());
    EXPECT_TRUE(recorded().isEmpty());
}

TEST_F(SessionRulesTest, AuthorizedFetchRetriesOnceAfterUnauthorized)
{
    const QString oldToken = *client->session.accessToken();
    ASSERT_LT(service->control("POST", "/control/tokens/expire").status, 300);
    const auto response = sync(client->session.authorizedFetch(
        {"GET", QUrl(Endpoints::apiBaseUrl() + "/friends"), {}, {}}));
    ASSERT_TRUE(response.has_value());
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(countRecorded("GET", "/friends"), 2);
    EXPECT_EQ(countRecorded("POST", "/auth/refresh"), 1);
    EXPECT_NE(*client->session.accessToken(), oldToken);
    EXPECT_EQ(client->realtimeRestarts, 1) << "a fetch's forced refresh restarts the hub";
}

TEST_F(SessionRulesTest, UnauthorizedRefreshCallIsNeitherRetriedNorRenewed)
{
    const QString token = *client->session.accessToken();
    const auto result = sync(authApi::refresh(client->api, "not-a-refresh-token"));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().status, 401);
    EXPECT_EQ(result.error().code, "auth.refresh_token_invalid");
    EXPECT_FALSE(result.error().signedOut);
    settle();
    EXPECT_EQ(countRecorded("POST", "/auth/refresh"), 1);
    EXPECT_EQ(client->session.accessToken(), token);
    EXPECT_EQ(client->reloads, 0);
}

TEST_F(SessionRulesTest, RetriedRequestFailingAgainIsAFailureWithoutSignOut)
{
    inject({{"path", "/api/servers"}, {"method", "GET"}, {"status", 401}, {"times", 2}});
    const auto result = sync(serverApi::getAll(client->api));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().status, 401);
    EXPECT_FALSE(result.error().signedOut);
    settle();
    EXPECT_EQ(countRecorded("GET", "/servers"), 2);
    EXPECT_EQ(countRecorded("POST", "/auth/refresh"), 1);
    EXPECT_TRUE(client->session.accessToken().has_value());
    EXPECT_EQ(client->reloads, 0);
    EXPECT_EQ(client->realtimeRestarts, 1) << "the renewal after a 401 restarts the hub";
}

TEST_F(SessionRulesTest, UnrecoverableUnauthorizedSignsOutOnce)
{
    struct Case
    {
        const char* name;
        QString refreshToken;
        int refreshRequests;
    };
    const Case cases[] = {{"missing refresh token", QString(), 0},
                          {"rejected refresh token", "revoked-refresh-token", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestClient signedOut;
        const SessionResponse login = signedOut.signIn("demo", service->demoPassword());
        signedOut.session.saveSession({login.accessToken, c.refreshToken, login.user.toJson()});
        ASSERT_LT(service->control("POST", "/control/tokens/expire").status, 300);
        clearRecorded();
        // A slow request is still out when the sign-out happens; its own 401 comes later.
        inject({{"path", "/api/friends"}, {"delayMs", 1500}, {"times", 1}});

        auto late = signedOut.api.get("/friends");
        std::vector<QCoro::Task<Result<ApiResponse>>> calls;
        for (int i = 0; i < 3; ++i)
            calls.push_back(signedOut.api.get("/servers"));
        for (const auto& result : awaitAll(calls)) {
            ASSERT_FALSE(result.ok());
            EXPECT_EQ(result.error().status, 401);
            EXPECT_TRUE(result.error().signedOut) << "nothing is shown for the failed request";
        }
        settle();
        EXPECT_FALSE(signedOut.session.accessToken().has_value());
        EXPECT_FALSE(signedOut.session.storedUser().has_value());
        EXPECT_EQ(signedOut.reloads, 1);
        EXPECT_EQ(signedOut.realtimeStops, 1);

        const auto lateResult = sync(std::move(late));
        ASSERT_FALSE(lateResult.ok());
        EXPECT_TRUE(lateResult.error().signedOut);
        settle();
        EXPECT_EQ(signedOut.reloads, 1)
            << "a request that fails after the sign-out reloads nothing";
        EXPECT_EQ(countRecorded("POST", "/auth/refresh"), c.refreshRequests);
        ASSERT_LT(service->control("DELETE", "/control/inject").status, 300);
    }
}

TEST_F(SessionRulesTest, UnauthorizedSignInIsAnOrdinaryFailure)
{
    TestClient signedOut;
    const auto result = sync(authApi::login(signedOut.api, "demo", "not-the-password"));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().status, 401);
    EXPECT_EQ(result.error().code, "auth.invalid_credentials");
    EXPECT_FALSE(result.error().signedOut) << "the sign-in view shows this failure";
    settle();
    EXPECT_EQ(signedOut.reloads, 0);
    EXPECT_EQ(countRecorded("POST", "/auth/refresh"), 0);
}

TEST_F(SessionRulesTest, PlatformWideRestrictionSignsOutOtherForbiddenDoesNot)
{
    struct Case
    {
        const char* name;
        std::function<void(TestClient&)> arrange;
        bool signsOut;
    };
    auto injected403 = [this](const QString& message) {
        return [this, message](TestClient&) {
            inject({{"path", "/api/servers"},
                    {"status", 403},
                    {"body", QJsonObject{{"code", "auth.platform_banned"}, {"message", message}}}});
        };
    };
    auto ban = [this](TestClient& user, bool banned) {
        const ControlAnswer answer =
            service->control("POST", "/control/users/" + user.currentUserId() + "/platform-ban",
                             QJsonObject{{"banned", banned}});
        EXPECT_LT(answer.status, 300);
    };
    // The service's own ban comes last: a banned account cannot sign in for the next case.
    const Case cases[] = {
        {"Turkish wording", injected403("Hesabınız platform genelinde kısıtlandı."), true},
        {"wording inside a longer text", injected403("Access is blocked platform-wide for now"),
         true},
        {"another restriction", injected403("You are restricted in this server."), false},
        {"banned by the service", [&](TestClient& user) { ban(user, true); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestClient user;
        user.signIn("demo", service->demoPassword());
        c.arrange(user);
        const auto result = sync(serverApi::getAll(user.api));
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().status, 403);
        EXPECT_EQ(result.error().signedOut, c.signsOut);
        settle();
        EXPECT_EQ(user.session.accessToken().has_value(), !c.signsOut);
        EXPECT_EQ(user.reloads, c.signsOut ? 1 : 0);
        EXPECT_EQ(user.realtimeStops, c.signsOut ? 1 : 0);
        ASSERT_LT(service->control("DELETE", "/control/inject").status, 300);
    }
}

TEST_F(SessionRulesTest, PermissionFailureIsAnOrdinaryForbidden)
{
    const QList<Server> servers = PARLINO_OK(sync(serverApi::getAll(client->api)));
    const auto foreign = std::find_if(servers.begin(), servers.end(), [&](const Server& s) {
        return s.ownerId != client->currentUserId();
    });
    ASSERT_NE(foreign, servers.end());
    const auto result = sync(serverApi::deleteServer(client->api, foreign->id));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().status, 403);
    EXPECT_EQ(result.error().code, "messages.operation_forbidden");
    EXPECT_EQ(result.error().metadata.value("permission").toString(), "Owner");
    EXPECT_FALSE(result.error().signedOut);
    settle();
    EXPECT_TRUE(client->session.accessToken().has_value());
    EXPECT_EQ(client->reloads, 0);
}

TEST_F(SessionRulesTest, NoAnswerAtAllIsNoResponse)
{
    // The service ends while a request waits for its answer, then nothing listens any more.
    inject({{"path", "/api/servers"}, {"delayMs", 60000}});
    auto pending = serverApi::getAll(client->api);
    ASSERT_TRUE(waitUntil([&] { return countRecorded("GET", "/servers") == 1; }));
    service.reset();

    const auto cut = sync(std::move(pending));
    ASSERT_FALSE(cut.ok());
    EXPECT_TRUE(cut.error().noResponse);
    EXPECT_EQ(cut.error().status, 0);

    const auto refused = sync(serverApi::getAll(client->api));
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error().noResponse);

    for (const auto* error : {&cut.error(), &refused.error()})
        EXPECT_FALSE(error->signedOut);
    settle();
    EXPECT_TRUE(client->session.accessToken().has_value()) << "a network failure keeps the session";
    EXPECT_EQ(client->reloads, 0);
}

TEST_F(SessionRulesTest, IdsMadeOfDotsNeverReachAnotherPath)
{
    struct Case
    {
        QString serverId;
        bool sent;
    };
    // "." and ".." would name the servers list or the API root; "..." is an ordinary (unknown) id.
    const Case cases[] = {{".", false}, {"..", false}, {"...", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.serverId.toStdString());
        clearRecorded();
        const auto result = sync(serverApi::getChannels(client->api, c.serverId));
        ASSERT_FALSE(result.ok());
        EXPECT_FALSE(result.error().noResponse);
        EXPECT_EQ(result.error().status != 0, c.sent);
        const QJsonArray log = recorded();
        EXPECT_EQ(log.size(), c.sent ? 1 : 0);
        for (const QJsonValue& entry : log)
            EXPECT_EQ(entry.toObject().value("path").toString(), "/api/servers/.../channels");
    }
}

TEST_F(SessionRulesTest, BackgroundCallsRetryOnceAndNeverSignOut)
{
    const QList<Server> servers = PARLINO_OK(sync(serverApi::getAll(client->api)));
    const QList<ConversationSummary> conversations =
        PARLINO_OK(sync(conversationApi::getAll(client->api)));
    ASSERT_FALSE(servers.isEmpty());
    ASSERT_FALSE(conversations.isEmpty());
    const QString serverId = servers.first().id;
    const QString conversationId = conversations.first().id;

    // Each call answers whether it got what it asked for.
    struct Call
    {
        const char* name;
        std::function<QCoro::Task<bool>(actions::RestEventReads&, ApiClient&)> run;
        QByteArray method;
        QString path; // the request that meets the expired token
    };
    const Call calls[] = {
        {"friends overview re-read",
         [](actions::RestEventReads& reads, ApiClient&) -> QCoro::Task<bool> {
             co_return (co_await reads.friendsOverview()).has_value();
         },
         "GET", "/friends"},
        {"conversation re-read",
         [conversationId](actions::RestEventReads& reads, ApiClient&) -> QCoro::Task<bool> {
             const QString id = conversationId;
             co_return (co_await reads.conversationSummary(id)).has_value();
         },
         "GET", "/conversations/" + conversationId},
        {"server reload",
         [serverId](actions::RestEventReads& reads, ApiClient&) -> QCoro::Task<bool> {
             const QString id = serverId;
             co_return (co_await reads.loadServerSnapshot(id)).has_value();
         },
         "GET", "/servers/" + serverId},
        {"mark read",
         [](actions::RestEventReads&, ApiClient& api) -> QCoro::Task<bool> {
             const QString id = QStringLiteral("no-such-notification");
             co_await actions::markNotificationReadInBackground(api, id);
             co_return true;
         },
         "POST", "/notifications/read"},
    };
    for (const bool refreshWorks : {true, false}) {
        for (const Call& call : calls) {
            SCOPED_TRACE(std::string(call.name) + (refreshWorks ? ", renewed" : ", not renewed"));
            TestClient user;
            const SessionResponse login = user.signIn("demo", service->demoPassword());
            if (!refreshWorks)
                user.session.saveSession({login.accessToken, "revoked", login.user.toJson()});
            state::ServerStore serverStore;
            state::ReadStateStore readState;
            actions::RestEventReads reads(user.api, {&serverStore, &readState, nullptr});
            ASSERT_LT(service->control("POST", "/control/tokens/expire").status, 300);
            clearRecorded();

            const bool answered = sync(call.run(reads, user.api));
            settle();
            if (refreshWorks && QByteArray(call.method) == "GET") {
                EXPECT_TRUE(answered);
            }
            // Sent once more after a renewal; without one the 401 is the answer.
            EXPECT_EQ(countRecorded(call.method, call.path), refreshWorks ? 2 : 1);
            EXPECT_GE(countRecorded("POST", "/auth/refresh"), 1);
            if (refreshWorks)
                EXPECT_GE(user.realtimeRestarts, 1) << "a forced renewal restarts the hub";
            else
                EXPECT_EQ(user.realtimeRestarts, 0);
            EXPECT_TRUE(user.session.accessToken().has_value());
            EXPECT_EQ(user.reloads, 0);
            EXPECT_EQ(user.realtimeStops, 0);
        }
    }
}

TEST_F(SessionRulesTest, BackgroundCallsNeedATokenAndEnoughOfItsLife)
{
    // A token 40 s from its end is enough for a read mark (30 s) but not for a re-read (60 s).
    advanceClocks(*client, kTokenLifetime - 40);
    const QString oldToken = *client->session.accessToken();
    clearRecorded();
    QCoro::waitFor(actions::markNotificationReadInBackground(client->api, "no-such-notification"));
    EXPECT_EQ(countRecorded("POST", "/notifications/read"), 1);
    EXPECT_EQ(countRecorded("POST", "/auth/refresh"), 0);
    EXPECT_EQ(*client->session.accessToken(), oldToken);

    state::ServerStore serverStore;
    state::ReadStateStore readState;
    actions::RestEventReads reads(client->api, {&serverStore, &readState, nullptr});
    EXPECT_TRUE(sync(reads.friendsOverview()).has_value());
    EXPECT_EQ(countRecorded("POST", "/auth/refresh"), 1);
    EXPECT_NE(*client->session.accessToken(), oldToken);

    client->session.clearSession();
    clearRecorded();
    EXPECT_FALSE(sync(reads.friendsOverview()).has_value());
    QCoro::waitFor(actions::markNotificationReadInBackground(client->api, "no-such-notification"));
    EXPECT_TRUE(recorded().isEmpty()) << "nothing is sent without a session";
}

} // namespace
} // namespace parlino::test
