// The member list of a 50,000-member server: grouping it into rows, one presence change, one
// directory page appended, the memory the lists and the row model take, how many snapshot
// loads a burst of member events starts, and the list on screen scrolled from top to bottom
// (frame times, the longest stall of the GUI thread, the delegates alive).
#include "BenchSupport.h"
#include "context/AppContext.h"
#include "host/HostApp.h"
#include "i18n/Dictionary.h"
#include "realtime/events/EventReads.h"
#include "realtime/events/EventTimers.h"
#include "realtime/events/HubEventRouter.h"
#include "service/Endpoints.h"
#include "service/SecretStore.h"
#include "service/records/ServerRecords.h"
#include "state/AppState.h"
#include "state/AuthStore.h"
#include "state/ConversationStore.h"
#include "state/FriendsStore.h"
#include "state/MessageStore.h"
#include "state/ReadStateStore.h"
#include "state/RealtimeStore.h"
#include "state/ServerStore.h"
#include "state/notifications/NotificationStore.h"
#include "state/permissions/MemberGroups.h"
#include "views/members/MemberListModel.h"
#include "views/members/MemberRowsModel.h"

#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <malloc.h>
#include <memory>
#include <unistd.h>
#include <vector>

using namespace parlino;
using parlino::context::AppContext;
using parlino::views::MemberRowsModel;

namespace {

constexpr int kMembers = 50000;
const QString kServer = QStringLiteral("s-crowd");

// Builds a distinct id for each n: the first group is n modulo 10000 padded to four decimal
// digits, and the last group ends with n in hexadecimal padded to at least four digits. For
// example, n = 4 gives 0004 in both places, while n = 900000 needs five hex digits (dbba0), so the
// role ids come out one character longer than the member ids.
QString uuidLike(int n)
{
    return QStringLiteral("7a2d4c1e-%1-4f6b-8d2a-3c9e1b7f%2")
        .arg(n % 10000, 4, 10, QLatin1Char('0'))
        .arg(n, 4, 16, QLatin1Char('0'));
}

// The list holds seven roles: the system default at index 0, then six named roles whose position
// falls from 60 to 10 in steps of 10. displaySeparately holds for i = 0, 2, 4 and 5, so Hosts,
// Makers, Helpers and Artists form their own groups, while Guides and Regulars do not. The colors
// step by 0x111111 from 0x335577, which stays within six hex digits (the last is 0x88aacc).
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
    // Tracing n = 4: first[4] and statuses[4] give an offline member named "Elif Member 4". It has
    // an avatar because 4 % 3 is not 0, no nickname, and not a bot. Only n % 10 of 0 or 9 is
    // online, 3 is idle and 6 is dnd.
    static const char* const first[] = {"Ada",  "Bora", "Cem", "Deniz", "Elif",   "Lale",
                                        "Mert", "Nora", "Oya", "Selin", "Zeynep", "Ömer"};
    static const char* const statuses[] = {"online",  "offline", "offline", "idle",    "offline",
                                           "offline", "dnd",     "offline", "offline", "online"};
    // Every member holds roles.at(0), the system default. Index 1 is Hosts, 3 is Makers, 4 is
    // Regulars (not shown separately) and 6 is Artists. So n % 7 adds a role that creates no
    // group, and n = 0 matches every rule at once.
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
    // Roughly one member in nine also carries a nickname built from the display name.
    if (n % 9 == 0)
        member["nickname"] = QStringLiteral("Nick ") + name;
    return member;
}

QList<service::Member> crowd(int count, int from = 0)
{
    // The roles are built once for all calls. Members are decoded through memberJson and fromJson,
    // as a service reply would be. The ids depend only on n, so calls with different from values
    // give disjoint members.
    static const QList<service::Role> roles = crowdRoles();
    QList<service::Member> members;
    members.reserve(count);
    for (int n = from; n < from + count; ++n)
        members.append(service::Member::fromJson(memberJson(n, roles)));
    return members;
}

// Reads resident memory in KiB. The second field of /proc/self/statm is resident pages, multiplied
// by the page size and divided by 1024; for example, 25600 pages of 4096 bytes give 102400. It
// returns 0 when the file cannot be opened or has fewer than two fields, so the memory counters
// then read 0.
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
    // The store is declared before rows, so it is built first and destroyed last. That order
    // matters because the source lambdas and connections read the store through this.
    state::ServerStore store;
    MemberRowsModel rows;

    Wired()
    {
        MemberRowsModel::Source source;
        // Returns a const reference into the store's directory, so the rows read the store's list
        // on each call rather than holding their own copy.
        source.directory = [this]() -> const QList<service::Member>& {
            return store.directoryEntries(kServer);
        };
        source.find = [this](const QString& id) { return store.directoryMember(kServer, id); };
        rows.setSource(source);
        // The rows are the context object, so both connections end when the rows are destroyed. A
        // change touches only the named member's row, and an append passes the index of the first
        // new directory entry.
        QObject::connect(&store, &state::ServerStore::memberChanged, &rows,
                         [this](const QString&, const QString& id) { rows.updateMember(id); });
        QObject::connect(&store, &state::ServerStore::memberDirectoryAppended, &rows,
                         [this](const QString&, qsizetype first) { rows.appendFrom(first); });
    }

    void fill(int count)
    {
        // fill puts the roles and the full member list into the store, then sets a directory page
        // whose empty cursor marks it as the last. Only after that does it rebuild the rows over
        // it and set the budget of 120, the page size used throughout this file.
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
    // Only the directory is filled here; the store gets no roles or member list, and the rows get
    // the roles through rebuild.
    wired.store.setMemberDirectoryPage(kServer, {crowd(kMembers), std::nullopt});
    const QList<service::Role> roles = crowdRoles();
    for (auto _ : state) {
        wired.rows.rebuild(roles, i18n::Language::En);
        wired.rows.setBudget(120);
        // The row count is passed to DoNotOptimize so the rebuild and its result count as used.
        benchmark::DoNotOptimize(wired.rows.rowCount());
    }
    state.counters["members"] = wired.rows.memberCount();
}
BENCHMARK(BM_GroupedRows50k)->Unit(benchmark::kMillisecond);

// The reference grouping, for comparison.
void BM_GroupMembersReference50k(benchmark::State& state)
{
    // The same 50,000 decoded members and roles are grouped by the free function that takes a
    // translate callback. The benchmark always runs exactly three iterations.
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
    // fill leaves a budget of 120, and it is raised to every member here before any change is
    // sent.
    Wired wired;
    wired.fill(kMembers);
    wired.rows.setBudget(kMembers);
    int moved = 0;
    int reset = 0;
    int inserted = 0;
    int lists = 0;
    // These four counters tally what each status change caused in the rows and the store. They
    // stay zero if the signal never fires.
    QObject::connect(&wired.rows, &QAbstractItemModel::rowsMoved, [&] { ++moved; });
    QObject::connect(&wired.rows, &QAbstractItemModel::modelReset, [&] { ++reset; });
    QObject::connect(&wired.rows, &QAbstractItemModel::rowsInserted, [&] { ++inserted; });
    QObject::connect(&wired.store, &state::ServerStore::memberDirectoryChanged, [&] { ++lists; });
    const QString userId = uuidLike(4); // offline, no hoisted role
    int changes = 0;
    for (auto _ : state) {
        // The status alternates online, offline, online and so on; the first iteration (changes =
        // 0) sends online, so each change moves the member between the online and offline parts of
        // the list.
        wired.store.updateMemberStatus(userId, changes % 2 ? QStringLiteral("offline")
                                                           : QStringLiteral("online"));
        ++changes;
    }
    // This is the average over all changes; for example, 2 moves over 4 changes report 0.5.
    state.counters["row_moves_per_change"] = double(moved) / changes;
    state.counters["resets"] = reset;
    state.counters["inserts"] = inserted;
    state.counters["list_signals"] = lists;
}
BENCHMARK(BM_PresenceChange50k)->Unit(benchmark::kMicrosecond);

// One page of 120 appended to a 50,000-member directory: the store alone, then with the rows.
void BM_AppendPage50kStore(benchmark::State& state)
{
    // A store alone, with no rows connected. Its directory cursor "c" marks that more pages
    // follow.
    state::ServerStore store;
    store.setMemberDirectoryPage(kServer, {crowd(kMembers), QStringLiteral("c")});
    int next = kMembers;
    for (auto _ : state) {
        state.PauseTiming();
        const QList<service::Member> page = crowd(120, next);
        // next advances by 120 each iteration, so the 50 pages bring new members 50000 through
        // 55999 and never repeat ids. Decoding them is kept out of the timed region.
        next += 120;
        state.ResumeTiming();
        store.appendMemberDirectoryPage(kServer, {page, QStringLiteral("c")});
    }
}
BENCHMARK(BM_AppendPage50kStore)->Unit(benchmark::kMicrosecond)->Iterations(50);

void BM_AppendPage50kStoreAndRows(benchmark::State& state)
{
    // This is the same append as the store-only benchmark but through Wired, so the difference
    // between the two is the work the connected rows do.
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
    // Building the JSON body happens with timing paused. After clearing the list and calling
    // malloc_trim(0), the freed heap is handed back before the baseline reading. The body stays
    // alive, so it is part of every reading and cancels out of the differences.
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

        // Wired is held on the heap so it can be destroyed while timing is paused, before the next
        // iteration.
        auto wired = std::make_unique<Wired>();
        QList<service::Member> members;
        for (const QJsonValue& v : QJsonDocument::fromJson(body).array())
            members.append(service::Member::fromJson(v));
        wired->store.setRoles(kServer, roles);
        wired->store.setMembers(kServer, members);
        // Clearing the decoded list leaves only what the store keeps in the lists reading.
        members = {};
        // The directory arrives in pages of 120, each decoded on its own.
        for (int from = 0; from < kMembers; from += 120) {
            // There are 417 pages: 416 of 120, then 80 (50000 - 49920) for the page that starts at
            // 49920.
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
        // Each figure is a difference of resident memory in KiB converted to MiB; for example,
        // readings of 200000 and 260000 KiB give about 58.6 MiB for the lists.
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
    // m_loadMs comes from the benchmark argument, 800 or 300, and sets how long each snapshot load
    // waits.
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
        // Each load is counted when it starts, before it waits. The count therefore covers loads
        // still in flight when the burst ends.
        ++loads;
        // The timer is local to the coroutine and lives across the suspension. The load finishes
        // only when the event loop runs, which the pumping in the benchmark provides, and it
        // returns an empty channel list.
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
        // Every store, the reads and the router are built fresh in each iteration, so no reload
        // state carries over.
        state::MessageStore messages;
        state::ServerStore servers;
        state::ConversationStore conversations;
        state::FriendsStore friends;
        state::ReadStateStore readState;
        // The storage callbacks do nothing and report no stored token, and the notification clock
        // returns one fixed time.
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
        // Each event i is followed by pumping until (i + 1) * 10 ms have passed since the first,
        // so the 100 events are spread over about one second whatever the handling costs.
        for (int i = 0; i < 100; ++i) {
            router.handle(QStringLiteral("ServerMembersChanged"), event);
            bench::pumpUntil([&] { return clock.elapsed() >= (i + 1) * 10; }, 20);
        }
        // Waits until the router reports no reload pending for the server, so loads started late
        // in the burst are also finished and counted.
        bench::pumpUntil([&] { return !router.reloadPending(kServer); }, 10000);
        state.counters["loads"] = reads.loads;
    }
}
BENCHMARK(BM_MemberEventBurst)->Arg(800)->Arg(300)->Unit(benchmark::kMillisecond)->Iterations(1);

// The member list on screen, as wide as the workspace's member column, with the software
// renderer. The directory of 50,000 arrives while it is shown, then the list is scrolled from
// the first row to the last, a screenful and a quarter each frame (faster than any flick), the
// list rendering more rows each time its end comes near, as it does for the user.
constexpr double kFrameBudgetMs = 16;
// A round is within budget only if the 99th-percentile frame interval is at most 16 ms and the
// longest stall over all three phases is at most 100 ms. The width and height below are the
// window's size.
constexpr double kStallBudgetMs = 100;
constexpr int kListWidth = 280;
constexpr int kListHeight = 800;

// The QML fills the window with the MemberList on the theme's background color. It is loaded under
// the qrc URL given to showFrame.
constexpr char kListFrameQml[] = R"(
import QtQuick
import Parlino

Rectangle {
    color: Theme.background
    MemberList { anchors.fill: parent }
}
)";

// The longest time the GUI thread went without running its event loop, from a timer that asks
// to run every millisecond.
class StallWatch
{
public:
    // Each 1 ms tick measures the time since the previous tick and keeps the largest gap, so a
    // blocked GUI thread shows up as one long gap.
    StallWatch()
    {
        m_ticks.setInterval(1);
        QObject::connect(&m_ticks, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longestNs = std::max(m_longestNs, now - m_lastNs);
            m_lastNs = now;
        });
    }
    void start()
    {
        // start clears the record and restarts the clock from zero. Ticks at 1, 2 and 3 ms
        // followed by a block until 153 ms would record 150 ms.
        m_longestNs = 0;
        m_clock.start();
        m_lastNs = 0;
        m_ticks.start();
    }
    double stop()
    {
        m_ticks.stop();
        // The gap from the last tick to stop is counted too, so a stall still running when stop is
        // called is not lost.
        m_longestNs = std::max(m_longestNs, m_clock.nsecsElapsed() - m_lastNs);
        return double(m_longestNs) / 1e6;
    }

private:
    QTimer m_ticks;
    QElapsedTimer m_clock;
    qint64 m_lastNs = 0;
    qint64 m_longestNs = 0;
};

// Member and title delegates under the list's content item, pooled ones included.
int aliveDelegates(QQuickItem* list)
{
    // Only direct children of the content item whose object names start with one of the two
    // prefixes are counted. Any other child is ignored, and the result is 0 when there is no
    // content item.
    auto* content = list->property("contentItem").value<QQuickItem*>();
    if (!content)
        return 0;
    int alive = 0;
    for (QQuickItem* child : content->childItems()) {
        const QString name = child->objectName();
        if (name.startsWith(QLatin1String("memberRow_")) ||
            name.startsWith(QLatin1String("memberGroup_")))
            ++alive;
    }
    return alive;
}

// The members' pictures point at a host that does not resolve; their failures are counted
// instead of written out, which would cost the GUI thread more than the list does.
std::atomic<int> failedPictures{0};
// The counter is atomic because a Qt message handler can be called from any thread. defaultHandler
// holds the handler installed before this one and is set in main.
QtMessageHandler defaultHandler = nullptr;

void dropPictureFailures(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    // Only warnings containing this text are counted and dropped. Every other message goes to the
    // previous handler, and it is dropped when there was none.
    if (type == QtWarningMsg && text.contains(QLatin1String("QQuickImage: Host"))) {
        ++failedPictures;
        return;
    }
    if (defaultHandler)
        defaultHandler(type, context, text);
}

void signInToCrowd(AppContext& app)
{
    // Signs in as member 7 with placeholder tokens and registers one server whose member count is
    // 50,000 and whose owner is member 0. It then makes that server active, so the MemberList in
    // the frame shows it.
    state::AppState& state = app.state();
    service::CurrentUser me;
    me.id = uuidLike(7);
    me.username = QStringLiteral("member_7");
    me.displayName = QStringLiteral("Nora Member 7");
    state.auth.setAuth(me, QStringLiteral("access"), QStringLiteral("refresh"));
    service::Server server;
    server.id = kServer;
    server.name = QStringLiteral("Crowd");
    server.ownerId = uuidLike(0);
    server.memberCount = kMembers;
    state.servers.setServers({server});
    state.servers.setRoles(kServer, crowdRoles());
    state.servers.setActiveServer(kServer);
}

double percentile(std::vector<double> values, double fraction)
{
    // Nearest-rank percentile over a sorted copy: the index is ceil(fraction × n) − 1, clamped to
    // the last element. For 200 frames, 0.99 gives index 197 and 1.0 gives the slowest frame. An
    // empty list gives 0.
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto at = size_t(std::ceil(fraction * double(values.size()))) - 1;
    return values.at(std::min(at, values.size() - 1));
}

void BM_ScrollWholeList50k(benchmark::State& state)
{
    // Both service origins are set to bench::deadOrigin() before the context and engine are
    // created.
    service::Endpoints::overrideOrigins(bench::deadOrigin(), bench::deadOrigin());
    service::MemorySecretStore secrets;
    AppContext app(secrets);
    signInToCrowd(app);
    std::unique_ptr<QQmlEngine> engine = host::createEngine();
    app.attach(*engine);

    QQuickWindow window;
    window.resize(kListWidth, kListHeight);
    QString error;
    // On failure showFrame returns null and fills error, which the skip passes on.
    QQuickItem* frame =
        bench::showFrame(*engine, window, kListFrameQml,
                         QUrl(QStringLiteral("qrc:/bench/MemberListFrame.qml")), error);
    if (!frame) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    QQuickItem* panel = bench::findItem(window.contentItem(), QStringLiteral("memberList"));
    QQuickItem* list = bench::findItem(window.contentItem(), QStringLiteral("memberRows"));
    if (!panel || !list) {
        state.SkipWithError("the member list did not load");
        return;
    }
    // The panel's model must be a MemberListModel, since its member and rendered counts drive the
    // waits and the end of the scroll.
    auto* members = panel->property("model").value<views::MemberListModel*>();
    if (!members) {
        state.SkipWithError("the member list has no model");
        return;
    }
    bench::pumpFor(300);

    const QList<service::Member> everyone = crowd(kMembers);
    state::ServerStore& servers = app.state().servers;
    for (auto _ : state) {
        // The directory arrives page by page while the list is on screen, the list following
        // it; then the roles change, which groups all 50,000 again.
        StallWatch watch;
        watch.start();
        // The member list comes first, then the directory in pages of 120. processEvents after
        // each page lets the list react between pages. The last page, at 49920, gets no cursor
        // because 50040 is past the end.
        servers.setMembers(kServer, everyone);
        for (qsizetype from = 0; from < everyone.size(); from += 120) {
            const QList<service::Member> page = everyone.mid(from, 120);
            if (from == 0)
                servers.setMemberDirectoryPage(kServer, {page, QStringLiteral("c")});
            else
                servers.appendMemberDirectoryPage(
                    kServer, {page, from + 120 < everyone.size()
                                        ? std::optional<QString>(QStringLiteral("c"))
                                        : std::nullopt});
            QCoreApplication::processEvents();
        }
        // The wait ends only when the list is visible and the model holds all 50,000. If that
        // never happens within the limit, the round is skipped.
        const bool listed = bench::pumpUntil(
            [&] { return list->isVisible() && members->memberCount() == kMembers; }, 15000);
        bench::pumpFor(200);
        const double pagesStallMs = watch.stop();
        if (!listed) {
            state.SkipWithError("the 50,000 members were not listed");
            return;
        }
        watch.start();
        QList<service::Role> roles = crowdRoles();
        // Flipping displaySeparately on roles[2] (Guides, false at first) forces every member to
        // be grouped again. The original roles are restored right after, before the scroll.
        roles[2].displaySeparately = !roles[2].displaySeparately;
        servers.setRoles(kServer, roles);
        bench::pumpFor(200);
        const double regroupStallMs = watch.stop();
        servers.setRoles(kServer, crowdRoles());
        bench::pumpFor(200);
        list->setProperty("contentY", list->property("originY"));
        bench::pumpFor(100);

        const qreal rowHeight = panel->property("rowHeight").toReal();
        const qreal titleHeight = panel->property("titleHeight").toReal();
        const qreal cacheBuffer = list->property("cacheBuffer").toReal();
        const qreal step = qreal(state.range(0));
        // What the viewport and the cache buffer on both sides hold at most, a partly shown
        // row at each end and a few shorter group titles counted in.
        const int delegateLimit =
            int(std::ceil((list->height() + 2 * cacheBuffer) / rowHeight)) + 2 +
            int(std::ceil(2 * cacheBuffer / rowHeight * (1 - titleHeight / rowHeight)));

        std::vector<double> frames;
        int mostAlive = 0;
        bool atEnd = false;
        QElapsedTimer clock;
        qint64 lastFrameNs = -1;
        // The largest contentY that still fills the viewport.
        const auto toEnd = [&] {
            return list->property("originY").toReal() + list->property("contentHeight").toReal() -
                   list->height();
        };
        const auto onFrame = QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] {
            const qint64 now = clock.nsecsElapsed();
            // The first swap only sets the baseline, so the interval list holds one entry fewer
            // than the number of swaps.
            if (lastFrameNs >= 0)
                frames.push_back(double(now - lastFrameNs) / 1e6);
            lastFrameNs = now;
            mostAlive = std::max(mostAlive, aliveDelegates(list));
            const qreal end = toEnd();
            const qreal y = list->property("contentY").toReal();
            // The 0.5 px tolerance allows for a fractional end position. The scroll is over only
            // when every member is rendered and the end is reached.
            if (members->renderedCount() >= members->memberCount() && y >= end - 0.5) {
                atEnd = true;
                return;
            }
            if (y >= end - 0.5) {
                // At the end of what is rendered: what reaching it asks for, once more.
                members->advance();
                // contentY does not change in this branch, so update() asks for the next frame
                // that continues the loop.
                window.update();
                return;
            }
            // Each frame moves by one step, clamped to the end. Each later move is made from the
            // frame handler, so the scroll advances one step per drawn frame.
            list->setProperty("contentY", std::min(y + step, end));
        });
        watch.start();
        clock.start();
        // Moving by the first step starts the chain of frames. The wait then lasts up to 600000,
        // the largest limit in this file.
        list->setProperty("contentY", list->property("originY").toReal() + step);
        const bool done = bench::pumpUntil([&] { return atEnd; }, 600000);
        const double scrollStallMs = watch.stop();
        const double scrollS = double(clock.nsecsElapsed()) / 1e9;
        // The handler captures this round's locals by reference. It is disconnected here so that
        // no later frame writes into them after they are gone.
        QObject::disconnect(onFrame);
        if (!done) {
            state.SkipWithError("the list did not reach its last row");
            return;
        }

        const double p50 = percentile(frames, 0.5);
        const double p99 = percentile(frames, 0.99);
        const double worst = percentile(frames, 1.0);
        // The stall budget applies to the worst of the three phases: the pages arriving, the
        // regrouping, and the scroll.
        const double stall = std::max({pagesStallMs, regroupStallMs, scrollStallMs});
        state.counters["frames"] = double(frames.size());
        state.counters["frame_p50_ms"] = p50;
        state.counters["frame_p99_ms"] = p99;
        state.counters["frame_max_ms"] = worst;
        state.counters["stall_pages_ms"] = pagesStallMs;
        state.counters["stall_regroup_ms"] = regroupStallMs;
        state.counters["stall_scroll_ms"] = scrollStallMs;
        state.counters["delegates_alive_max"] = mostAlive;
        state.counters["delegates_limit"] = delegateLimit;
        const bool within =
            p99 <= kFrameBudgetMs && stall <= kStallBudgetMs && mostAlive <= delegateLimit;
        state.SetLabel(within ? "within budget" : "OVER BUDGET");
        std::printf("[bench] member list of %d scrolled top to bottom in %.1f s, %zu frames of "
                    "%.0f px: frame p50 %.2f ms, p99 %.2f ms, worst %.2f ms (goal p99 <= %.0f ms); "
                    "longest GUI-thread stall %.1f ms while the directory arrived in pages, "
                    "%.1f ms regrouping on a role change, %.1f ms while scrolling (goal <= "
                    "%.0f ms); delegates alive at most %d, the viewport and cache buffer hold at "
                    "most %d; %d pictures failed to load (nothing serves them here)\n",
                    kMembers, scrollS, frames.size(), double(step), p50, p99, worst, kFrameBudgetMs,
                    pagesStallMs, regroupStallMs, scrollStallMs, kStallBudgetMs, mostAlive,
                    delegateLimit, failedPictures.load());
        // Flushing makes the line appear at once, between the benchmark library's own output.
        std::fflush(stdout);

        // The next round starts from an empty list at the top.
        app.state().servers.setMemberDirectoryPage(kServer, {{}, std::nullopt});
        // Clearing the directory and the members lets the next round start from an empty list at
        // the top.
        app.state().servers.setMembers(kServer, {});
        bench::pumpFor(300);
    }
}
// Pixels a frame: a screenful and a quarter, and a hard flick's speed at 60 frames a second.
BENCHMARK(BM_ScrollWholeList50k)->Arg(1000)->Arg(250)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    // As the client starts, with the software renderer of machines without a GPU; frames are
    // drawn as soon as they are asked for, so that their interval is their cost.
    host::tuneFootprint();
    // The defaults are set only when the variables are unset, so the caller's environment can
    // choose another backend or idle time.
    if (!qEnvironmentVariableIsSet("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    if (!qEnvironmentVariableIsSet("QT_QPA_UPDATE_IDLE_TIME"))
        qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
    // The handler is installed before the application is created, so warnings raised from then on
    // pass through it.
    defaultHandler = qInstallMessageHandler(dropPictureFailures);
    // QGuiApplication takes the arguments it recognizes out of argv and argc before the benchmark
    // library parses the rest. It must exist before any benchmark makes windows, timers or an
    // engine.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
