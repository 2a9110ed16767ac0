// Process start to the first frame of the root view (offscreen), and resident memory then.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

static void BM_StartToFirstFrame(benchmark::State& state)
{
    QTemporaryDir runtime;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QT_QUICK_BACKEND", "software");
    env.insert("PARLINO_REPORT_FIRST_FRAME", "1");
    env.insert("XDG_RUNTIME_DIR", runtime.path()); // a private single-instance socket
    double rssKb = 0, inProcessMs = 0;
    for (auto _ : state) {
        QProcess process;
        process.setProcessEnvironment(env);
        QElapsedTimer timer;
        timer.start();
        process.start(QStringLiteral(PARLINO_APP_PATH), {});
        if (!process.waitForReadyRead(20000)) {
            state.SkipWithError("the client did not report a first frame");
            return;
        }
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
        const QJsonObject report = QJsonDocument::fromJson(process.readLine()).object();
        rssKb = report.value("rssKb").toDouble();
        inProcessMs = report.value("firstFrameMs").toDouble();
        process.waitForFinished(5000);
    }
    state.counters["rss_MiB"] = rssKb / 1024.0;
    state.counters["in_process_ms"] = inProcessMs;
}
BENCHMARK(BM_StartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
