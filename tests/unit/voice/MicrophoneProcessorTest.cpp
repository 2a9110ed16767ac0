/*
 * Tests MicrophoneProcessor with an engine factory passed to its constructor; the factory returns
 * an EngineLoad holding either a DenoiseEngine or a null engine with an error text. feed() pushes
 * blocks of device-like sizes, stamped 10 ms apart, whose samples alternate between +level and
 * -level, and collects every frame emitted. The tests then compare the frame count with engine
 * calls, inspect output samples, and query voice probability and speaking state on the raw and
 * processed signals.
 */
#include "voice/processing/MicrophoneProcessor.h"

#include <gtest/gtest.h>

using namespace parlino::voice;
using namespace std::chrono_literals;

namespace {

// Silences every frame it sees, as an aggressive denoiser would, and counts calls.
class SilencingEngine : public DenoiseEngine
{
public:
    // Keeps a reference to the test's counter, which outlives mic and with it this engine.
    explicit SilencingEngine(int& calls)
        : m_calls(calls)
    {}
    FrameResult processFrame(FrameView frame) override
    {
        ++m_calls;
        std::fill(frame.begin(), frame.end(), 0.0f);
        // 0.25 is the voice probability that lastVoiceProbability is expected to report
        // afterwards.
        return {Status::Denoised, 0.25f, nullptr};
    }

private:
    int& m_calls;
};

struct Captured
{
    std::vector<std::vector<float>> frames;
};

Captured feed(MicrophoneProcessor& mic, std::size_t blockSize, std::size_t blocks, float level)
{
    Captured run;
    const auto start = SpeakingDetector::Clock::time_point(100s);
    std::vector<float> block(blockSize);
    for (std::size_t b = 0; b < blocks; ++b) {
        for (std::size_t i = 0; i < blockSize; ++i)
            block[i] = (i % 2 ? -level : level);
        mic.process(block, start + b * 10ms, [&run](ConstFrameView frame) {
            run.frames.emplace_back(frame.begin(), frame.end());
        });
    }
    return run;
}

class DeviceBlocks : public ::testing::TestWithParam<std::size_t>
{
};

TEST_P(DeviceBlocks, DenoisesEveryWholeFrameInlineAndMeasuresSpeakingOnTheRawSignal)
{
    int calls = 0;
    MicrophoneProcessor mic([&calls] {
        return EngineLoad{std::make_unique<SilencingEngine>(calls), {}};
    });
    const std::size_t blocks = 50;
    const Captured run = feed(mic, GetParam(), blocks, 0.2f);
    // Integer division drops the partial frame that is still buffered after the last block.
    ASSERT_EQ(run.frames.size(), GetParam() * blocks / kFrameSize);
    EXPECT_EQ(calls, int(run.frames.size()));
    for (const auto& frame : run.frames) {
        ASSERT_EQ(frame.size(), kFrameSize);
        EXPECT_EQ(frame, std::vector<float>(kFrameSize, 0.0f));
    }
    EXPECT_EQ(mic.lastVoiceProbability(), 0.25f);
    // The output is silent, but the raw microphone was loud.
    const auto last = SpeakingDetector::Clock::time_point(100s) + (blocks - 1) * 10ms;
    // The second argument chooses the signal: on the loud raw input speaking is detected, on the
    // zeroed output it is not.
    EXPECT_TRUE(mic.isSpeaking(last, false));
    EXPECT_FALSE(mic.isSpeaking(last, true));
}

INSTANTIATE_TEST_SUITE_P(Device, DeviceBlocks, ::testing::Values(441, 480, 512));

TEST(MicrophoneProcessor, SwitchingSuppressionOffPassesRawFramesLive)
{
    int calls = 0;
    MicrophoneProcessor mic([&calls] {
        return EngineLoad{std::make_unique<SilencingEngine>(calls), {}};
    });
    mic.setNoiseSuppression(false);
    EXPECT_FALSE(mic.isNoiseSuppressionActive());
    Captured run = feed(mic, 512, 15, 0.2f);
    EXPECT_EQ(calls, 0);
    // 512 × 15 = 7680 samples yield 16 whole frames, all passed through unchanged.
    ASSERT_EQ(run.frames.size(), 16u);
    EXPECT_EQ(run.frames[3][0], 0.2f);

    mic.setNoiseSuppression(true);
    run = feed(mic, 512, 15, 0.2f);
    // The first run made no calls, so the 16 counted here all come from the second run.
    EXPECT_EQ(calls, 16);
    EXPECT_EQ(run.frames[3][0], 0.0f);
}

TEST(MicrophoneProcessor, ModuleThatFailsToLoadPassesTheMicrophoneThrough)
{
    // A null engine with an error text: the processor reports bypass, passes input through, and
    // leaves voice probability at -1.
    MicrophoneProcessor mic([] { return EngineLoad{nullptr, QStringLiteral("no module")}; });
    EXPECT_FALSE(mic.isNoiseSuppressionActive());
    EXPECT_TRUE(mic.denoiser().isBypassed());
    const Captured run = feed(mic, 441, 20, 0.2f);
    ASSERT_EQ(run.frames.size(), 441u * 20 / kFrameSize);
    for (const auto& frame : run.frames)
        EXPECT_EQ(std::abs(frame[0]), 0.2f);
    EXPECT_EQ(mic.lastVoiceProbability(), -1.0f);
}

} // namespace
