#include "media/EchoCanceller.h"

#include <cmath>
#include <deque>
#include <gtest/gtest.h>
#include <random>

using namespace parlino::voice;
using parlino::voice::media::EchoCanceller;

namespace {

TEST(EchoCanceller, CancelsEchoWithoutGainControlOrItsOwnNoiseSuppression)
{
    EchoCanceller echo;
    ASSERT_TRUE(echo.isAvailable());
    const EchoCanceller::Settings settings = echo.settings();
    EXPECT_TRUE(settings.echoCancellation);
    EXPECT_FALSE(settings.gainControl);
    EXPECT_FALSE(settings.noiseSuppression);
    EXPECT_TRUE(settings.highPassFilter);
}

// Far-end noise-like speech plays from the speakers and comes back into the microphone 40 ms
// later at half level. `withRender` says whether the canceller is told what was played.
double residualEchoRatio(bool withRender)
{
    EchoCanceller echo;
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0.0f, 3000.0f);
    constexpr std::size_t kDelayFrames = 4;
    std::deque<std::array<std::int16_t, kFrameSize>> speaker;
    double inEnergy = 0.0;
    double outEnergy = 0.0;
    constexpr int kFrames = 600; // 6 s; the last 2 s are measured
    for (int n = 0; n < kFrames; ++n) {
        std::array<std::int16_t, kFrameSize> played{};
        for (auto& s : played)
            s = std::int16_t(std::clamp(noise(random), -32768.0f, 32767.0f));
        if (withRender)
            echo.analyzeRender(played);
        speaker.push_back(played);

        std::array<float, kFrameSize> mic{};
        if (speaker.size() > kDelayFrames) {
            const auto& heard = speaker.front();
            for (std::size_t i = 0; i < kFrameSize; ++i)
                mic[i] = 0.5f * float(heard[i]) / 32768.0f;
            speaker.pop_front();
        }
        double in = 0.0;
        for (const float s : mic)
            in += double(s) * s;
        EXPECT_TRUE(echo.processCapture(mic));
        if (n >= kFrames - 200) {
            inEnergy += in;
            for (const float s : mic)
                outEnergy += double(s) * s;
        }
    }
    return outEnergy / inEnergy;
}

TEST(EchoCanceller, RemovesTheSpeakerSignalFromTheMicrophone)
{
    // At least 13 dB less echo once converged (passing it through would leave all of it).
    EXPECT_LT(residualEchoRatio(true), 0.05);
}

TEST(EchoCanceller, LeavesTheMicrophoneAloneWithoutAnythingPlayed)
{
    // Nothing played: the same signal is near-end speech and must survive.
    EXPECT_GT(residualEchoRatio(false), 0.5);
}

} // namespace
