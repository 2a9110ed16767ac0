// A 1 GiB download into a file and a 25 MiB upload from one, against the local service on
// loopback: the time each takes and how far each lifts the client's peak resident memory. Both
// stream, so the growth stays near the buffers (the budget is 16 MiB), whatever the size.
#include "host/platform/fake/FakeSaveDialog.h"
#include "host/transfer/Download.h"
#include "host/transfer/Upload.h"

#include <LocalServiceProcess.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

using namespace parlino;
using parlino::test::LocalServiceProcess;

namespace {

constexpr qint64 kDownloadBytes = 1LL << 30;
constexpr qint64 kUploadBytes = 25LL * 1024 * 1024;
constexpr double kBudgetMiB = 16;

// A field of /proc/self/status in KiB (VmRSS, VmHWM).
qint64 statusKiB(const QByteArray& field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Starts a new peak: from here VmHWM follows only what comes next.
bool resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

template <typename T> T run(QCoro::Task<T>&& task)
{
    std::optional<T> out;
    QCoro::waitFor([](QCoro::Task<T> running, std::optional<T>& into) -> QCoro::Task<void> {
        into.emplace(co_await running);
    }(std::move(task), out));
    return std::move(*out);
}

host::TransferSettings loopbackSettings()
{
    // The local service answers plain http on loopback, which only development settings allow.
    host::TransferSettings settings;
    settings.development = true;
    return settings;
}

void report(benchmark::State& state, const char* what, double growthMiB)
{
    state.counters["peak_rss_growth_MiB"] = growthMiB;
    std::printf("[bench] %s: peak RSS grew %.1f MiB (budget %.0f MiB)\n", what, growthMiB,
                kBudgetMiB);
}

LocalServiceProcess& localService()
{
    static LocalServiceProcess process;
    return process;
}

} // namespace

static void BM_Download1GiB(benchmark::State& state)
{
    if (!localService().isRunning() || !resetPeak()) {
        state.SkipWithError("the local service did not start or the peak cannot be reset");
        return;
    }
    const QString url =
        localService()
            .control("POST", "/control/storage/objects",
                     QJsonObject{{"key", "bench/large.bin"}, {"size", double(kDownloadBytes)}})
            .json.toObject()
            .value("url")
            .toString();
    QTemporaryDir folder;
    host::FakeSaveDialog dialog;
    dialog.chooseFolder(folder.path());
    double worstMiB = 0;
    for (auto _ : state) {
        resetPeak();
        const qint64 before = statusKiB("VmRSS");
        QElapsedTimer timer;
        timer.start();
        const host::SaveOutcome outcome =
            run(host::saveAttachmentFile(url, "large.bin", &dialog, loopbackSettings()));
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        if (!outcome.saved || QFileInfo(*outcome.path).size() != kDownloadBytes) {
            state.SkipWithError("the download failed");
            return;
        }
        worstMiB = std::max(worstMiB, double(statusKiB("VmHWM") - before) / 1024);
        QFile::remove(*outcome.path);
    }
    state.SetBytesProcessed(state.iterations() * kDownloadBytes);
    report(state, "download 1 GiB", worstMiB);
}
BENCHMARK(BM_Download1GiB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

static void BM_Upload25MiB(benchmark::State& state)
{
    if (!localService().isRunning() || !resetPeak()) {
        state.SkipWithError("the local service did not start or the peak cannot be reset");
        return;
    }
    QTemporaryDir folder;
    const QString path = folder.filePath("upload.bin");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(kUploadBytes)) {
            state.SkipWithError("the file to upload cannot be made");
            return;
        }
    }
    const QString token = localService()
                              .service("POST", "/api/auth/login",
                                       QJsonObject{{"identifier", localService().demoIdentifier()},
                                                   {"password", localService().demoPassword()}})
                              .json.toObject()
                              .value("accessToken")
                              .toString();
    const QJsonObject channels = localService()
                                     .control("GET", "/control/state")
                                     .json.toObject()
                                     .value("channels")
                                     .toObject();
    QString channelId;
    for (const QJsonValue& channel : channels) {
        if (channel.toObject().value("name").toString() == "general")
            channelId = channel.toObject().value("id").toString();
    }
    double worstMiB = 0;
    for (auto _ : state) {
        const service::UploadSession session = service::UploadSession::fromJson(
            localService()
                .service("POST",
                         "/api/channels/" + channelId + "/messages/attachments/upload-session",
                         QJsonObject{{"fileName", "upload.bin"},
                                     {"contentType", "application/octet-stream"},
                                     {"size", double(kUploadBytes)}},
                         token)
                .json);
        resetPeak();
        const qint64 before = statusKiB("VmRSS");
        QElapsedTimer timer;
        timer.start();
        const auto result = run(host::uploadToStorage(session, path, loopbackSettings()));
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        if (!result.ok()) {
            state.SkipWithError("the upload failed");
            return;
        }
        worstMiB = std::max(worstMiB, double(statusKiB("VmHWM") - before) / 1024);
    }
    state.SetBytesProcessed(state.iterations() * kUploadBytes);
    report(state, "upload 25 MiB", worstMiB);
}
BENCHMARK(BM_Upload25MiB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
