// The conversation list of a busy account: one keystroke in its search over 5,000 conversations
// (the budget is 5 ms), and switching its type filter.
#include "context/AppContext.h"
#include "service/SecretStore.h"
#include "state/AppState.h"
#include "views/conversations/ConversationInboxModel.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

using namespace parlino;

namespace {

constexpr int kConversations = 5000;

service::ConversationMember member(const QString& id, const QString& name)
{
    service::ConversationMember entry;
    entry.userId = id;
    entry.username = id;
    entry.displayName = name;
    entry.status = QStringLiteral("online");
    return entry;
}

// kConversations direct and group conversations with a last message each, signed in.
struct Inbox
{
    Inbox()
    {
        service::CurrentUser me;
        me.id = QStringLiteral("me");
        app.state().auth.setAuth(me, QStringLiteral("a"), QStringLiteral("r"));
        QList<service::ConversationSummary> summaries;
        summaries.reserve(kConversations);
        const QDateTime start = QDateTime::fromString("2024-01-01T00:00:00Z", Qt::ISODate);
        for (int i = 0; i < kConversations; ++i) {
            service::ConversationSummary summary;
            summary.id = QStringLiteral("conversation-%1").arg(i);
            summary.type = i % 4 == 0 ? QStringLiteral("group") : QStringLiteral("direct");
            summary.members = {member("me", "Me"), member(QStringLiteral("u%1").arg(i),
                                                          QStringLiteral("Person %1 İnce").arg(i))};
            if (i % 4 == 0)
                summary.members.append(member(QStringLiteral("v%1").arg(i), "Third"));
            service::ConversationLastMessage last;
            last.authorId = QStringLiteral("u%1").arg(i);
            last.authorDisplayName = QStringLiteral("Person %1").arg(i);
            last.content = QStringLiteral("Notes about the release %1, the build and the weekend "
                                          "plans of everyone involved")
                               .arg(i);
            summary.lastMessage = last;
            summary.lastMessageAt = start.addSecs(qint64(i) * 60).toString(Qt::ISODateWithMs);
            summary.updatedAt = *summary.lastMessageAt;
            summaries.append(summary);
        }
        app.state().conversations.setConversationSummaries(summaries);
    }

    service::MemorySecretStore secrets;
    context::AppContext app{secrets};
};

void BM_InboxSearchKeystroke(benchmark::State& state)
{
    Inbox inbox;
    views::ConversationInboxModel model(inbox.app.views());
    // One letter typed, then taken back: "relea" and "releas" in turn, and a rare word.
    const QStringList steps =
        state.range(0) == 0
            ? QStringList{QStringLiteral("relea"), QStringLiteral("releas")}
            : QStringList{QStringLiteral("person 49"), QStringLiteral("person 499")};
    qsizetype step = 0;
    for (auto _ : state) {
        model.setSearchText(steps.at(step));
        step = 1 - step;
    }
    state.counters["conversations"] = double(model.totalCount());
    state.counters["shown"] = double(model.conversations()->rowCount());
}
BENCHMARK(BM_InboxSearchKeystroke)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_InboxFilter(benchmark::State& state)
{
    Inbox inbox;
    views::ConversationInboxModel model(inbox.app.views());
    bool groups = false;
    for (auto _ : state) {
        model.setFilter(groups ? views::ConversationInboxModel::Group
                               : views::ConversationInboxModel::Direct);
        groups = !groups;
    }
    state.counters["shown"] = double(model.conversations()->rowCount());
}
BENCHMARK(BM_InboxFilter)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
