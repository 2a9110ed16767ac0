// What a channel of 10,000 messages costs on screen: the text channel view (store, list model,
// timeline model, the QML list and its delegates) in an offscreen window with the software
// renderer, first on an empty channel, then on the same channel holding 10,000 messages paged in
// as scrolling builds them. The difference in proportional and resident memory and in heap in
// use is printed against the budget (30 MB), with the message delegates alive against those the
// list needs for its viewport and cache buffer.
#include "BenchSupport.h"
#include "context/AppContext.h"
#include "host/HostApp.h"
#include "service/Endpoints.h"
#include "service/SecretStore.h"
#include "service/records/MessageRecords.h"
#include "state/AppState.h"
#include "views/workspace/WorkspaceSummaries.h"

#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTcpServer>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <functional>
#include <malloc.h>

using namespace parlino;
using namespace parlino::bench;
using parlino::context::AppContext;

namespace {

constexpr int kMessages = 10000;
constexpr int kPageSize = 50;
constexpr double kBudgetMB = 30;
constexpr int kAuthors = 12;

const QString kServer = QStringLiteral("3b0c7d52-6a1e-4f8b-9d2c-5e7f1a0b3c4d");
const QString kWarmChannel = QStringLiteral("8a2e4c61-0d3f-4b7a-9e5c-1f6d2b8a0c11");
const QString kChannel = QStringLiteral("8a2e4c61-0d3f-4b7a-9e5c-1f6d2b8a0c22");

QString uuidLike(int n)
{
    return QStringLiteral("6f1c2a4e-%1-4b7d-9c3e-5a8f0b2d%2")
        .arg(n % 10000, 4, 10, QLatin1Char('0'))
        .arg(n, 4, 16, QLatin1Char('0'));
}

QString authorId(int author)
{
    return uuidLike(1000000 + author);
}

// Deterministic variety: the same channel every run.
quint32 mix(quint32 n)
{
    n ^= n >> 16;
    n *= 0x7feb352dU;
    n ^= n >> 15;
    n *= 0x846ca68bU;
    n ^= n >> 16;
    return n;
}

const QStringList kShort = {"ok",        "on it", "sounds good 👍", "lol", "thanks!",
                            "same here", "brb",   "nice",          "+1",  "who's around tonight?"};
const QStringList kSentences = {
    "did anyone look at the build from this morning? the tests on the voice page are red again.",
    "I pushed the fix for the settings page, it should stop flickering when you switch tabs.",
    "meeting moved to 3pm, same room as last week.",
    "the new icons look great, but the tray one is a bit blurry on my screen.",
    "can someone review the upload change before lunch? it's small, I promise.",
    "weekend plans: nothing at all, and I intend to do it properly.",
};
const QString kParagraph = QStringLiteral(
    "Long story short: the deploy went out at nine, the cache warmed in about ten minutes and "
    "the error rate went back to where it was before Tuesday. What I still don't understand is "
    "why the retries doubled for the first five minutes; my guess is the clients that were "
    "connected during the switch all reconnected at once. If anyone has the graphs from the "
    "last time we did this, please drop them here so we can compare before Friday.");

// One message as the service sends it: mostly short chat, some sentences with a mention, a few
// paragraphs and long posts with links; some replies, pictures, files, reactions and previews.
QJsonObject messageJson(int n)
{
    const quint32 r = mix(quint32(n) + 1);
    const int author = int(r % kAuthors);
    QString content;
    switch (r % 10) {
    case 0:
    case 1:
    case 2:
    case 3:
        content = kShort.at(int((r >> 4) % kShort.size()));
        break;
    case 4:
    case 5:
    case 6:
        content = kSentences.at(int((r >> 4) % kSentences.size()));
        if ((r >> 8) % 3 == 0)
            content = QStringLiteral("<@%1> ").arg(authorId(int((r >> 12) % kAuthors))) + content;
        break;
    case 7:
    case 8:
        content = kParagraph;
        break;
    default:
        content = QStringLiteral("Notes from the review (%1):\n").arg(n);
        for (int line = 0; line < 6; ++line)
            content += QStringLiteral("- %1 see https://docs.parlino.invalid/notes/%2#%3\n")
                           .arg(kSentences.at(line), QString::number(n), QString::number(line));
        content += kParagraph;
        break;
    }
    QJsonObject message{
        {"id", uuidLike(n)},
        {"channelId", kChannel},
        {"authorId", authorId(author)},
        {"authorDisplayName", QStringLiteral("Member %1").arg(author)},
        {"authorUsername", QStringLiteral("member_%1").arg(author)},
        {"authorAvatarUrl",
         author % 3 == 0 ? QJsonValue()
                         : QJsonValue(QStringLiteral("https://cdn.parlino.invalid/avatars/%1.webp")
                                          .arg(authorId(author)))},
        {"content", content},
        // One message a minute or so, in runs by the same author now and then.
        {"createdAt", QDateTime(QDate(2024, 5, 1), QTime(8, 0), Qt::UTC)
                          .addSecs(qint64(n) * 50 + qint64((r >> 20) % 40))
                          .toString(Qt::ISODateWithMs)},
        {"editedAt", n % 23 == 0 ? QJsonValue("2024-05-09T11:00:00.000Z") : QJsonValue()},
        {"pinnedAt", n % 401 == 0 ? QJsonValue("2024-05-09T12:00:00.000Z") : QJsonValue()},
        {"isDeleted", false},
        {"replyTo", QJsonValue()},
        {"attachments", QJsonArray{}},
        {"reactions", QJsonArray{}},
        {"linkPreview", QJsonValue()},
    };
    if (n % 6 == 0 && n > 0) {
        const int repliedAuthor = int(mix(quint32(n)) % kAuthors);
        message["replyTo"] =
            QJsonObject{{"authorId", authorId(repliedAuthor)},
                        {"authorDisplayName", QStringLiteral("Member %1").arg(repliedAuthor)},
                        {"authorAvatarUrl", QJsonValue()},
                        {"content", kSentences.at(n % kSentences.size())},
                        {"isDeleted", n % 60 == 0}};
    }
    if (n % 12 == 0) {
        message["attachments"] = QJsonArray{QJsonObject{
            {"id", uuidLike(n + 500000)},
            {"fileName", QStringLiteral("screenshot-%1.png").arg(n)},
            {"sizeBytes", 482133 + n},
            {"contentType", "image/png"},
            {"isImage", true},
            {"url", QStringLiteral("https://files.parlino.invalid/attachments/%1/screenshot.png")
                        .arg(uuidLike(n + 500000))}}};
    } else if (n % 29 == 0) {
        message["attachments"] = QJsonArray{QJsonObject{
            {"id", uuidLike(n + 600000)},
            {"fileName", "quarterly-report.pdf"},
            {"sizeBytes", 2411724},
            {"contentType", "application/pdf"},
            {"isImage", false},
            {"url", QStringLiteral("https://files.parlino.invalid/attachments/%1/report.pdf")
                        .arg(uuidLike(n + 600000))}}};
    }
    if (n % 5 == 0) {
        QJsonArray reactions{QJsonObject{{"key", "👍"},
                                         {"kind", "unicode"},
                                         {"unicodeEmoji", "👍"},
                                         {"count", int(r % 7) + 1},
                                         {"reactedByCurrentUser", n % 10 == 0}}};
        if (n % 15 == 0)
            reactions.append(QJsonObject{{"key", "🎉"},
                                         {"kind", "unicode"},
                                         {"unicodeEmoji", "🎉"},
                                         {"count", 2},
                                         {"reactedByCurrentUser", false}});
        if (n % 25 == 0)
            reactions.append(
                QJsonObject{{"key", uuidLike(700000 + n % 4)},
                            {"kind", "custom"},
                            {"customEmoji",
                             QJsonObject{{"id", uuidLike(700000 + n % 4)},
                                         {"name", "party"},
                                         {"imageUrl", "https://cdn.parlino.invalid/emoji/p.webp"}}},
                            {"count", 1},
                            {"reactedByCurrentUser", false}});
        message["reactions"] = reactions;
    }
    if (r % 10 == 9 && n % 3 == 0) {
        message["linkPreview"] =
            QJsonObject{{"url", QStringLiteral("https://docs.parlino.invalid/notes/%1").arg(n)},
                        {"siteName", "Parlino Docs"},
                        {"title", "Release notes"},
                        {"description", kSentences.at(n % kSentences.size())},
                        {"imageUrl", QJsonValue()}};
    }
    return message;
}

// The page of kPageSize messages that ends before `end`, as the service answers it.
QByteArray pageJson(int end)
{
    QJsonArray messages;
    const int first = std::max(0, end - kPageSize);
    for (int n = first; n < end; ++n)
        messages.append(messageJson(n));
    return QJsonDocument(QJsonObject{{"messages", messages},
                                     {"hasMore", first > 0},
                                     {"oldestId", uuidLike(first)}})
        .toJson(QJsonDocument::Compact);
}

service::ChannelMessagePage decodePage(const QByteArray& body)
{
    return service::ChannelMessagePage::fromJson(QJsonDocument::fromJson(body).object());
}

struct Memory
{
    double pssKiB = 0;
    double rssKiB = 0;
    double heapKiB = 0;
};

Memory readMemory()
{
    Memory memory;
    QFile rollup(QStringLiteral("/proc/self/smaps_rollup"));
    if (rollup.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : rollup.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() < 2)
                continue;
            if (fields[0] == "Pss:")
                memory.pssKiB = fields[1].toDouble();
            else if (fields[0] == "Rss:")
                memory.rssKiB = fields[1].toDouble();
        }
    }
    const struct mallinfo2 info = mallinfo2();
    memory.heapKiB = double(info.uordblks + info.hblkhd) / 1024.0;
    return memory;
}

// Runs a real event loop (processEvents alone never deletes what deleteLater let go) until
// `condition` holds or `timeoutMs` passes.
struct Growth
{
    double rssMB = 0;
    double pssMB = 0;
    double heapMB = 0;
};

Growth grownBy(const Memory& before, const Memory& after)
{
    constexpr double kKiBToMB = 1024.0 / 1e6;
    return {(after.rssKiB - before.rssKiB) * kKiBToMB, (after.pssKiB - before.pssKiB) * kKiBToMB,
            (after.heapKiB - before.heapKiB) * kKiBToMB};
}

// PSS also moves as other processes map or unmap the same libraries; RSS is what is judged.
void report(benchmark::State& state, const Growth& growth)
{
    state.counters["rss_delta_MB"] = growth.rssMB;
    state.counters["pss_delta_MB"] = growth.pssMB;
    state.counters["heap_delta_MB"] = growth.heapMB;
}

constexpr char kFrameQml[] = R"(
import QtQuick
import Parlino

Rectangle {
    color: Theme.background
    property channelSummary shown
    TextChannelView {
        anchors.fill: parent
        channel: parent.shown
        focusText: ""
        memberCount: 13
    }
}
)";

// The list's message delegates: every one alive under its content item, those the list holds
// (on screen or in its cache buffer), and of those the ones on screen.
struct Delegates
{
    int alive = 0;
    int held = 0;
    int onScreen = 0;
};

Delegates countDelegates(QQuickItem* list)
{
    Delegates counted;
    auto* content = list->property("contentItem").value<QQuickItem*>();
    if (!content)
        return counted;
    QSet<QQuickItem*> held;
    const int rows = list->property("count").toInt();
    const qreal top = list->property("contentY").toReal();
    const qreal bottom = top + list->height();
    for (int row = 0; row < rows; ++row) {
        QQuickItem* item = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, item),
                                  Q_ARG(int, row));
        if (!item)
            continue;
        held.insert(item);
        if (item->y() + item->height() > top && item->y() < bottom)
            ++counted.onScreen;
    }
    counted.held = int(held.size());
    for (QQuickItem* child : content->childItems()) {
        if (child->objectName().startsWith(QLatin1String("message_")))
            ++counted.alive;
    }
    return counted;
}

// Lets bindings, pictures, pooled delegates and the JS heap settle, then returns what the
// process holds.
Memory settledMemory(QQmlEngine& engine)
{
    pumpFor(1500);
    engine.collectGarbage();
    pumpFor(500);
    malloc_trim(0);
    return readMemory();
}

// A flick of the reader's, with the velocity given (positive goes up), until the list rests.
void flickAndRest(QQuickItem* list, qreal velocity)
{
    QMetaObject::invokeMethod(list, "flick", Q_ARG(qreal, 0), Q_ARG(qreal, velocity));
    pumpUntil([list] { return !list->property("moving").toBool(); }, 5000);
}

void signInWithServer(AppContext& app)
{
    state::AppState& state = app.state();
    service::CurrentUser me;
    me.id = uuidLike(999999);
    me.username = QStringLiteral("reader");
    me.displayName = QStringLiteral("Reader");
    state.auth.setAuth(me, QStringLiteral("access"), QStringLiteral("refresh"));
    service::Server server;
    server.id = kServer;
    server.name = QStringLiteral("Bench");
    server.ownerId = authorId(0);
    server.memberCount = kAuthors + 1;
    server.currentUserPermissions = {QStringLiteral("AddReactions")};
    state.servers.setServers({server});
    QList<service::Channel> channels;
    for (const auto& [id, name] : {std::pair{kWarmChannel, "lobby"}, {kChannel, "general"}}) {
        service::Channel channel;
        channel.id = id;
        channel.serverId = kServer;
        channel.name = QString::fromLatin1(name);
        channel.type = QStringLiteral("text");
        channel.effectivePermissions = {QStringLiteral("AddReactions")};
        channels.append(channel);
    }
    state.servers.setChannels(kServer, channels);
    QList<service::Member> members;
    for (int author = 0; author <= kAuthors; ++author) {
        service::Member member;
        member.userId = author < kAuthors ? authorId(author) : me.id;
        member.username = QStringLiteral("member_%1").arg(author);
        member.displayName = QStringLiteral("Member %1").arg(author);
        member.status = QStringLiteral("online");
        member.mentionsEnabled = true;
        member.joinedAt = QStringLiteral("2024-01-01T00:00:00.000Z");
        members.append(member);
    }
    state.servers.setMembers(kServer, members);
    state.servers.setActiveServer(kServer);
    state.servers.setActiveTextChannel(kChannel);
    state.servers.setActiveChannel(kChannel);
}

void show(QQuickItem* frame, const QString& id, const QString& name)
{
    views::ChannelSummary channel;
    channel.id = id;
    channel.name = name;
    frame->setProperty("shown", QVariant::fromValue(channel));
}

void BM_ChannelOf10kOnScreen(benchmark::State& state)
{
    service::Endpoints::overrideOrigins(deadOrigin(), deadOrigin());
    service::MemorySecretStore secrets;
    AppContext app(secrets);
    signInWithServer(app);
    std::unique_ptr<QQmlEngine> engine = host::createEngine();
    app.attach(*engine);

    QQuickWindow window;
    window.resize(1280, 800);
    QString error;
    QQuickItem* frame = showFrame(*engine, window, kFrameQml,
                                  QUrl(QStringLiteral("qrc:/bench/TimelineFrame.qml")), error);
    if (!frame) {
        state.SkipWithError(qPrintable(error));
        return;
    }

    state::MessageStore& store = app.state().messages;
    QQuickItem* list = nullptr;
    const auto listed = [&](int rows) {
        list = findItem(window.contentItem(), QStringLiteral("messageList"));
        return list && list->property("count").toInt() == rows;
    };

    // Every delegate type is loaded once, on another channel, so that neither figure pays it.
    const service::ChannelMessagePage warm = decodePage(pageJson(kPageSize));
    QList<service::ChannelMessage> warmMessages = warm.messages;
    for (service::ChannelMessage& message : warmMessages)
        message.channelId = kWarmChannel;
    store.setMessages(kWarmChannel, warmMessages, false, std::nullopt);
    show(frame, kWarmChannel, QStringLiteral("lobby"));
    if (!pumpUntil([&] { return listed(kPageSize); }, 15000)) {
        state.SkipWithError("the warm-up channel was not listed");
        return;
    }
    pumpFor(500);

    // The same view on the empty channel.
    show(frame, kChannel, QStringLiteral("general"));
    if (!pumpUntil([&] { return listed(0) && !store.isLoading(kChannel); }, 15000)) {
        state.SkipWithError("the empty channel did not settle");
        return;
    }
    store.setMessages(kWarmChannel, {}, false, std::nullopt);
    const Memory empty = settledMemory(*engine);

    Memory full;
    Delegates delegates;
    for (auto _ : state) {
        // The newest page, then the older ones as the reader scrolls up to the top for them,
        // each decoded from the service's answer; then the reader flicks a little and rests.
        const service::ChannelMessagePage newest = decodePage(pageJson(kMessages));
        store.setMessages(kChannel, newest.messages, newest.hasMore, newest.oldestId);
        if (!pumpUntil([&] { return listed(kPageSize); }, 15000)) {
            state.SkipWithError("the newest page was not listed");
            return;
        }
        pumpFor(200);
        // The reader's own scrolling lets go of the newest message.
        flickAndRest(list, 2000);
        for (int end = kMessages - kPageSize; end > 0; end -= kPageSize) {
            list->setProperty("contentY", list->property("originY"));
            pumpFor(1);
            const service::ChannelMessagePage older = decodePage(pageJson(end));
            store.prependMessages(kChannel, older.messages, older.hasMore, older.oldestId);
            pumpFor(1);
        }
        if (!pumpUntil([&] { return listed(kMessages); }, 15000)) {
            state.SkipWithError("the channel did not list its 10,000 messages");
            return;
        }
        flickAndRest(list, -1500);
        full = settledMemory(*engine);
        delegates = countDelegates(list);
    }

    const Growth growth = grownBy(empty, full);
    report(state, growth);
    state.counters["budget_MB"] = kBudgetMB;
    state.counters["delegates_alive"] = delegates.alive;
    state.counters["delegates_on_screen"] = delegates.onScreen;
    state.counters["delegates_held"] = delegates.held;
    const bool within = growth.rssMB <= kBudgetMB && delegates.alive <= delegates.held;
    state.SetLabel(within ? "within budget" : "OVER BUDGET");
    std::printf("[bench] 10,000 messages on screen: RSS +%.1f MB, PSS +%.1f MB, heap +%.1f MB "
                "over the empty channel (budget %.0f MB)\n",
                growth.rssMB, growth.pssMB, growth.heapMB, kBudgetMB);
    std::printf("[bench] message delegates alive: %d; the list holds %d: %d on screen and %d in "
                "its cache buffer (alive must not exceed held)\n",
                delegates.alive, delegates.held, delegates.onScreen,
                delegates.held - delegates.onScreen);
}

// The store's share of the figure above: the same 10,000 messages paged into a store alone.
void BM_StoreOf10k(benchmark::State& state)
{
    Memory before;
    Memory after;
    for (auto _ : state) {
        state::MessageStore store;
        malloc_trim(0);
        before = readMemory();
        const service::ChannelMessagePage newest = decodePage(pageJson(kMessages));
        store.setMessages(kChannel, newest.messages, newest.hasMore, newest.oldestId);
        for (int end = kMessages - kPageSize; end > 0; end -= kPageSize) {
            const service::ChannelMessagePage older = decodePage(pageJson(end));
            store.prependMessages(kChannel, older.messages, older.hasMore, older.oldestId);
        }
        malloc_trim(0);
        after = readMemory();
        benchmark::DoNotOptimize(store.messageCount(kChannel));
    }
    const Growth growth = grownBy(before, after);
    report(state, growth);
    std::printf("[bench] of which the store alone: RSS +%.1f MB, heap +%.1f MB\n", growth.rssMB,
                growth.heapMB);
}
BENCHMARK(BM_ChannelOf10kOnScreen)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_StoreOf10k)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    // As the client starts, with the software renderer of machines without a GPU.
    host::tuneFootprint();
    if (!qEnvironmentVariableIsSet("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
