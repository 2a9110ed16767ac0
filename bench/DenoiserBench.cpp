// RNNoise and the microphone capture path, reported per 10 ms frame ("per_frame") and as CPU
// seconds per second of audio ("cpu_per_audio", printed with an "s": 0.01s is one percent of one
// core).
#include "voice/processing/Denoiser.h"
#include "voice/processing/FrameAccumulator.h"
#include "voice/processing/MicrophoneProcessor.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

using namespace parlino::voice;

namespace {

// One second of a voiced tone with harmonics over white noise, repeated by the benchmarks.
const std::vector<float>& recording()
{
    static const std::vector<float> samples = [] {
        std::vector<float> out(kSampleRate);
        std::mt19937 random(42);
        std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
        for (std::size_t n = 0; n < out.size(); ++n) {
            const double t = double(n) / kSampleRate;
            double voiced = 0.0;
            for (int k = 1; k <= 20; ++k)
                voiced += std::sin(2 * std::numbers::pi * 140.0 * k * t) / k;
            const double gate = std::fmod(t, 0.5) < 0.3 ? 0.1 : 0.0;
            out[n] = float(voiced * gate) + noise(random);
        }
        return out;
    }();
    return samples;
}

void reportRealTime(benchmark::State& state, double frames)
{
    state.counters["frames"] = benchmark::Counter(frames);
    state.counters["per_frame"] =
        benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["cpu_per_audio"] =
        benchmark::Counter(frames * double(kFrameSize) / kSampleRate,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_RnnoiseFrame(benchmark::State& state)
{
    Denoiser denoiser;
    if (denoiser.isBypassed()) {
        state.SkipWithError("RNNoise did not load");
        return;
    }
    const std::vector<float>& input = recording();
    std::array<float, kFrameSize> frame{};
    std::size_t at = 0;
    for (auto _ : state) {
        std::copy_n(input.begin() + at, kFrameSize, frame.begin());
        benchmark::DoNotOptimize(denoiser.processFrame(frame));
        benchmark::ClobberMemory();
        at = (at + kFrameSize) % input.size();
    }
    reportRealTime(state, double(state.iterations()));
}
BENCHMARK(BM_RnnoiseFrame);

// Device blocks of the given size through accumulator, RNNoise and speaking detection.
void BM_CapturePath(benchmark::State& state)
{
    const auto blockSize = std::size_t(state.range(0));
    MicrophoneProcessor mic;
    const std::vector<float>& input = recording();
    std::vector<float> block(blockSize);
    std::size_t at = 0;
    std::size_t frames = 0;
    float sink = 0.0f;
    auto now = SpeakingDetector::Clock::now();
    for (auto _ : state) {
        for (std::size_t i = 0; i < blockSize; ++i)
            block[i] = input[(at + i) % input.size()];
        at = (at + blockSize) % input.size();
        mic.process(block, now, [&](ConstFrameView frame) {
            sink += frame[0];
            ++frames;
        });
        now += std::chrono::microseconds(blockSize * 1000000 / kSampleRate);
    }
    benchmark::DoNotOptimize(sink);
    reportRealTime(state, double(frames));
}
BENCHMARK(BM_CapturePath)->Arg(441)->Arg(480)->Arg(512)->Arg(4096);

// The accumulator alone, with a denoise step that only touches the frame.
void BM_FrameAccumulator(benchmark::State& state)
{
    const auto blockSize = std::size_t(state.range(0));
    FrameAccumulator accumulator;
    std::vector<float> block(recording().begin(), recording().begin() + blockSize);
    std::size_t frames = 0;
    float sink = 0.0f;
    for (auto _ : state) {
        accumulator.push(
            block,
            [](std::uint64_t, FrameView frame) {
                frame[0] += 1.0f;
                return FrameAccumulator::Handoff::Ready;
            },
            [&](ConstFrameView frame) {
                sink += frame[0];
                ++frames;
            });
    }
    benchmark::DoNotOptimize(sink);
    reportRealTime(state, double(frames));
}
BENCHMARK(BM_FrameAccumulator)->Arg(441)->Arg(512);

// Building a pipeline: module instance, its 16 MiB memory and one denoise state.
void BM_DenoiserLoad(benchmark::State& state)
{
    for (auto _ : state) {
        Denoiser denoiser;
        benchmark::DoNotOptimize(denoiser.isBypassed());
    }
}
BENCHMARK(BM_DenoiserLoad)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
