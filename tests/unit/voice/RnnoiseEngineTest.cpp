// The real RNNoise module, end to end through Denoiser, on a speech-like recording with noise.
#include "voice/processing/RnnoiseEngine.h"

#include "SpeechFixture.h"
#include "TestUtil.h"
#include "voice/processing/Denoiser.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numeric>

using namespace parlino::voice;
using namespace parlino::voice::test;

namespace {

// RNNoise's overlap-add puts out each frame one frame late.
constexpr std::size_t kEngineDelay = kFrameSize;
// Segment edges are left out of the comparisons: onsets and the engine's smoothing.
constexpr std::size_t kEdge = 4800;

// Margins. Measured on this fixture: noise drops ~22.5 dB, voiced energy stays within 0.3 dB of
// the clean signal, and the voiced segments' SNR improves by 2.3–3.5 dB.
constexpr double kMinNoiseDropDb = 15.0;
constexpr double kMaxSpeechChangeDb = 1.5;
constexpr double kMinSnrGainDb = 1.0;

double dB(double ratio)
{
    return 10.0 * std::log10(ratio);
}

struct Denoised
{
    std::vector<float> samples;       // aligned with the input: the engine delay taken out
    std::vector<float> probabilities; // one per frame, aligned the same way
};

Denoised denoiseAll(Denoiser& denoiser, const std::vector<float>& in)
{
    std::vector<float> work(in.size() + kEngineDelay, 0.0f);
    std::copy(in.begin(), in.end(), work.begin());
    Denoised out;
    for (std::size_t at = 0; at + kFrameSize <= work.size(); at += kFrameSize) {
        const auto probability = denoiser.processFrame(FrameView(work.data() + at, kFrameSize));
        EXPECT_TRUE(probability.has_value()) << "frame at " << at;
        out.probabilities.push_back(probability.value_or(-1.0f));
    }
    out.samples.assign(work.begin() + kEngineDelay, work.end());
    out.probabilities.erase(out.probabilities.begin());
    return out;
}

struct SegmentStats
{
    double mixed = 0.0;
    double clean = 0.0;
    double noise = 0.0;
    double out = 0.0;
    double error = 0.0; // energy of (output - clean)
    double probability = 0.0;
    std::size_t frames = 0;
};

SegmentStats measure(const SpeechFixture& fixture, const Denoised& denoised, bool voiced)
{
    SegmentStats stats;
    // The noise-only lead-in is where the engine learns the noise; it is not judged.
    for (std::size_t i = 1; i < fixture.segments.size(); ++i) {
        const auto& segment = fixture.segments[i];
        if (segment.voiced != voiced)
            continue;
        for (std::size_t n = segment.begin + kEdge; n + kEdge < segment.end; ++n) {
            const double out = denoised.samples[n];
            stats.mixed += double(fixture.mixed[n]) * fixture.mixed[n];
            stats.clean += double(fixture.clean[n]) * fixture.clean[n];
            stats.noise += double(fixture.noise[n]) * fixture.noise[n];
            stats.out += out * out;
            stats.error += (out - fixture.clean[n]) * (out - fixture.clean[n]);
        }
        for (std::size_t f = (segment.begin + kEdge) / kFrameSize;
             f < (segment.end - kEdge) / kFrameSize; ++f) {
            stats.probability += denoised.probabilities[f];
            ++stats.frames;
        }
    }
    stats.probability /= double(stats.frames);
    return stats;
}

class RnnoiseOnSpeech : public ::testing::TestWithParam<NoiseColour>
{
};

TEST_P(RnnoiseOnSpeech, SuppressesNoiseAndKeepsSpeech)
{
    const SpeechFixture fixture = SpeechFixture::make(GetParam(), 0.1, 0.02, 1234);
    Denoiser denoiser;
    ASSERT_FALSE(denoiser.isBypassed());
    const Denoised denoised = denoiseAll(denoiser, fixture.mixed);

    const SegmentStats gaps = measure(fixture, denoised, false);
    EXPECT_GE(dB(gaps.mixed / gaps.out), kMinNoiseDropDb);

    const SegmentStats speech = measure(fixture, denoised, true);
    EXPECT_LE(std::abs(dB(speech.out / speech.clean)), kMaxSpeechChangeDb);
    const double snrIn = dB(speech.clean / speech.noise);
    const double snrOut = dB(speech.clean / speech.error);
    EXPECT_GE(snrOut - snrIn, kMinSnrGainDb) << "in " << snrIn << " dB, out " << snrOut << " dB";

    // The export's voice-activity value tells the two kinds of segment apart.
    EXPECT_GT(speech.probability, 0.8);
    EXPECT_LT(gaps.probability, 0.2);
}

INSTANTIATE_TEST_SUITE_P(Noise, RnnoiseOnSpeech,
                         ::testing::Values(NoiseColour::White, NoiseColour::Pink),
                         [](const auto& param) {
                             return param.param == NoiseColour::White ? "White" : "Pink";
                         });

TEST(RnnoiseEngine, InstancesKeepTheirOwnStateAndReleaseCleanly)
{
    parlino::test::WarningCollector warnings;
    const SpeechFixture fixture = SpeechFixture::make(NoiseColour::White, 0.1, 0.02, 99);
    const std::vector<float> input(fixture.mixed.begin(), fixture.mixed.begin() + 48000);
    std::vector<float> otherInput(input.rbegin(), input.rend());

    Denoiser reference;
    const Denoised expected = denoiseAll(reference, input);
    {
        // A second state fed different audio in between must not change the first one's output.
        Denoiser first;
        Denoiser second;
        std::vector<float> a = input;
        std::vector<float> b = otherInput;
        for (std::size_t at = 0; at + kFrameSize <= a.size(); at += kFrameSize) {
            second.processFrame(FrameView(b.data() + at, kFrameSize));
            first.processFrame(FrameView(a.data() + at, kFrameSize));
        }
        for (std::size_t n = 0; n + kEngineDelay < a.size(); ++n)
            ASSERT_EQ(a[n + kEngineDelay], expected.samples[n]) << "sample " << n;
    }
    EXPECT_TRUE(warnings.warnings().isEmpty()) << warnings.warnings().join('\n').toStdString();
}

TEST(RnnoiseEngine, EngineWorksInSixteenBitScale)
{
    // The module itself: a full-scale frame is taken in 16-bit sample scale and comes back
    // finite and within that scale.
    EngineLoad load = RnnoiseEngine::load();
    ASSERT_TRUE(load.engine) << load.error.toStdString();
    std::array<float, kFrameSize> frame{};
    for (int round = 0; round < 20; ++round) {
        for (std::size_t n = 0; n < kFrameSize; ++n)
            frame[n] = float(20000.0 * std::sin(0.07 * double(n + round * kFrameSize)));
        const auto result = load.engine->processFrame(frame);
        ASSERT_EQ(result.status, DenoiseEngine::Status::Denoised) << result.error;
        EXPECT_GE(result.voiceProbability, 0.0f);
        EXPECT_LE(result.voiceProbability, 1.0f);
    }
    const float peak = std::accumulate(frame.begin(), frame.end(), 0.0f,
                                       [](float m, float s) { return std::max(m, std::abs(s)); });
    EXPECT_GT(peak, 1000.0f); // a loud tone is not squashed to nothing
    EXPECT_LE(peak, 32768.0f);
}

} // namespace
