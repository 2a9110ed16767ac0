/*
 * Checks CapturePipeline, which takes mono float frames with a timestamp, applies the input gain
 * and measures level and speaking state. When noise suppression is on and an engine loaded, it
 * then runs the frame through that engine before passing it to the callback. The loaders here
 * either give an engine that zeroes every frame or no engine with a message. That lets the tests
 * tell denoised output from pass-through, and show that level and speaking follow the signal as it
 * was before denoising.
 */
#include "voice/device/CapturePipeline.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

using namespace parlino::voice;
using namespace parlino::voice::device;

namespace {

// Silences every frame it is given, so its effect is unmistakable.
class SilencingEngine final : public DenoiseEngine
{
public:
    // Reports Denoised with a voice probability of 0.9 after zeroing the frame.
    FrameResult processFrame(FrameView frame) override
    {
        std::fill(frame.begin(), frame.end(), 0.0f);
        return {Status::Denoised, 0.9f, nullptr};
    }
};

// A 440 Hz sine with amplitude 0.3 whose phase continues across frames through the global sample
// index; its RMS is 0.3 / √2, about 0.212.
std::array<float, kFrameSize> toneFrame(int index)
{
    std::array<float, kFrameSize> frame{};
    for (std::size_t i = 0; i < kFrameSize; ++i) {
        const double t = double(std::size_t(index) * kFrameSize + i) / kSampleRate;
        frame[i] = float(0.3 * std::sin(2 * std::numbers::pi * 440.0 * t));
    }
    return frame;
}

double rms(ConstFrameView frame)
{
    double sum = 0.0;
    for (const float s : frame)
        sum += double(s) * s;
    return std::sqrt(sum / double(kFrameSize));
}

TEST(CapturePipeline, DenoisesAfterMeasuringAndFollowsTheLiveSwitch)
{
    CapturePipeline pipeline([] { return EngineLoad{std::make_unique<SilencingEngine>(), {}}; });
    auto now = SpeakingDetector::Clock::now();
    double lastOut = -1.0;
    int frames = 0;
    // Advances the clock 10 ms per frame so timing-based speaking detection sees a steady stream.
    const auto feed = [&](int count) {
        for (int n = 0; n < count; ++n, ++frames) {
            const std::array<float, kFrameSize> in = toneFrame(frames);
            pipeline.process(ConstFrameView(in), now,
                             [&](ConstFrameView out) { lastOut = rms(out); });
            now += std::chrono::milliseconds(10);
        }
    };

    pipeline.setNoiseSuppression(true);
    feed(20);
    // Exactly zero, so every frame went through the silencing engine.
    EXPECT_EQ(lastOut, 0.0);
    // Level and speaking come from the signal before denoising.
    EXPECT_NEAR(pipeline.level(), 0.3 / std::numbers::sqrt2, 0.03);
    EXPECT_TRUE(pipeline.isSpeaking(now, false));
    // With the second argument true, the same tone is not reported as speaking.
    EXPECT_FALSE(pipeline.isSpeaking(now, true));

    pipeline.setNoiseSuppression(false);
    feed(20);
    // Switching off at run time lets later frames through with the tone's level.
    EXPECT_NEAR(lastOut, 0.3 / std::numbers::sqrt2, 0.03);
}

TEST(CapturePipeline, PassesTheMicrophoneThroughWhenRnnoiseCannotLoad)
{
    CapturePipeline pipeline([] { return EngineLoad{nullptr, QStringLiteral("no module")}; });
    pipeline.setNoiseSuppression(true);
    // Asking for suppression does not make it active when the loader gave no engine.
    EXPECT_FALSE(pipeline.isNoiseSuppressionActive());
    auto now = SpeakingDetector::Clock::now();
    double lastOut = -1.0;
    for (int n = 0; n < 20; ++n) {
        const std::array<float, kFrameSize> in = toneFrame(n);
        pipeline.process(ConstFrameView(in), now, [&](ConstFrameView out) { lastOut = rms(out); });
        now += std::chrono::milliseconds(10);
    }
    EXPECT_NEAR(lastOut, 0.3 / std::numbers::sqrt2, 0.03);
}

TEST(CapturePipeline, InputGainScalesBeforeDetectionAndSaturates)
{
    struct Case
    {
        const char* what;
        double gain;
        double expectedRms;
        bool speaking;
    };
    // A 0.3 tone: its RMS is 0.212; doubled it is 0.424; at 0.05 it falls under the 0.018 line.
    const double toneRms = 0.3 / std::numbers::sqrt2;
    // A gain of 9 is held at 2, and NaN behaves like 1.
    const Case cases[] = {{"unchanged", 1.0, toneRms, true},
                          {"doubled", 2.0, 2 * toneRms, true},
                          {"held at 2", 9.0, 2 * toneRms, true},
                          {"nearly silent", 0.05, 0.05 * toneRms, false},
                          {"muted", 0.0, 0.0, false},
                          {"not a number", std::nan(""), toneRms, true}};
    for (const Case& c : cases) {
        // A new pipeline for each case, so no level or speaking state carries over.
        CapturePipeline pipeline([] { return EngineLoad{nullptr, QStringLiteral("off")}; });
        pipeline.setInputGain(c.gain);
        auto now = SpeakingDetector::Clock::now();
        double lastOut = -1.0;
        for (int n = 0; n < 20; ++n) {
            const std::array<float, kFrameSize> in = toneFrame(n);
            pipeline.process(ConstFrameView(in), now,
                             [&](ConstFrameView out) { lastOut = rms(out); });
            now += std::chrono::milliseconds(10);
        }
        EXPECT_NEAR(lastOut, c.expectedRms, 0.03) << c.what;
        EXPECT_NEAR(pipeline.level(), c.expectedRms, 0.03) << c.what;
        EXPECT_EQ(pipeline.isSpeaking(now, false), c.speaking) << c.what;
    }

    // A loud signal amplified saturates at full scale instead of wrapping.
    CapturePipeline loud([] { return EngineLoad{nullptr, QStringLiteral("off")}; });
    loud.setInputGain(2.0);
    float peak = 0.0F;
    for (int n = 0; n < 20; ++n) {
        std::array<float, kFrameSize> in = toneFrame(n);
        for (float& sample : in)
            sample *= 0.8F / 0.3F;
        loud.process(ConstFrameView(in), SpeakingDetector::Clock::now(), [&](ConstFrameView out) {
            for (const float sample : out)
                peak = std::max(peak, sample);
        });
    }
    EXPECT_LE(peak, 1.0F);
    // Above 0.9 shows the peak was clipped near full scale rather than wrapped or reduced.
    EXPECT_GT(peak, 0.9F);
}

} // namespace
