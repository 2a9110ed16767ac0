// The router on a real hub connection to the local service: events raised by another user's
// REST calls, and events pushed through the control interface, land in the stores.

#include "LocalServiceProcess.h"
#include "TestUtil.h"
#include "actions/RestEventReads.h"
#include "host/platform/fake/FakeNotifier.h"
#include "i18n/Language.h"
#include "realtime/events/EventTimers.h"
#include "realtime/events/HubEventRouter.h"
#include "realtime/notifications/NotificationBridge.h"
#include "realtime/signalr/HubConnection.h"
#include "service/ApiClient.h"
#include "service/Endpoints.h"
#include "service/SecretStore.h"
#include "service/Session.h"
#include "state/AuthStore.h"
#include "state/ConversationStore.h"
#include "state/FriendsStore.h"
#include "state/MessageStore.h"
#include "state/ReadStateStore.h"
#include "state/RealtimeStore.h"
#include "state/ServerStore.h"
#include "state/notifications/NotificationStore.h"

#include <QCoro/QCoroTask>
#include <QNetworkAccessManager>
#include <gtest/gtest.h>

namespace parlino::test {
namespace {

using namespace parlino::realtime;
using actions::RestEventReads;
using state::NotificationStore;

template <typename T>
QCoro::Task<> keepResult(QCoro::Task<T> task, std::shared_ptr<std::optional<T>> out)
{
    out->emplace(co_await task);
}

// Hub results have no empty state, so QCoro::waitFor cannot hold them.
template <typename T> std::optional<T> finish(QCoro::Task<T> task)
{
    // keepResult's own task is discarded. The result is seen only through out, which is filled
    // when the hub call finishes.
    auto out = std::make_shared<std::optional<T>>();
    keepResult(std::move(task), out);
    // Gives up after 10 seconds and then returns an empty optional.
    waitUntil([&] { return out->has_value(); }, 10000);
    return *out;
}

template <typename T> bool succeeded(QCoro::Task<T> task)
{
    // False both when the call does not finish in time and when it finishes with a result whose
    // ok() is false.
    const auto result = finish(std::move(task));
    return result && result->ok();
}

class HubEventsEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every later step needs the local service process, so a failed start stops here and
        // prints its startup log.
        ASSERT_TRUE(service.isRunning()) << service.startupLog().toStdString();
        // Points both origins used by Endpoints at the local service, so REST calls and the hub
        // URL reach the same process.
        service::Endpoints::overrideOrigins(service.origin(), service.origin());

        const QJsonObject me = login(service.demoIdentifier());
        ASSERT_FALSE(me.isEmpty());
        const auto record = service::SessionRecord::fromJson(me);
        ASSERT_TRUE(record);
        // The demo login is the client's own user. It is stored in the session and the auth store
        // so the router and REST reads act as that user.
        session.saveSession(*record);
        auth.setAuth(service::CurrentUser::fromJson(record->user), record->accessToken,
                     record->refreshToken);
        m_token = record->accessToken;
        ownId = record->user.value("id").toString();

        // A second user whose REST calls raise the hub events that this client should receive.
        const QJsonObject ada = login(QStringLiteral("ada"));
        adaToken = ada.value("accessToken").toString();
        adaId = ada.value("user").toObject().value("id").toString();
        ASSERT_FALSE(adaToken.isEmpty());

        // The seeded server and channel are found by name, because the service assigns their ids.
        for (const QJsonValue& s :
             service.service("GET", "/api/servers", {}, m_token).json.toArray()) {
            if (s.toObject().value("name").toString() == "Parlino Lounge")
                loungeId = s.toObject().value("id").toString();
        }
        ASSERT_FALSE(loungeId.isEmpty());
        for (const QJsonValue& c :
             service.service("GET", "/api/servers/" + loungeId + "/channels", {}, m_token)
                 .json.toArray()) {
            if (c.toObject().value("name").toString() == "general")
                generalId = c.toObject().value("id").toString();
        }
        ASSERT_FALSE(generalId.isEmpty());

        signalr::HubConnection::Options options;
        options.accessTokenFactory = [token = m_token]() -> QCoro::Task<std::optional<QString>> {
            co_return std::optional<QString>(token); // a copy: co_return moves lvalues
        };
        hub = std::make_unique<signalr::HubConnection>(QUrl(service::Endpoints::hubUrl()), options);
        // Handlers are registered before start so that no event arriving right after connecting is
        // missed.
        router.registerOn(*hub);
        ASSERT_TRUE(succeeded(hub->start()));
        // Joining the server and channel groups is what makes group-targeted events reach this
        // connection. Both joins must succeed before any test runs.
        ASSERT_TRUE(succeeded(hub->invoke("JoinServer", {loungeId})));
        ASSERT_TRUE(succeeded(hub->invoke("JoinChannel", {generalId})));
    }

    void TearDown() override
    {
        // SetUp may stop at an ASSERT before the hub exists.
        if (hub)
            hub->stop();
    }

    QJsonObject login(const QString& identifier)
    {
        // Uses the shared demo password. On failure the caller sees an empty object and asserts on
        // it.
        return service
            .service("POST", "/api/auth/login",
                     QJsonObject{{"identifier", identifier}, {"password", service.demoPassword()}})
            .json.toObject();
    }

    const service::ChannelMessage* findMessage(const QString& content)
    {
        // The store's messages are copied into a member so the returned pointer stays valid until
        // the next findMessage call replaces the list.
        m_messages = messages.messages(generalId);
        for (const auto& m : m_messages) {
            if (m.content == content)
                return &m;
        }
        return nullptr;
    }

    LocalServiceProcess service;
    QString ownId, adaId, adaToken, loungeId, generalId;

    std::optional<QString> storedUser;
    // The storage callbacks keep the serialized user in storedUser and read it back from there.
    state::AuthStore auth{state::AuthStorage{
        [this](const QString&, const QString&, const QString& json) { storedUser = json; },
        [this](const QString& json) { storedUser = json; }, [this] { return storedUser; },
        [] { return true; }}};
    service::MemorySecretStore secrets;
    QNetworkAccessManager network;
    service::Session session{secrets, network};
    service::ApiClient api{session, network};
    state::MessageStore messages;
    state::ServerStore servers;
    state::ConversationStore conversations;
    state::FriendsStore friends;
    state::ReadStateStore readState;
    NotificationStore notifications;
    state::RealtimeStore typing;
    QtEventTimers timers;
    // Event-driven REST reloads, for example after a layout change, fill the server and read-state
    // stores through the client's ApiClient with the session token.
    RestEventReads reads{api, {&servers, &readState, nullptr}};
    host::FakeNotifier notifier;
    NotificationBridge bridge{notifier, [] { return true; }, [] {}};
    // Declared after every store it refers to, so those stores are constructed before the router
    // and destroyed after it.
    HubEventRouter router{HubEventContext{
        .messages = messages,
        .servers = servers,
        .conversations = conversations,
        .friends = friends,
        .readState = readState,
        .auth = auth,
        .notifications = notifications,
        .realtime = typing,
        .reads = reads,
        .timers = timers,
        .voice = nullptr,
        .systemNotification =
            [this](const state::ClientNotification& n) { bridge.showSystemNotification(n); },
        .leaveChannel = {},
        .leaveServer = {},
        .showToast = {},
    }};
    // Declared last so it is destroyed first, before the router and stores its handlers write to.
    std::unique_ptr<signalr::HubConnection> hub;

private:
    QString m_token;
    QList<service::ChannelMessage> m_messages;
};

TEST_F(HubEventsEndToEndTest, AnotherUsersPostAndReactionReachTheMessageStore)
{
    const auto posted =
        service.service("POST", "/api/channels/" + generalId + "/messages",
                        QJsonObject{{"content", "from ada over the hub"}}, adaToken);
    // 201 is the created status for a new message.
    ASSERT_EQ(posted.status, 201);
    const QString messageId = posted.json.toObject().value("id").toString();

    // The message reaches the store only through the hub event, because the test does not fetch
    // messages itself.
    ASSERT_TRUE(waitUntil([&] { return findMessage("from ada over the hub") != nullptr; }));
    EXPECT_EQ(findMessage("from ada over the hub")->authorId, adaId);
    // A message from another user in a channel the client does not show counts as one unread.
    EXPECT_EQ(readState.count(generalId), 1) << "the channel is not on screen";

    const auto reacted = service.service(
        "PUT", "/api/channels/" + generalId + "/messages/" + messageId + "/reactions/me",
        QJsonObject{{"unicodeEmoji", QStringLiteral("👍")}}, adaToken);
    // Any 2xx status is accepted.
    ASSERT_EQ(reacted.status / 100, 2) << reacted.json.toString().toStdString();
    ASSERT_TRUE(waitUntil([&] {
        const auto* m = findMessage("from ada over the hub");
        return m && !m->reactions.isEmpty();
    }));
    const auto* message = findMessage("from ada over the hub");
    EXPECT_EQ(message->reactions.at(0).unicodeEmoji, QStringLiteral("👍"));
    EXPECT_EQ(message->reactions.at(0).count, 1);
    // The reaction is Ada's, not the logged-in user's, so the flag stays false while the count is
    // 1.
    EXPECT_FALSE(message->reactions.at(0).reactedByCurrentUser);
}

TEST_F(HubEventsEndToEndTest, ServerChangesReloadOverRestAndProfileUpdatesFollow)
{
    // A pushed layout change makes the client read the whole server back over REST.
    const auto pushed =
        service.control("POST", "/control/hub/events",
                        QJsonObject{{"event", "ChannelLayoutChanged"},
                                    {"arguments", QJsonArray{QJsonObject{{"serverId", loungeId}}}},
                                    {"group", "server:" + loungeId}});
    ASSERT_EQ(pushed.status / 100, 2);
    // Before this push the server store holds no members for the Lounge, so a non-empty member
    // list shows that the REST reload ran.
    ASSERT_TRUE(waitUntil([&] { return !servers.members(loungeId).isEmpty(); }));
    EXPECT_FALSE(servers.channels(loungeId).isEmpty());
    EXPECT_FALSE(servers.roles(loungeId).isEmpty());

    // The rename is made over REST only. Its arrival in the member list has to come through the
    // hub.
    const auto renamed = service.service("PATCH", "/api/users/me",
                                         QJsonObject{{"displayName", "Ada Renamed"}}, adaToken);
    ASSERT_EQ(renamed.status / 100, 2);
    const auto adaName = [&] {
        for (const auto& m : servers.members(loungeId)) {
            if (m.userId == adaId)
                return m.displayName;
        }
        return QString();
    };
    // waitUntil's default timeout applies here.
    ASSERT_TRUE(waitUntil([&] { return adaName() == "Ada Renamed"; }));
}

TEST_F(HubEventsEndToEndTest, PushedNotificationIsCountedAndShownInTheBackground)
{
    // channelId points at a channel the client has not joined, so the notification is not tied to
    // the open channel.
    const QJsonObject record{{"id", "n-pushed"},
                             {"type", "user_tagged"},
                             {"serverId", loungeId},
                             {"serverName", "Parlino Lounge"},
                             {"channelId", "elsewhere"},
                             {"channelName", "random"},
                             {"actor", QJsonObject{{"userId", adaId}, {"displayName", "Ada"}}},
                             {"body", "ping"},
                             {"isRead", false},
                             {"createdAt", "2024-06-01T12:00:00.000Z"},
                             {"readAt", QJsonValue::Null}};
    const auto pushed = service.control("POST", "/control/hub/events",
                                        QJsonObject{{"event", "NotificationCreated"},
                                                    {"arguments", QJsonArray{record}},
                                                    {"userId", ownId}});
    ASSERT_EQ(pushed.status / 100, 2);
    ASSERT_TRUE(waitUntil([&] { return notifications.unreadCount() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return notifier.shown().size() == 1; }));
    // The title expected here is the actor's name and the server name joined by a middle dot. The
    // body is the channel name with # before the notification text.
    EXPECT_EQ(notifier.shown().at(0).title, QStringLiteral("Ada \u00b7 Parlino Lounge"));
    EXPECT_EQ(notifier.shown().at(0).body, QStringLiteral("#random: ping"));
}

} // namespace
} // namespace parlino::test
