/*
 * Drives SpeakingDetector with synthetic sample windows and explicit timestamps. addSamples
 * gathers samples into windows of kFrameSize and measures each complete window's RMS against a
 * threshold. It records the time passed with the block that completes a voiced window. isSpeaking
 * answers from that time, staying true for less than 180 ms after it and false when muted. reset
 * clears both the recorded voice and any partial window.
 */
#include "voice/processing/SpeakingDetector.h"

#include <gtest/gtest.h>
#include <vector>

using namespace parlino::voice;
using namespace std::chrono_literals;
using Clock = SpeakingDetector::Clock;

namespace {

// A window of alternating ±level has an RMS of exactly level.
std::vector<float> window(float level, std::size_t count = kFrameSize)
{
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < count; ++i)
        samples[i] = i % 2 ? -level : level;
    return samples;
}

// A fixed reference instant; each test places its calls at offsets from it.
const Clock::time_point t0 = Clock::time_point(1000s);

struct LevelCase
{
    const char* name;
    float level;
    bool speaking;
};

class SpeakingThreshold : public ::testing::TestWithParam<LevelCase>
{
};

// The table brackets the threshold: a level of 0.0179 is not voiced and 0.0181 is, so the cut lies
// between them.
TEST_P(SpeakingThreshold, OneWindowAboveTheThresholdMarksSpeakingAtOnce)
{
    SpeakingDetector detector;
    detector.addSamples(window(GetParam().level), t0);
    EXPECT_EQ(detector.isSpeaking(t0, false), GetParam().speaking);
}

INSTANTIATE_TEST_SUITE_P(Table, SpeakingThreshold,
                         ::testing::Values(LevelCase{"Silence", 0.0f, false},
                                           LevelCase{"JustBelow", 0.0179f, false},
                                           LevelCase{"JustAbove", 0.0181f, true},
                                           LevelCase{"Loud", 0.5f, true}),
                         [](const auto& param) { return std::string(param.param.name); });

struct HoldCase
{
    const char* name;
    Clock::duration after; // since the last voiced window
    bool muted;
    bool speaking;
};

class SpeakingHold : public ::testing::TestWithParam<HoldCase>
{
};

TEST_P(SpeakingHold, SpeakingLastsLessThan180MsAfterTheLastVoicedWindow)
{
    SpeakingDetector detector;
    detector.addSamples(window(0.1f), t0);
    // Quiet windows afterwards do not move the last voice time.
    detector.addSamples(window(0.001f), t0 + 10ms);
    detector.addSamples(window(0.001f), t0 + 20ms);
    // The hold runs from t0, the only voiced window. At 180 ms minus 1 ns the answer is still
    // true; at exactly 180 ms it is false; muted gives false even inside the hold.
    EXPECT_EQ(detector.isSpeaking(t0 + GetParam().after, GetParam().muted), GetParam().speaking);
}

INSTANTIATE_TEST_SUITE_P(Table, SpeakingHold,
                         ::testing::Values(HoldCase{"SameInstant", 0ms, false, true},
                                           HoldCase{"JustInsideHold", 179ms, false, true},
                                           HoldCase{"JustInsideHoldNs", 180ms - 1ns, false, true},
                                           HoldCase{"HoldOver", 180ms, false, false},
                                           HoldCase{"LongAfter", 5s, false, false},
                                           HoldCase{"MutedNeverSpeaks", 0ms, true, false},
                                           HoldCase{"MutedInsideHold", 100ms, true, false}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(SpeakingDetector, NothingHeardIsNotSpeaking)
{
    SpeakingDetector detector;
    EXPECT_FALSE(detector.isSpeaking(t0, false));
    detector.addSamples(window(0.5f, kFrameSize - 1), t0); // window not complete yet
    EXPECT_FALSE(detector.isSpeaking(t0, false));
}

TEST(SpeakingDetector, WindowsSpanDeviceBlocksAndANewVoicedWindowExtendsTheHold)
{
    SpeakingDetector detector;
    // 441-sample blocks: the first window completes inside the second block.
    const std::vector<float> loud = window(0.1f, 441);
    detector.addSamples(loud, t0);
    EXPECT_FALSE(detector.isSpeaking(t0, false));
    // Two blocks of 441 samples fill one window with samples left over, so kFrameSize lies between
    // 442 and 882. The recorded voice time is this second block's t0 + 9 ms.
    detector.addSamples(loud, t0 + 9ms);
    EXPECT_TRUE(detector.isSpeaking(t0 + 9ms, false));
    // t0 + 9 ms + 180 ms is exactly where that hold ends.
    EXPECT_FALSE(detector.isSpeaking(t0 + 9ms + 180ms, false));

    // A later voiced window moves the voice time to t0 + 150 ms. The same instant now falls 39 ms
    // into the new hold, and speaking ends at t0 + 330 ms.
    detector.addSamples(window(0.1f), t0 + 150ms);
    EXPECT_TRUE(detector.isSpeaking(t0 + 9ms + 180ms, false));
    EXPECT_FALSE(detector.isSpeaking(t0 + 150ms + 180ms, false));
}

TEST(SpeakingDetector, LoudSamplesSpreadOverTwoWindowsAreMeasuredPerWindow)
{
    // Half a window loud at the end of one window and half at the start of the next: each
    // window's RMS is level/√2, below the threshold for level 0.025.
    SpeakingDetector detector;
    std::vector<float> samples(2 * kFrameSize, 0.0f);
    for (std::size_t i = kFrameSize / 2; i < kFrameSize * 3 / 2; ++i)
        samples[i] = i % 2 ? -0.025f : 0.025f;
    detector.addSamples(samples, t0);
    EXPECT_FALSE(detector.isSpeaking(t0, false));
}

TEST(SpeakingDetector, ResetForgetsTheVoiceAndThePartialWindow)
{
    SpeakingDetector detector;
    detector.addSamples(window(0.5f), t0);
    // These 300 samples stay pending as a partial window until reset discards them.
    detector.addSamples(window(0.5f, 300), t0);
    detector.reset();
    EXPECT_FALSE(detector.isSpeaking(t0, false));
    detector.addSamples(window(0.5f, 300), t0 + 1ms); // 300 + 300 would have made a window
    EXPECT_FALSE(detector.isSpeaking(t0 + 1ms, false));
}

} // namespace
