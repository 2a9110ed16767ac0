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
    FrameResult processFrame(FrameView frame) override
    {
        std::fill(frame.begin(), frame.end(), 0.0f);
        return {Status::Denoised, 0.9f, nullptr};
    }
};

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
    EXPECT_EQ(lastOut, 0.0);
    // Level and speaking come from the signal before denoising.
    EXPECT_NEAR(pipeline.level(), 0.3 / std::numbers::sqrt2, 0.03);
    EXPECT_TRUE(pipeline.isSpeaking(now, false));
    EXPECT_FALSE(pipeline.isSpeaking(now, true));

    pipeline.setNoiseSuppression(false);
    feed(20);
    EXPECT_NEAR(lastOut, 0.3 / std::numbers::sqrt2, 0.03);
}

TEST(CapturePipeline, PassesTheMicrophoneThroughWhenRnnoiseCannotLoad)
{
    CapturePipeline pipeline([] { return EngineLoad{nullptr, QStringLiteral("no module")}; });
    pipeline.setNoiseSuppression(true);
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

} // namespace
