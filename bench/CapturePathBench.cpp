// The microphone's whole way on the audio thread per 10 ms frame: device bytes to frames, echo
// cancellation (with the speaker signal analysed alongside), the input gain, speaking detection
// and RNNoise. "per_frame" is the time per frame; "realtime_fraction" is CPU seconds per second
// of audio (printed with an "s": 0.01s is one percent of one core); "core_percent" is the thread's
// own CPU time over the audio it handled, printed against the goal (3 % of one core).
#include "voice/device/CaptureChunker.h"
#include "voice/device/CapturePipeline.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <numbers>
#include <random>
#include <vector>

using namespace parlino::voice;
using namespace parlino::voice::device;

namespace {

// One second of 16-bit mono microphone bytes: a voiced tone with harmonics over noise.
const std::vector<std::int16_t>& microphone()
{
    static const std::vector<std::int16_t> samples = [] {
        std::vector<std::int16_t> out(kSampleRate);
        std::mt19937 random(42);
        std::uniform_real_distribution<double> noise(-0.05, 0.05);
        for (std::size_t n = 0; n < out.size(); ++n) {
            const double t = double(n) / kSampleRate;
            double voiced = 0.0;
            for (int k = 1; k <= 20; ++k)
                voiced += std::sin(2 * std::numbers::pi * 140.0 * k * t) / k;
            const double gate = std::fmod(t, 0.5) < 0.3 ? 0.1 : 0.0;
            out[n] = std::int16_t(
                std::clamp((voiced * gate + noise(random)) * 32767.0, -32768.0, 32767.0));
        }
        return out;
    }();
    return samples;
}

constexpr double kGoalPercent = 3.0;

double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

void reportRealTime(benchmark::State& state, double frames)
{
    state.counters["frames"] = benchmark::Counter(frames);
    state.counters["per_frame"] =
        benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime_fraction"] =
        benchmark::Counter(frames * double(kFrameSize) / kSampleRate,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// range(0): noise suppression on (1) or off (0); range(1): input gain in percent (100 skips it).
void BM_CapturePathPerFrame(benchmark::State& state)
{
    CapturePipeline pipeline;
    pipeline.setNoiseSuppression(state.range(0) != 0);
    pipeline.setInputGain(double(state.range(1)) / 100.0);
    if (state.range(0) != 0 && !pipeline.isNoiseSuppressionActive()) {
        state.SkipWithError("RNNoise did not load");
        return;
    }
    CaptureChunker chunker(1);
    const std::vector<std::int16_t>& mic = microphone();
    std::array<std::int16_t, kFrameSize> speaker{};
    std::size_t at = 0;
    std::size_t frames = 0;
    float sink = 0.0f;
    auto now = SpeakingDetector::Clock::now();
    const double cpuStart = threadCpuSeconds();
    for (auto _ : state) {
        // The speaker plays the same material half a second later.
        for (std::size_t i = 0; i < kFrameSize; ++i)
            speaker[i] = mic[(at + kSampleRate / 2 + i) % mic.size()];
        pipeline.analyzeRender(speaker);
        const auto bytes = std::as_bytes(std::span(mic).subspan(at, kFrameSize));
        chunker.push(bytes, [&](ConstFrameView frame) {
            pipeline.process(frame, now, [&](ConstFrameView out) {
                sink += out[0];
                ++frames;
            });
        });
        at = (at + kFrameSize) % mic.size();
        now += std::chrono::milliseconds(10);
    }
    const double cpuSeconds = threadCpuSeconds() - cpuStart;
    benchmark::DoNotOptimize(sink);
    benchmark::DoNotOptimize(pipeline.level());
    reportRealTime(state, double(frames));
    const double audioSeconds = double(frames) * double(kFrameSize) / kSampleRate;
    if (audioSeconds <= 0)
        return;
    const double percent = 100.0 * cpuSeconds / audioSeconds;
    state.counters["core_percent"] = percent;
    state.counters["goal_percent"] = kGoalPercent;
    state.SetLabel(percent <= kGoalPercent ? "within goal" : "over goal");
    std::printf("[bench] capture path, RNNoise %s, input gain %.2f: %.2f %% of one core (goal "
                "%.0f %%)\n",
                state.range(0) != 0 ? "on" : "off", pipeline.inputGain(), percent, kGoalPercent);
}
// Fixed at 30 s of audio: one run each, so each prints its figure once.
BENCHMARK(BM_CapturePathPerFrame)->Args({1, 150})->Args({1, 100})->Args({0, 100})->Iterations(3000);

} // namespace

BENCHMARK_MAIN();
