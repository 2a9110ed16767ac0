// A listener joins a voice channel where someone already talks, as a click on the channel does:
// from joinChannel (the service's voice join over REST, the media stack, the signal connection at
// wss and the peer connections) until the listener's client shows the talker speaking, which its
// detector does on the first received frames of the tone. Both are our clients in this process,
// against the local service on loopback. Printed as the median against the goal (300 ms).
#include "voice/VoiceBenchClients.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <vector>

using namespace parlino;
using namespace parlino::bench;
using parlino::test::LocalServiceProcess;

namespace {
constexpr int kTimeoutMs = 30000;
constexpr double kGoalMs = 300;
} // namespace

static void BM_JoinToFirstAudio(benchmark::State& state)
{
    LocalServiceProcess service(mediaOverTls());
    if (!service.isRunning() || service.tlsPort() == 0) {
        state.SkipWithError("the local service did not start");
        return;
    }
    QString error;
    if (!trustServiceCertificate(service.tlsPort(), &error)) {
        state.SkipWithError(qPrintable("the service's certificate could not be read: " + error));
        return;
    }
    service::Endpoints::overrideOrigins(service.origin(), service.origin());
    QString lounge;
    QString serverId;
    if (!voiceChannelNamed(service, QStringLiteral("Lounge"), &lounge, &serverId)) {
        state.SkipWithError("the demo seed has no Lounge");
        return;
    }
    VoiceBenchClient talker;
    VoiceBenchClient listener;
    if (!talker.signIn(service.demoIdentifier(), service.demoPassword(), serverId) ||
        !listener.signIn(QStringLiteral("ada"), service.demoPassword(), serverId)) {
        state.SkipWithError("the sign-in failed");
        return;
    }
    if (!talker.join(lounge)) {
        state.SkipWithError("the talker did not join");
        return;
    }

    std::vector<double> rounds;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        if (!listener.join(lounge) ||
            !pumpVoiceUntil([&] { return listener.hearsSpeaking(talker.userId()); }, kTimeoutMs)) {
            state.SkipWithError("no audio arrived");
            break;
        }
        rounds.push_back(double(timer.nsecsElapsed()) / 1e6);
        state.SetIterationTime(rounds.back() / 1e3);
        listener.leave();
        // The next join starts from a room the talker holds alone.
        if (!pumpVoiceUntil([&] { return talker.participantCount() == 1; }, kTimeoutMs)) {
            state.SkipWithError("the listener did not leave");
            break;
        }
        pumpVoiceUntil([] { return false; }, 300);
    }
    talker.leave();
    talker.signOut();
    listener.signOut();
    if (rounds.empty())
        return;
    std::sort(rounds.begin(), rounds.end());
    const double median = rounds[rounds.size() / 2];
    state.counters["median_ms"] = median;
    state.counters["goal_ms"] = kGoalMs;
    state.SetLabel(median <= kGoalMs ? "within goal" : "over goal");
    std::printf("[bench] joinChannel to the first received audio: median %.1f ms, worst %.1f ms "
                "over %zu joins (goal %.0f ms)\n",
                median, rounds.back(), rounds.size(), kGoalMs);
}
BENCHMARK(BM_JoinToFirstAudio)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(11);

// The media stack's first load, in a fresh process linked as the client is: the time the first
// voice join, screen share or device list pays before its own work.
static void BM_FirstLoadOfTheMediaStack(benchmark::State& state)
{
    QJsonObject last;
    for (auto _ : state) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(PARLINO_MEDIA_LOAD_PATH), {});
        if (!process.waitForFinished(kTimeoutMs) || process.exitCode() != 0) {
            state.SkipWithError("the media stack did not load");
            return;
        }
        last = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
        state.SetIterationTime(last.value("loadMs").toDouble() / 1e3);
    }
    state.counters["room_ms"] = last.value("roomMs").toDouble();
    state.counters["device_list_ms"] = last.value("devicesMs").toDouble();
}
BENCHMARK(BM_FirstLoadOfTheMediaStack)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
