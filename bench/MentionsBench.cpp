// Mention editing and message text on long texts: one keystroke in the editor holding 1 MiB of
// text with mentions (in the middle of the text, and an "@" query at its end against a server of
// 2,000 members), and building the shown form of a 1 MiB message.
#include "context/AppContext.h"
#include "service/SecretStore.h"
#include "state/AppState.h"
#include "views/mentions/MentionEditor.h"
#include "views/mentions/MessageText.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

using namespace parlino;

namespace {

QString uuidLike(int n)
{
    return QStringLiteral("6f1c2a4e-%1-4b7d-9c3e-5a8f0b2d%2")
        .arg(n % 10000, 4, 10, QLatin1Char('0'))
        .arg(n, 4, 16, QLatin1Char('0'));
}

constexpr int kMembers = 2000;

// A server of kMembers members and a few roles, active, signed in as its first member.
struct Workspace
{
    Workspace()
    {
        QList<service::Member> members;
        for (int i = 0; i < kMembers; ++i) {
            service::Member m;
            m.userId = uuidLike(i);
            m.username = QStringLiteral("member_%1").arg(i);
            m.displayName = QStringLiteral("Member %1").arg(i);
            m.mentionsEnabled = true;
            m.status = QStringLiteral("online");
            members.append(m);
        }
        QList<service::Role> roles;
        for (int i = 0; i < 6; ++i) {
            service::Role r;
            r.id = uuidLike(100000 + i);
            r.name = QStringLiteral("Role %1").arg(i);
            r.position = i;
            r.mentionable = true;
            roles.append(r);
        }
        service::Server server;
        server.id = QStringLiteral("s1");
        server.name = QStringLiteral("Bench");
        app.state().servers.setServers({server});
        app.state().servers.setMembers(server.id, members);
        app.state().servers.setRoles(server.id, roles);
        app.state().servers.setActiveServer(server.id);
        service::CurrentUser me;
        me.id = uuidLike(0);
        app.state().auth.setAuth(me, QStringLiteral("a"), QStringLiteral("r"));
    }

    service::MemorySecretStore secrets;
    context::AppContext app{secrets};
};

// About 1 MiB of sentences with a mention token every few hundred characters and some links.
QString longContent()
{
    QString content;
    content.reserve((1 << 20) + 512);
    for (int i = 0; content.size() < (1 << 20); ++i) {
        content += QStringLiteral("Line %1 of the long message, see https://example.com/page/%1 "
                                  "and ask <@%2> about it; the rest is ordinary text. ")
                       .arg(i)
                       .arg(uuidLike(i % kMembers));
        if (i % 10 == 0)
            content += u'\n';
    }
    return content;
}

void BM_EditorKeystroke1MiB(benchmark::State& state)
{
    Workspace workspace;
    views::MentionEditor editor(workspace.app.views());
    editor.setInitialContent(longContent());
    const QString base = editor.value();
    // Arg 0: a letter typed (and taken back) in the middle; arg 1: "@me" typed at the end.
    const bool query = state.range(0) == 1;
    const qsizetype at = query ? base.size() : base.size() / 2;
    const QString typed =
        query ? base + QStringLiteral(" @me") : base.left(at) + u'x' + base.mid(at);
    const int typedCaret = int(query ? typed.size() : at + 1);
    bool forward = true;
    for (auto _ : state) {
        if (forward)
            editor.change(typed, typedCaret);
        else
            editor.change(base, int(at));
        forward = !forward;
    }
    editor.change(typed, typedCaret);
    state.counters["chars"] = double(base.size());
    state.counters["ranges"] = double(editor.editable().ranges.size());
    state.counters["listed"] = double(editor.suggestions()->rowCount());
}
BENCHMARK(BM_EditorKeystroke1MiB)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_MessageText1MiB(benchmark::State& state)
{
    Workspace workspace;
    const QString content = longContent();
    const views::MentionDirectory directory(workspace.app.state().servers.members("s1"),
                                            workspace.app.state().servers.roles("s1"));
    const views::MessageTextStyle style{QColor("#2dd4bf"), QColor("#2dd4bf")};
    for (auto _ : state) {
        const views::FormattedMessageText text =
            views::formatMessageText(content, true, directory, true, style);
        benchmark::DoNotOptimize(text.text.size());
    }
}
BENCHMARK(BM_MessageText1MiB)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
