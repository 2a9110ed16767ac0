// Message storage: decoding and applying a history page, appending to a long channel, editing by
// id, and the resident memory that 10,000 stored messages take.
#include "service/records/MessageRecords.h"
#include "state/MessageStore.h"
#include "views/timeline/MessageListModel.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

using parlino::service::ChannelMessage;
using parlino::service::ChannelMessagePage;
using parlino::state::MessageStore;
using parlino::views::MessageListModel;

namespace {

QString uuidLike(int n)
{
    return QStringLiteral("6f1c2a4e-%1-4b7d-9c3e-5a8f0b2d%2")
        .arg(n % 10000, 4, 10, QLatin1Char('0'))
        .arg(n, 4, 16, QLatin1Char('0'));
}

// A message shaped like the service's: most are plain text of a sentence or two, some reply,
// some carry an attachment or reactions.
QJsonObject messageJson(int n, const QString& channelId)
{
    QJsonObject message{
        {"id", uuidLike(n)},
        {"channelId", channelId},
        {"authorId", uuidLike(1000000 + n % 12)},
        {"authorDisplayName", QStringLiteral("Member %1").arg(n % 12)},
        {"authorUsername", QStringLiteral("member_%1").arg(n % 12)},
        {"authorAvatarUrl",
         QStringLiteral("https://cdn.parlino.invalid/avatars/%1.webp").arg(uuidLike(n % 12))},
        {"content", QStringLiteral("Message %1: did anyone look at the build from this morning? "
                                   "<@%2> said the voice settings page still flickers.")
                        .arg(n)
                        .arg(uuidLike(n % 7))},
        {"createdAt", QStringLiteral("2024-05-01T10:%1:%2.000Z")
                          .arg((n / 60) % 60, 2, 10, QLatin1Char('0'))
                          .arg(n % 60, 2, 10, QLatin1Char('0'))},
        {"editedAt", n % 9 == 0 ? QJsonValue("2024-05-01T11:00:00.000Z") : QJsonValue()},
        {"pinnedAt", QJsonValue()},
        {"isDeleted", false},
        {"attachments", QJsonArray{}},
        {"reactions", QJsonArray{}},
        {"linkPreview", QJsonValue()},
    };
    if (n % 5 == 0) {
        message["replyTo"] = QJsonObject{{"authorId", uuidLike(1000000 + (n + 1) % 12)},
                                         {"authorDisplayName", "Member"},
                                         {"authorAvatarUrl", QJsonValue()},
                                         {"content", "the earlier message being answered"},
                                         {"isDeleted", false}};
    }
    if (n % 8 == 0) {
        message["attachments"] = QJsonArray{QJsonObject{
            {"id", uuidLike(n + 500000)},
            {"fileName", "screenshot.png"},
            {"sizeBytes", 482133},
            {"contentType", "image/png"},
            {"isImage", true},
            {"url",
             QStringLiteral("https://files.parlino.invalid/%1/screenshot.png").arg(uuidLike(n))}}};
    }
    if (n % 4 == 0) {
        message["reactions"] = QJsonArray{
            QJsonObject{{"kind", "unicode"},
                        {"unicodeEmoji", "👍"},
                        {"count", 3},
                        {"reactedByCurrentUser", n % 8 == 0}},
            QJsonObject{{"kind", "custom"},
                        {"customEmoji", QJsonObject{{"id", uuidLike(n + 700000)},
                                                    {"name", "party"},
                                                    {"imageUrl", "https://cdn.invalid/e.webp"}}},
                        {"count", 1},
                        {"reactedByCurrentUser", false}}};
    }
    return message;
}

QByteArray pageJson(int firstIndex, int count, const QString& channelId)
{
    QJsonArray messages;
    for (int i = 0; i < count; ++i)
        messages.append(messageJson(firstIndex + i, channelId));
    return QJsonDocument(QJsonObject{{"messages", messages},
                                     {"hasMore", true},
                                     {"oldestId", uuidLike(firstIndex)}})
        .toJson(QJsonDocument::Compact);
}

QList<ChannelMessage> decodedMessages(int firstIndex, int count, const QString& channelId)
{
    return ChannelMessagePage::fromJson(
               QJsonDocument::fromJson(pageJson(firstIndex, count, channelId)).object())
        .messages;
}

double residentKiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / 1024.0 : 0;
}

void BM_DecodeAndApplyPage(benchmark::State& state)
{
    const QByteArray body = pageJson(0, 50, "c1");
    MessageStore store;
    for (auto _ : state) {
        const ChannelMessagePage page =
            ChannelMessagePage::fromJson(QJsonDocument::fromJson(body).object());
        store.setMessages("c1", page.messages, page.hasMore, page.oldestId);
        benchmark::DoNotOptimize(store.messageCount("c1"));
    }
    state.counters["page_bytes"] = double(body.size());
    state.SetItemsProcessed(state.iterations() * 50);
}
BENCHMARK(BM_DecodeAndApplyPage)->Unit(benchmark::kMicrosecond);

// An older page arriving into a channel that already holds 10,000 messages.
void BM_DecodeAndPrependPageInto10k(benchmark::State& state)
{
    constexpr int kPages = 200;
    MessageStore store;
    store.setMessages("c1", decodedMessages(100000, 10000, "c1"), true, {});
    QList<QByteArray> bodies;
    for (int page = 0; page < kPages; ++page)
        bodies.append(pageJson(page * 50, 50, "c1"));
    qsizetype next = 0;
    for (auto _ : state) {
        const ChannelMessagePage page =
            ChannelMessagePage::fromJson(QJsonDocument::fromJson(bodies.at(next++)).object());
        store.prependMessages("c1", page.messages, page.hasMore, page.oldestId);
    }
    state.SetItemsProcessed(state.iterations() * 50);
}
BENCHMARK(BM_DecodeAndPrependPageInto10k)->Unit(benchmark::kMicrosecond)->Iterations(200);

// One hub message appended to a channel of 10,000, with and without a list model following it.
void BM_AppendInto10k(benchmark::State& state)
{
    constexpr int kAppends = 20000;
    MessageStore store;
    store.setMessages("c1", decodedMessages(0, 10000, "c1"), true, {});
    MessageListModel model;
    if (state.range(0) != 0)
        model.follow(&store, "c1");
    const QList<ChannelMessage> incoming = decodedMessages(10000, kAppends, "c1");
    qsizetype next = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(store.appendMessage(incoming.at(next++)));
    state.SetLabel(state.range(0) != 0 ? "with model" : "store only");
}
BENCHMARK(BM_AppendInto10k)->Arg(0)->Arg(1)->Iterations(20000);

// An edit of a message found by id in a channel of 10,000.
void BM_UpdateByIdIn10k(benchmark::State& state)
{
    MessageStore store;
    const QList<ChannelMessage> messages = decodedMessages(0, 10000, "c1");
    store.setMessages("c1", messages, true, {});
    qsizetype row = 0;
    int n = 0;
    for (auto _ : state) {
        row = (row + 7919) % messages.size(); // spread over the channel
        ChannelMessage edited = messages.at(row);
        edited.content = QString::number(n++);
        store.updateMessage(edited);
    }
}
BENCHMARK(BM_UpdateByIdIn10k);

// Resident memory added by 10,000 stored messages (decoded from 200 pages, as paging builds them).
void BM_ResidentMemoryPer10k(benchmark::State& state)
{
    double deltaKiB = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QList<QByteArray> bodies;
        for (int page = 0; page < 200; ++page)
            bodies.append(pageJson(page * 50, 50, "c1"));
        malloc_trim(0);
        const double before = residentKiB();
        state.ResumeTiming();
        auto store = std::make_unique<MessageStore>();
        for (qsizetype page = bodies.size() - 1; page >= 0; --page) {
            const ChannelMessagePage decoded =
                ChannelMessagePage::fromJson(QJsonDocument::fromJson(bodies.at(page)).object());
            store->prependMessages("c1", decoded.messages, decoded.hasMore, decoded.oldestId);
        }
        state.PauseTiming();
        bodies.clear();
        malloc_trim(0);
        deltaKiB = residentKiB() - before;
        benchmark::DoNotOptimize(store->messageCount("c1"));
        store.reset();
        state.ResumeTiming();
    }
    state.counters["rss_KiB_per_10k"] = deltaKiB;
}
BENCHMARK(BM_ResidentMemoryPer10k)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
