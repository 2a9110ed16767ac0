// Hub events applied per second through the router into the stores: new messages into a channel
// of 10,000 (with and without a list model following it, and through the application's own
// router with the timeline of the channel on screen), reaction updates inside it and inside a
// conversation of 10,000, typing and presence.
#include "BenchSupport.h"
#include "context/AppContext.h"
#include "realtime/events/EventReads.h"
#include "realtime/events/EventTimers.h"
#include "realtime/events/HubEventRouter.h"
#include "service/Endpoints.h"
#include "service/SecretStore.h"
#include "state/AppState.h"
#include "state/AuthStore.h"
#include "state/ConversationStore.h"
#include "state/FriendsStore.h"
#include "state/MessageStore.h"
#include "state/ReadStateStore.h"
#include "state/RealtimeStore.h"
#include "state/ServerStore.h"
#include "state/notifications/NotificationStore.h"
#include "views/timeline/MessageListModel.h"
#include "views/timeline/TimelineModel.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>
#include <QTcpServer>
#include <QTimer>
#include <benchmark/benchmark.h>

using namespace parlino;
using namespace parlino::bench;
using namespace parlino::realtime;
using state::NotificationStore;

namespace {

QString uuidLike(int n)
{
    return QStringLiteral("6f1c2a4e-%1-4b7d-9c3e-5a8f0b2d%2")
        .arg(n % 10000, 4, 10, QLatin1Char('0'))
        .arg(n, 4, 16, QLatin1Char('0'));
}

const QString kChannel = QStringLiteral("1d7a0c55-8e1b-4c2a-9f3d-0b6e2a7c4d10");
const QString kServer = QStringLiteral("5c2b9e14-7a3d-4f6e-8b1c-2d4f6a8c0e21");
constexpr double kNewMessageGoalPerSecond = 100000;

// A NewMessage payload shaped like the service's.
QJsonObject messagePayload(int n)
{
    return QJsonObject{
        {"id", uuidLike(n)},
        {"channelId", kChannel},
        {"authorId", uuidLike(1000000 + n % 12)},
        {"authorDisplayName", QStringLiteral("Member %1").arg(n % 12)},
        {"authorUsername", QStringLiteral("member_%1").arg(n % 12)},
        {"authorAvatarUrl", QJsonValue()},
        {"content",
         QStringLiteral("Message %1: did anyone look at the build from this morning?").arg(n)},
        {"createdAt", QStringLiteral("2024-05-01T10:%1:%2.000Z")
                          .arg((n / 60) % 60, 2, 10, QLatin1Char('0'))
                          .arg(n % 60, 2, 10, QLatin1Char('0'))},
        {"editedAt", QJsonValue()},
        {"pinnedAt", QJsonValue()},
        {"isDeleted", false},
        {"replyTo", QJsonValue()},
        {"attachments", QJsonArray{}},
        {"reactions", QJsonArray{}},
        {"linkPreview", QJsonValue()},
    };
}

// Re-reads never happen for the events measured here.
class NoReads : public EventReads
{
public:
    QCoro::Task<std::optional<service::FriendsOverview>> friendsOverview() override
    {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<service::ConversationSummary>> conversationSummary(QString) override
    {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<QList<service::Channel>>> loadServerSnapshot(QString) override
    {
        co_return std::nullopt;
    }
    void markNotificationRead(const QString&) override {}
};

// The application's stores with a router over them, and a channel of 10,000 messages.
struct Client
{
    Client()
    {
        QList<service::ChannelMessage> history;
        history.reserve(10000);
        for (int n = 0; n < 10000; ++n)
            history.append(service::ChannelMessage::fromJson(messagePayload(n)));
        messages.setMessages(kChannel, history, true, std::nullopt);
        service::CurrentUser me;
        me.id = QStringLiteral("own-user");
        auth.setAuth(me, QStringLiteral("a"), QStringLiteral("r"));
        QList<service::Member> members;
        for (int n = 0; n < 1000; ++n) {
            service::Member m;
            m.userId = uuidLike(1000000 + n);
            m.status = QStringLiteral("online");
            members.append(m);
        }
        servers.setMembers(QStringLiteral("server"), members);
    }

    std::optional<QString> storedUser;
    state::AuthStorage storage{[](const QString&, const QString&, const QString&) {},
                               [this](const QString& json) { storedUser = json; },
                               [this] { return storedUser; }, [] { return true; }};
    state::AuthStore auth{storage};
    state::MessageStore messages;
    state::ServerStore servers;
    state::ConversationStore conversations;
    state::FriendsStore friends;
    state::ReadStateStore readState;
    NotificationStore notifications;
    state::RealtimeStore typing;
    NoReads reads;
    QtEventTimers timers;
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
    }};
};

void BM_NewMessageInto10k(benchmark::State& state)
{
    constexpr int kEvents = 20000;
    Client client;
    views::MessageListModel model;
    if (state.range(0) != 0)
        model.follow(&client.messages, kChannel);
    QList<QJsonArray> events;
    events.reserve(kEvents);
    for (int n = 0; n < kEvents; ++n)
        events.append(QJsonArray{messagePayload(10000 + n)});
    const QString name = QStringLiteral("NewMessage");
    qsizetype next = 0;
    for (auto _ : state)
        client.router.handle(name, events.at(next++));
    state.SetItemsProcessed(state.iterations());
    state.counters["goal_per_s"] = kNewMessageGoalPerSecond;
    state.SetLabel(state.range(0) != 0 ? "with model" : "store only");
    if (client.messages.messageCount(kChannel) != 10000 + state.iterations())
        state.SkipWithError("messages were not applied");
}
BENCHMARK(BM_NewMessageInto10k)->Arg(0)->Arg(1)->Iterations(20000);

// As in the application: its own router and stores, the channel of 10,000 active in its server,
// and the timeline model (with its list model) showing it, the reader at the newest message.
void BM_NewMessageInto10kOnScreen(benchmark::State& state)
{
    constexpr int kEvents = 20000;
    service::Endpoints::overrideOrigins(deadOrigin(), deadOrigin());
    service::MemorySecretStore secrets;
    context::AppContext app(secrets);
    state::AppState& stores = app.state();
    service::CurrentUser me;
    me.id = QStringLiteral("own-user");
    stores.auth.setAuth(me, QStringLiteral("a"), QStringLiteral("r"));
    service::Server server;
    server.id = kServer;
    server.name = QStringLiteral("Bench");
    stores.servers.setServers({server});
    service::Channel channel;
    channel.id = kChannel;
    channel.serverId = kServer;
    channel.name = QStringLiteral("general");
    channel.type = QStringLiteral("text");
    stores.servers.setChannels(kServer, {channel});
    stores.servers.setActiveServer(kServer);
    stores.servers.setActiveChannel(kChannel);
    QList<service::ChannelMessage> history;
    history.reserve(10000);
    for (int n = 0; n < 10000; ++n)
        history.append(service::ChannelMessage::fromJson(messagePayload(n)));

    views::TimelineModel timeline(app.views());
    timeline.setChannelId(kChannel);
    // Its reload fails on the dead address and leaves the store alone; then the channel holds
    // what the pages brought.
    pumpFor(200);
    stores.messages.setMessages(kChannel, history, true, std::nullopt);
    pumpFor(50);
    if (timeline.messages()->rowCount() != 10000) {
        state.SkipWithError("the timeline does not show the channel");
        return;
    }

    QList<QJsonArray> events;
    events.reserve(kEvents);
    for (int n = 0; n < kEvents; ++n)
        events.append(QJsonArray{messagePayload(10000 + n)});
    const QString name = QStringLiteral("NewMessage");
    qsizetype next = 0;
    for (auto _ : state)
        app.hubEvents().handle(name, events.at(next++));
    state.SetItemsProcessed(state.iterations());
    state.counters["goal_per_s"] = kNewMessageGoalPerSecond;
    state.SetLabel("timeline on screen");
    if (timeline.messages()->rowCount() != 10000 + state.iterations())
        state.SkipWithError("messages were not applied");
}
BENCHMARK(BM_NewMessageInto10kOnScreen)->Iterations(20000);

// With a list model following the channel or conversation, each update must reach the views as
// one changed row: no reset, no inserted or removed rows.
void runReactionUpdates(benchmark::State& state, Client& client,
                        parlino::state::MessageSource* source, const QString& event,
                        const QString& keyField)
{
    views::MessageListModel model;
    int rebuilt = 0;
    if (state.range(0) != 0) {
        model.follow(source, kChannel);
        QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++rebuilt; });
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, [&] { ++rebuilt; });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved, [&] { ++rebuilt; });
        QObject::connect(&model, &QAbstractItemModel::dataChanged,
                         [&](const QModelIndex& from, const QModelIndex& to) {
                             if (from.row() != to.row())
                                 ++rebuilt;
                         });
    }
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QJsonArray args{
            QJsonObject{{keyField, kChannel},
                        {"messageId", uuidLike((n * 7919) % 10000)},
                        {"reactions", QJsonArray{QJsonObject{{"kind", "unicode"},
                                                             {"unicodeEmoji", "👍"},
                                                             {"count", n % 5 + 1},
                                                             {"reactedByCurrentUser", false}}}}}};
        ++n;
        state.ResumeTiming();
        client.router.handle(event, args);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(state.range(0) != 0 ? "with model" : "store only");
    if (rebuilt != 0)
        state.SkipWithError("a reaction update rebuilt rows of the list");
}

void BM_ReactionUpdateIn10k(benchmark::State& state)
{
    Client client;
    runReactionUpdates(state, client, &client.messages, QStringLiteral("MessageReactionUpdated"),
                       QStringLiteral("channelId"));
}
BENCHMARK(BM_ReactionUpdateIn10k)->Arg(0)->Arg(1);

// The same for a direct conversation of 10,000 messages.
void BM_ConversationReactionUpdateIn10k(benchmark::State& state)
{
    Client client;
    QList<service::ConversationMessage> history;
    history.reserve(10000);
    for (int n = 0; n < 10000; ++n) {
        QJsonObject payload = messagePayload(n);
        payload.remove("channelId");
        payload.insert("conversationId", kChannel);
        history.append(service::ConversationMessage::fromJson(payload));
    }
    client.conversations.setMessages(kChannel, history, true, std::nullopt);
    if (client.conversations.messageCount(kChannel) != 10000) {
        state.SkipWithError("the conversation was not filled");
        return;
    }
    runReactionUpdates(state, client, &client.conversations,
                       QStringLiteral("ConversationMessageReactionUpdated"),
                       QStringLiteral("conversationId"));
}
BENCHMARK(BM_ConversationReactionUpdateIn10k)->Arg(0)->Arg(1);

void BM_TypingStarted(benchmark::State& state)
{
    Client client;
    const QString name = QStringLiteral("TypingStarted");
    QList<QJsonArray> events;
    for (int n = 0; n < 50; ++n)
        events.append(QJsonArray{QJsonObject{{"channelId", kChannel},
                                             {"userId", uuidLike(n)},
                                             {"displayName", QStringLiteral("Member %1").arg(n)}}});
    qsizetype next = 0;
    for (auto _ : state)
        client.router.handle(name, events.at(next++ % events.size()));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TypingStarted);

void BM_PresenceAcross1000Members(benchmark::State& state)
{
    Client client;
    const QString name = QStringLiteral("PresenceChanged");
    const QJsonArray idle{QJsonObject{{"userId", uuidLike(1000500)}, {"status", "idle"}}};
    const QJsonArray online{QJsonObject{{"userId", uuidLike(1000500)}, {"status", "online"}}};
    bool flip = false;
    for (auto _ : state)
        client.router.handle(name, (flip = !flip) ? idle : online);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PresenceAcross1000Members);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
