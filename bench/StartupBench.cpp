// Process start to the first frame of the sign-in view, and to the first frame of a loaded
// workspace with the demo data (offscreen, software renderer), with the resident memory then.
#include "LocalServiceProcess.h"
#include "context/AppContext.h"
#include "host/HostApp.h"
#include "host/MainWindow.h"
#include "service/Endpoints.h"
#include "service/SecretStore.h"
#include "service/records/UserRecords.h"
#include "views/workspace/WorkspaceModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

const char kWorkspaceChild[] = "--workspace-child";

qint64 residentKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

QProcessEnvironment offscreen(const QString& runtimeDir)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QT_QUICK_BACKEND", "software");
    env.insert("XDG_RUNTIME_DIR", runtimeDir); // a private single-instance socket
    return env;
}

struct Report
{
    double wallSeconds = 0;
    double inProcessMs = 0;
    double rssKb = 0;
};

// Starts the program, writes `input` to it and waits for its one-line JSON report.
std::optional<Report> timeProcess(const QString& program, const QStringList& arguments,
                                  const QProcessEnvironment& env, const QByteArray& input)
{
    QProcess process;
    process.setProcessEnvironment(env);
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    if (!input.isEmpty()) {
        process.write(input);
        process.closeWriteChannel();
    }
    if (!process.waitForReadyRead(30000))
        return std::nullopt;
    Report report;
    report.wallSeconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    const QJsonObject line = QJsonDocument::fromJson(process.readLine()).object();
    report.inProcessMs = line.value("firstFrameMs").toDouble();
    report.rssKb = line.value("rssKb").toDouble();
    process.waitForFinished(10000);
    return report;
}

void BM_StartToSignInFirstFrame(benchmark::State& state)
{
    QTemporaryDir runtime;
    QProcessEnvironment env = offscreen(runtime.path());
    env.insert("PARLINO_REPORT_FIRST_FRAME", "1");
    Report last;
    for (auto _ : state) {
        const auto report = timeProcess(QStringLiteral(PARLINO_APP_PATH), {}, env, {});
        if (!report) {
            state.SkipWithError("the client did not report a first frame");
            return;
        }
        state.SetIterationTime(report->wallSeconds);
        last = *report;
    }
    state.counters["rss_MiB"] = last.rssKb / 1024.0;
    state.counters["in_process_ms"] = last.inProcessMs;
}
BENCHMARK(BM_StartToSignInFirstFrame)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// The child signs in with a stored session (handed over on stdin, never on the command line) and
// builds the interface the way the host does.
void BM_StartToLoadedWorkspaceFirstFrame(benchmark::State& state)
{
    parlino::test::LocalServiceProcess service;
    if (!service.isRunning()) {
        state.SkipWithError("the local service did not start");
        return;
    }
    const auto session = service.service("POST", "/api/auth/login",
                                         QJsonObject{{"identifier", service.demoIdentifier()},
                                                     {"password", service.demoPassword()}});
    if (session.status != 200) {
        state.SkipWithError("the demo user could not sign in");
        return;
    }
    QJsonObject handOver = session.json.toObject();
    handOver.insert("origin", service.origin());
    const QByteArray input = QJsonDocument(handOver).toJson(QJsonDocument::Compact) + '\n';

    QTemporaryDir runtime;
    const QProcessEnvironment env = offscreen(runtime.path());
    Report last;
    for (auto _ : state) {
        const auto report = timeProcess(QCoreApplication::applicationFilePath(),
                                        {QString::fromLatin1(kWorkspaceChild)}, env, input);
        if (!report) {
            state.SkipWithError("the workspace did not report a first frame");
            return;
        }
        state.SetIterationTime(report->wallSeconds);
        last = *report;
    }
    state.counters["rss_MiB"] = last.rssKb / 1024.0;
    state.counters["in_process_ms"] = last.inProcessMs;
}
BENCHMARK(BM_StartToLoadedWorkspaceFirstFrame)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// The loaded workspace: the start-up load is over and the first server's channel is on stage.
bool workspaceLoaded(parlino::host::MainWindow& window)
{
    QQuickItem* root = window.rootObject();
    auto* model = root ? root->findChild<parlino::views::WorkspaceModel*>() : nullptr;
    return model && !model->loading() &&
           model->stage() == parlino::views::WorkspaceModel::TextStage;
}

int runWorkspaceChild(int argc, char** argv)
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    QApplication app(argc, argv);
    const QJsonObject handOver =
        QJsonDocument::fromJson(QTextStream(stdin).readLine().toUtf8()).object();
    const QString origin = handOver.value("origin").toString();
    parlino::service::Endpoints::overrideOrigins(origin, origin);
    const auto session = parlino::service::SessionResponse::fromJson(handOver);

    parlino::service::MemorySecretStore secrets;
    parlino::context::AppContext context(secrets);
    context.state().auth.setAuth(session.user, session.accessToken, session.refreshToken);
    auto engine = parlino::host::createEngine();
    context.attach(*engine);
    parlino::host::MainWindow window;
    if (!window.loadRoot(*engine))
        return 1;
    window.resize(1280, 800);
    window.show();

    bool reported = false;
    QObject::connect(&window, &QQuickWindow::frameSwapped, &app, [&] {
        if (reported || !workspaceLoaded(window))
            return;
        reported = true;
        std::printf("{\"firstFrameMs\":%lld,\"rssKb\":%lld}\n",
                    static_cast<long long>(sinceStart.elapsed()),
                    static_cast<long long>(residentKilobytes()));
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
    // The last change of the load may not need a new frame by itself; ask for one.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &window, [&] {
        if (workspaceLoaded(window))
            window.update();
    });
    poll.start(5);
    const int code = QApplication::exec();
    window.clearRoot();
    return code;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], kWorkspaceChild) == 0)
        return runWorkspaceChild(argc, argv);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
