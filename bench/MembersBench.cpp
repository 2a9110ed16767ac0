// The member list of a 50,000-member server: grouping it into rows, one presence change, one
// directory page appended, the memory the lists and the row model take, and how many snapshot
// loads a burst of member events starts.
#include "BenchSupport.h"
#include "i18n/Dictionary.h"
#include "realtime/events/EventReads.h"
#include "realtime/events/EventTimers.h"
#include "realtime/events/HubEventRouter.h"
#include "service/records/ServerRecords.h"
#include "state/AuthStore.h"
#include "state/ConversationStore.h"
#include "state/FriendsStore.h"
#include "state/MessageStore.h"
#include "state/ReadStateStore.h"
#include "state/RealtimeStore.h"
#include "state/ServerStore.h"
#include "state/notifications/NotificationStore.h"
#include "state/permissions/MemberGroups.h"
#include "views/members/MemberRowsModel.h"

#include <QCoreApplication>
#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <memory>
#include <unistd.h>

using namespace parlino;
using parlino::views::MemberRowsModel;

namespace {

constexpr int kMembers = 50000;
const QString kServer = QStringLiteral("s-crowd");

QString uuidLike(int n)
{
    return QStringLiteral("7a2d4c1e-%1-4f6b-8d2a-3c9e1b7f%2")
        .arg(n % 10000, 4, 10, QLatin1Char('0'))
        .arg(n, 4, 16, QLatin1Char('0'));
}

QList<service::Role> crowdRoles()
{
    QList<service::Role> roles;
    service::Role everyone;
    everyone.id = uuidLike(900000);
    everyone.name = "@everyone";
    everyone.isSystemDefault = true;
    roles << everyone;
    const char* const names[] = {"Hosts", "Guides", "Makers", "Regulars", "Helpers", "Artists"};
    for (int i = 0; i < 6; ++i) {
        service::Role role;
        role.id = uuidLike(900001 + i);
        role.name = names[i];
        role.position = 60 - i * 10;
        role.displaySeparately = i % 2 == 0 || i == 5;
        role.colorHex = QStringLiteral("#%1").arg(0x335577 + i * 0x111111, 6, 16, QLatin1Char('0'));
        roles << role;
    }
    return roles;
}

// A member as the service sends it: a fifth online, some idle or busy, most offline; a few
// hold hoisted roles, some a nickname.
QJsonObject memberJson(int n, const QList<service::Role>& roles)
{
    static const char* const first[] = {"Ada",  "Bora", "Cem", "Deniz", "Elif",   "Lale",
                                        "Mert", "Nora", "Oya", "Selin", "Zeynep", "Ömer"};
    static const char* const statuses[] = {"online",  "offline", "offline", "idle",    "offline",
                                           "offline", "dnd",     "offline", "offline", "online"};
    QJsonArray roleIds{roles.at(0).id};
    if (n % 200 == 0)
        roleIds << roles.at(1).id;
    if (n % 45 == 0)
        roleIds << roles.at(3).id;
    if (n % 7 == 0)
        roleIds << roles.at(4).id;
    if (n % 300 == 0)
        roleIds << roles.at(6).id;
    const QString name =
        QString::fromUtf8(first[n % 12]) + QStringLiteral(" Member ") + QString::number(n);
    QJsonObject member{
        {"userId", uuidLike(n)},
        {"username", QStringLiteral("member_%1").arg(n)},
        {"displayName", name},
        {"avatarUrl",
         n % 3 ? QJsonValue(
                     QStringLiteral("https://cdn.parlino.invalid/avatars/%1.webp").arg(uuidLike(n)))
               : QJsonValue()},
        {"status", statuses[n % 10]},
        {"roleIds", roleIds},
        {"isMuted", false},
        {"isTextMuted", false},
        {"timedOutUntil", QJsonValue()},
        {"mentionsEnabled", true},
        {"joinedAt", "2024-03-01T09:00:00.000Z"},
        {"isBot", n % 500 == 0}};
    if (n % 9 == 0)
        member["nickname"] = QStringLiteral("Nick ") + name;
    return member;
}

QList<service::Member> crowd(int count, int from = 0)
{
    static const QList<service::Role> roles = crowdRoles();
    QList<service::Member> members;
    members.reserve(count);
    for (int n = from; n < from + count; ++n)
        members.append(service::Member::fromJson(memberJson(n, roles)));
    return members;
}

double residentKiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / 1024.0 : 0;
}

// Rows over a ServerStore's directory, wired the way the member list wires them.
struct Wired
{
    state::ServerStore store;
    MemberRowsModel rows;

    Wired()
    {
        MemberRowsModel::Source source;
        source.directory = [this]() -> const QList<service::Member>& {
            return store.directoryEntries(kServer);
        };
        source.find = [this](const QString& id) { return store.directoryMember(kServer, id); };
        rows.setSource(source);
        QObject::connect(&store, &state::ServerStore::memberChanged, &rows,
                         [this](const QString&, const QString& id) { rows.updateMember(id); });
        QObject::connect(&store, &state::ServerStore::memberDirectoryAppended, &rows,
                         [this](const QString&, qsizetype first) { rows.appendFrom(first); });
    }

    void fill(int count)
    {
        const QList<service::Member> members = crowd(count);
        store.setRoles(kServer, crowdRoles());
        store.setMembers(kServer, members);
        store.setMemberDirectoryPage(kServer, {members, std::nullopt});
        rows.rebuild(crowdRoles(), i18n::Language::En);
        rows.setBudget(120);
    }
};

void BM_GroupedRows50k(benchmark::State& state)
{
    Wired wired;
    wired.store.setMemberDirectoryPage(kServer, {crowd(kMembers), std::nullopt});
    const QList<service::Role> roles = crowdRoles();
    for (auto _ : state) {
        wired.rows.rebuild(roles, i18n::Language::En);
        wired.rows.setBudget(120);
        benchmark::DoNotOptimize(wired.rows.rowCount());
    }
    state.counters["members"] = wired.rows.memberCount();
}
BENCHMARK(BM_GroupedRows50k)->Unit(benchmark::kMillisecond);

// The reference grouping, for comparison.
void BM_GroupMembersReference50k(benchmark::State& state)
{
    const QList<service::Member> members = crowd(kMembers);
    const QList<service::Role> roles = crowdRoles();
    const auto translate = [](const QString& key) { return i18n::translate(key); };
    for (auto _ : state)
        benchmark::DoNotOptimize(state::groupMembers(members, roles, translate).size());
}
BENCHMARK(BM_GroupMembersReference50k)->Unit(benchmark::kMillisecond)->Iterations(3);

// One presence change reaching the store and the rows of a 50,000-member server, on screen.
void BM_PresenceChange50k(benchmark::State& state)
{
    Wired wired;
    wired.fill(kMembers);
    wired.rows.setBudget(kMembers);
    int moved = 0;
    int reset = 0;
    int inserted = 0;
    int lists = 0;
    QObject::connect(&wired.rows, &QAbstractItemModel::rowsMoved, [&] { ++moved; });
    QObject::connect(&wired.rows, &QAbstractItemModel::modelReset, [&] { ++reset; });
    QObject::connect(&wired.rows, &QAbstractItemModel::rowsInserted, [&] { ++inserted; });
    QObject::connect(&wired.store, &state::ServerStore::memberDirectoryChanged, [&] { ++lists; });
    const QString userId = uuidLike(4); // offline, no hoisted role
    int changes = 0;
    for (auto _ : state) {
        wired.store.updateMemberStatus(userId, changes % 2 ? QStringLiteral("offline")
                                                           : QStringLiteral("online"));
        ++changes;
    }
    state.counters["row_moves_per_change"] = double(moved) / changes;
    state.counters["resets"] = reset;
    state.counters["inserts"] = inserted;
    state.counters["list_signals"] = lists;
}
BENCHMARK(BM_PresenceChange50k)->Unit(benchmark::kMicrosecond);

// One page of 120 appended to a 50,000-member directory: the store alone, then with the rows.
void BM_AppendPage50kStore(benchmark::State& state)
{
    state::ServerStore store;
    store.setMemberDirectoryPage(kServer, {crowd(kMembers), QStringLiteral("c")});
    int next = kMembers;
    for (auto _ : state) {
        state.PauseTiming();
        const QList<service::Member> page = crowd(120, next);
        next += 120;
        state.ResumeTiming();
        store.appendMemberDirectoryPage(kServer, {page, QStringLiteral("c")});
    }
}
BENCHMARK(BM_AppendPage50kStore)->Unit(benchmark::kMicrosecond)->Iterations(50);

void BM_AppendPage50kStoreAndRows(benchmark::State& state)
{
    Wired wired;
    wired.fill(kMembers);
    int next = kMembers;
    for (auto _ : state) {
        state.PauseTiming();
        const QList<service::Member> page = crowd(120, next);
        next += 120;
        state.ResumeTiming();
        wired.store.appendMemberDirectoryPage(kServer, {page, QStringLiteral("c")});
    }
}
BENCHMARK(BM_AppendPage50kStoreAndRows)->Unit(benchmark::kMicrosecond)->Iterations(50);

// Resident memory of the member list and the directory (both decoded from the service's JSON),
// then of the row model over them.
void BM_Memory50k(benchmark::State& state)
{
    const QList<service::Role> roles = crowdRoles();
    for (auto _ : state) {
        state.PauseTiming();
        QJsonArray list;
        for (int n = 0; n < kMembers; ++n)
            list.append(memberJson(n, roles));
        const QByteArray body = QJsonDocument(list).toJson(QJsonDocument::Compact);
        list = {};
        malloc_trim(0);
        const double start = residentKiB();
        state.ResumeTiming();

        auto wired = std::make_unique<Wired>();
        QList<service::Member> members;
        for (const QJsonValue& v : QJsonDocument::fromJson(body).array())
            members.append(service::Member::fromJson(v));
        wired->store.setRoles(kServer, roles);
        wired->store.setMembers(kServer, members);
        members = {};
        // The directory arrives in pages of 120, each decoded on its own.
        for (int from = 0; from < kMembers; from += 120) {
            const QList<service::Member> page = crowd(std::min(120, kMembers - from), from);
            if (from == 0)
                wired->store.setMemberDirectoryPage(kServer, {page, QStringLiteral("c")});
            else
                wired->store.appendMemberDirectoryPage(kServer, {page, QStringLiteral("c")});
        }
        state.PauseTiming();
        malloc_trim(0);
        const double lists = residentKiB();
        state.ResumeTiming();
        wired->rows.rebuild(roles, i18n::Language::En);
        wired->rows.setBudget(120);
        state.PauseTiming();
        malloc_trim(0);
        const double rows = residentKiB();
        state.counters["json_MiB"] = double(body.size()) / 1048576.0;
        state.counters["lists_MiB"] = (lists - start) / 1024.0;
        state.counters["rows_MiB"] = (rows - lists) / 1024.0;
        wired.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Memory50k)->Unit(benchmark::kMillisecond)->Iterations(1);

// Snapshot reads that take as long as a 50,000-member server's (about 0.8 s here) while 100
// member events arrive over one second.
class SlowReads : public realtime::EventReads
{
public:
    explicit SlowReads(int loadMs)
        : m_loadMs(loadMs)
    {}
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
        ++loads;
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(m_loadMs);
        co_await timer;
        co_return QList<service::Channel>{};
    }
    void markNotificationRead(const QString&) override {}

    int loads = 0;

private:
    int m_loadMs;
};

void BM_MemberEventBurst(benchmark::State& state)
{
    for (auto _ : state) {
        state::MessageStore messages;
        state::ServerStore servers;
        state::ConversationStore conversations;
        state::FriendsStore friends;
        state::ReadStateStore readState;
        state::AuthStore auth{state::AuthStorage{
            [](const QString&, const QString&, const QString&) {}, [](const QString&) {},
            [] { return std::optional<QString>(); }, [] { return false; }}};
        state::NotificationStore notifications{
            [] { return QStringLiteral("2024-06-01T12:00:00Z"); }};
        state::RealtimeStore realtime;
        SlowReads reads(int(state.range(0)));
        realtime::QtEventTimers timers;
        realtime::HubEventRouter router{realtime::HubEventContext{
            .messages = messages,
            .servers = servers,
            .conversations = conversations,
            .friends = friends,
            .readState = readState,
            .auth = auth,
            .notifications = notifications,
            .realtime = realtime,
            .reads = reads,
            .timers = timers,
        }};
        const QJsonArray event{QJsonObject{{"serverId", kServer}}};
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < 100; ++i) {
            router.handle(QStringLiteral("ServerMembersChanged"), event);
            bench::pumpUntil([&] { return clock.elapsed() >= (i + 1) * 10; }, 20);
        }
        bench::pumpUntil([&] { return !router.reloadPending(kServer); }, 10000);
        state.counters["loads"] = reads.loads;
    }
}
BENCHMARK(BM_MemberEventBurst)->Arg(800)->Arg(300)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
