// A listener joins a room where someone already talks: time from connectToRoom to the first
// received frame of the tone, through the local service's media server on loopback.
#include "VoiceRoomHarness.h"
#include "media/ToneSource.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <benchmark/benchmark.h>

using namespace parlino::test;
using parlino::voice::livekit::Room;
using parlino::voice::livekit::TrackSource;
using parlino::voice::media::ToneSource;

namespace {
constexpr int kTimeoutMs = 30000;
constexpr double kHeard = 0.05;
} // namespace

static void BM_JoinToFirstAudio(benchmark::State& state)
{
    LocalServiceProcess service;
    if (!service.isRunning()) {
        state.SkipWithError("the local service did not start");
        return;
    }
    const QString channelId = voiceChannelId(service, "Lounge");
    const VoiceUser talker = joinVoice(service, "demo", channelId);
    Room talkerRoom{Room::Options{.allowLoopbackMedia = true}};
    ToneSource tone{440.0, 0.3F};
    if (!talkerRoom.connectToRoom(talker.roomUrl, talker.roomToken) ||
        !waitUntil([&] { return talkerRoom.state() == Room::State::Connected; }, kTimeoutMs) ||
        !talkerRoom.publishMicrophone(&tone)) {
        state.SkipWithError("the talker did not join");
        return;
    }

    for (auto _ : state) {
        // A fresh token per join: the service hands one out per voice join.
        const VoiceUser listener = joinVoice(service, "ada", channelId);
        ReceivedAudio hears;
        Room room{Room::Options{.allowLoopbackMedia = true}};
        room.setAudioSink(talker.userId, TrackSource::Microphone, &hears);
        QElapsedTimer timer;
        timer.start();
        if (!room.connectToRoom(listener.roomUrl, listener.roomToken) ||
            !waitUntil([&] { return hears.rms() > kHeard; }, kTimeoutMs)) {
            state.SkipWithError("no audio arrived");
            return;
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        room.setAudioSink(talker.userId, TrackSource::Microphone, nullptr);
        room.disconnectFromRoom();
    }
    talkerRoom.disconnectFromRoom();
}
BENCHMARK(BM_JoinToFirstAudio)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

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
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
