// Click to first frame: the workspace page against the local service on loopback, with the 50
// newest messages of #random already in the store from an earlier visit. Selecting #random (what
// a click on its row in the channel list calls) until the first frame that shows those messages
// in place, its newest one on screen, is rendered; the service holds its answer to the reload
// for 200 ms, so that frame can only come from what the store holds. Printed against the budget
// (100 ms), with when the reload answered.
#include "BenchSupport.h"
#include "LocalServiceProcess.h"
#include "context/AppContext.h"
#include "host/HostApp.h"
#include "service/Endpoints.h"
#include "service/SecretStore.h"
#include "service/rest/AuthApi.h"
#include "state/AppState.h"
#include "views/timeline/MessageListModel.h"
#include "views/workspace/WorkspaceModel.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <functional>
#include <optional>

using namespace parlino;
using namespace parlino::bench;
using parlino::context::AppContext;
using parlino::test::LocalServiceProcess;

namespace {

constexpr double kBudgetMs = 100;
constexpr int kReloadDelayMs = 200;
constexpr int kCached = 50;

constexpr char kFrameQml[] = R"(
import QtQuick
import Parlino

Rectangle {
    color: Theme.background
    property alias page: page
    TitleBar { id: bar; anchors { left: parent.left; right: parent.right; top: parent.top } }
    WorkspacePage {
        id: page
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: parent.bottom }
    }
}
)";

LocalServiceProcess& localService()
{
    static LocalServiceProcess process;
    return process;
}

// The access token of the demo account, signed in.
std::optional<QString> signIn(AppContext& app)
{
    std::optional<service::Result<service::SessionResponse>> answer;
    QCoro::waitFor(
        [](AppContext& context,
           std::optional<service::Result<service::SessionResponse>>& out) -> QCoro::Task<> {
            out = co_await service::authApi::login(context.api(), localService().demoIdentifier(),
                                                   localService().demoPassword());
        }(app, answer));
    if (!answer || !answer->ok())
        return std::nullopt;
    app.state().auth.setAuth(answer->value().user, answer->value().accessToken,
                             answer->value().refreshToken);
    return answer->value().accessToken;
}

std::optional<QString> textChannelNamed(const state::ServerStore& servers, const QString& name)
{
    const auto serverId = servers.activeServerId();
    if (!serverId)
        return std::nullopt;
    for (const service::Channel& channel : servers.channels(*serverId)) {
        if (channel.name == name && channel.type == QLatin1String("text"))
            return channel.id;
    }
    return std::nullopt;
}

// Messages of several lengths, posted by the demo account until the channel holds enough.
bool fillChannel(const QString& channelId, const QString& token)
{
    const QString path = QStringLiteral("/api/channels/%1/messages").arg(channelId);
    for (int n = 0; n < kCached; ++n) {
        QString content = QStringLiteral("Message %1 about the release plan.").arg(n);
        if (n % 4 == 0)
            content += QStringLiteral(" The longer ones wrap over a few lines: the notes from "
                                      "the meeting, what is left to do and who takes it.");
        const auto posted =
            localService().service("POST", path, QJsonObject{{"content", content}}, token);
        if (posted.status >= 300)
            return false;
    }
    return true;
}

// The list on stage shows `channelId`, with its newest message on screen.
bool showsNewest(QQuickWindow& window, const QString& channelId)
{
    QQuickItem* list = findItem(window.contentItem(), QStringLiteral("messageList"));
    if (!list)
        return false;
    auto* model = list->property("model").value<views::MessageListModel*>();
    const int rows = list->property("count").toInt();
    if (!model || model->key() != channelId || rows < kCached)
        return false;
    QQuickItem* newest = nullptr;
    QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, newest),
                              Q_ARG(int, rows - 1));
    if (!newest || !newest->isVisible())
        return false;
    const qreal top = list->property("contentY").toReal();
    return newest->y() < top + list->height() && newest->y() + newest->height() > top;
}

struct Round
{
    double firstFrameMs = -1;
    bool beforeReload = false;
    double reloadMs = -1;
};

} // namespace

static void BM_ClickToFirstFrame(benchmark::State& state)
{
    if (!localService().isRunning()) {
        state.SkipWithError("the local service did not start");
        return;
    }
    service::Endpoints::overrideOrigins(localService().origin(), localService().origin());
    service::MemorySecretStore secrets;
    AppContext app(secrets);
    const std::optional<QString> token = signIn(app);
    if (!token) {
        state.SkipWithError("the demo sign-in failed");
        return;
    }
    std::unique_ptr<QQmlEngine> engine = host::createEngine();
    app.attach(*engine);

    QQuickWindow window;
    window.resize(1280, 800);
    QString error;
    QQuickItem* frame = showFrame(*engine, window, kFrameQml,
                                  QUrl(QStringLiteral("qrc:/bench/WorkspaceFrame.qml")), error);
    if (!frame) {
        state.SkipWithError(qPrintable(error));
        return;
    }

    auto* page = frame->property("page").value<QQuickItem*>();
    auto* workspace = page ? page->property("model").value<views::WorkspaceModel*>() : nullptr;
    state::AppState& stores = app.state();
    if (!workspace ||
        !pumpUntil([&] { return !workspace->loading() && workspace->stageChannel().valid(); },
                   20000)) {
        state.SkipWithError("the workspace did not load");
        return;
    }
    const auto general = textChannelNamed(stores.servers, QStringLiteral("general"));
    const auto random = textChannelNamed(stores.servers, QStringLiteral("random"));
    if (!general || !random || !fillChannel(*random, *token)) {
        state.SkipWithError("the demo server has no #general and #random to fill");
        return;
    }

    // Visit #random once so that the store holds its newest page, then go back.
    const auto visit = [&](const QString& channelId) {
        workspace->selectChannel(channelId);
        return pumpUntil(
            [&] {
                return !stores.messages.isLoading(channelId) &&
                       stores.messages.messageCount(channelId) > 0 &&
                       showsNewest(window, channelId);
            },
            10000);
    };
    const auto settle = [] { pumpUntil([] { return false; }, 300); };
    if (!visit(*random) || stores.messages.messageCount(*random) < kCached || !visit(*general)) {
        state.SkipWithError("the channels did not load");
        return;
    }
    settle();

    localService().control("POST", "/control/inject",
                           QJsonObject{{"path", "/api/channels/" + *random + "/messages"},
                                       {"method", "GET"},
                                       {"delayMs", kReloadDelayMs}});

    std::vector<Round> rounds;
    QElapsedTimer clock;
    Round* current = nullptr;
    const auto onFrame = QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] {
        if (current && current->firstFrameMs < 0 && showsNewest(window, *random)) {
            current->firstFrameMs = double(clock.nsecsElapsed()) / 1e6;
            current->beforeReload = stores.messages.isLoading(*random);
        }
    });
    const auto onLoaded = QObject::connect(
        &stores.messages, &state::MessageSource::loadingChanged, &window, [&](const QString& id) {
            if (current && id == *random && !stores.messages.isLoading(id))
                current->reloadMs = double(clock.nsecsElapsed()) / 1e6;
        });

    for (auto _ : state) {
        rounds.emplace_back();
        current = &rounds.back();
        clock.start();
        workspace->selectChannel(*random);
        const bool shown =
            pumpUntil([&] { return current->firstFrameMs >= 0 && current->reloadMs >= 0; }, 10000);
        current = nullptr;
        if (!shown) {
            state.SkipWithError("no frame showed the cached messages");
            break;
        }
        state.SetIterationTime(rounds.back().firstFrameMs / 1000);
        if (!visit(*general)) {
            state.SkipWithError("going back to #general failed");
            break;
        }
        settle();
    }
    QObject::disconnect(onFrame);
    QObject::disconnect(onLoaded);
    localService().control("DELETE", "/control/inject");
    if (rounds.empty() || rounds.back().firstFrameMs < 0)
        return;

    std::vector<double> frames;
    double earliestReload = 1e9;
    int beforeReload = 0;
    for (const Round& round : rounds) {
        frames.push_back(round.firstFrameMs);
        earliestReload = std::min(earliestReload, round.reloadMs);
        beforeReload += round.beforeReload ? 1 : 0;
    }
    std::sort(frames.begin(), frames.end());
    const double median = frames.at(frames.size() / 2);
    const double worst = frames.back();
    state.counters["first_frame_median_ms"] = median;
    state.counters["first_frame_max_ms"] = worst;
    state.counters["budget_ms"] = kBudgetMs;
    state.counters["reload_answered_ms"] = earliestReload;
    state.counters["frames_before_reload"] = beforeReload;
    state.SetLabel(worst <= kBudgetMs && beforeReload == int(rounds.size()) ? "within budget"
                                                                            : "OVER BUDGET");
    std::printf("[bench] click to first frame with the cached messages: median %.1f ms, worst "
                "%.1f ms over %zu clicks (budget %.0f ms); %d of them before the reload "
                "answered (at %.0f ms at the earliest, held %d ms)\n",
                median, worst, rounds.size(), kBudgetMs, beforeReload, earliestReload,
                kReloadDelayMs);
}
BENCHMARK(BM_ClickToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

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
