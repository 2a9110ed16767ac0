/*
 * Checks Denoiser, which wraps an engine from an EngineLoader. processFrame scales float samples
 * by 32768 and clamps them into 16-bit range for the engine, then scales and clamps the result
 * back. It returns the engine's voice probability on success, and an empty optional whenever it
 * leaves the frame alone. FakeEngine records each frame it receives in a Script owned by the test
 * and answers with that script's status, probability and optional fill value, so a test can change
 * its behaviour mid-run. When the Denoiser is switched off, failed to load, or meets a failing or
 * skipping engine, the caller's frame stays unchanged. A load failure or a Failed status turns on
 * bypass and logs one warning; Skipped does not turn on bypass.
 */
#include "voice/processing/Denoiser.h"

#include "TestUtil.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <optional>

using namespace parlino::voice;

namespace {

// Records what it is given and answers as told.
class FakeEngine : public DenoiseEngine
{
public:
    // Owned by the test and held by reference in the engine, so it must outlive the Denoiser;
    // changes to it reach an engine already loaded.
    struct Script
    {
        std::vector<std::array<float, kFrameSize>> received;
        Status status = Status::Denoised;
        float probability = 0.5f;
        std::optional<float> writeValue; // none: leave the samples as given
    };

    explicit FakeEngine(Script& script)
        : m_script(script)
    {}

    // Records the frame as the engine receives it, already scaled, before anything else happens.
    FrameResult processFrame(FrameView frame) override
    {
        m_script.received.emplace_back();
        std::copy(frame.begin(), frame.end(), m_script.received.back().begin());
        if (m_script.status != Status::Denoised) {
            // A failing engine may have scribbled on its buffer; the caller must not use it.
            std::fill(frame.begin(), frame.end(), 12345.0f);
            return {m_script.status, 0.0f, "engine trapped"};
        }
        // With no writeValue the scaled samples go back untouched, so the test sees only the
        // Denoiser's own scaling round trip.
        if (m_script.writeValue)
            std::fill(frame.begin(), frame.end(), *m_script.writeValue);
        return {Status::Denoised, m_script.probability, nullptr};
    }

private:
    Script& m_script;
};

// Captures the script by reference; each load makes a new engine on the same script.
EngineLoader fakeLoader(FakeEngine::Script& script)
{
    return [&script] { return EngineLoad{std::make_unique<FakeEngine>(script), {}}; };
}

std::array<float, kFrameSize> frameOf(float value)
{
    std::array<float, kFrameSize> frame;
    frame.fill(value);
    return frame;
}

struct ScaleCase
{
    float input;
    float toEngine;  // what the engine receives
    float roundTrip; // what comes back from an engine that changes nothing
};

class DenoiserScaling : public ::testing::TestWithParam<ScaleCase>
{
};

TEST_P(DenoiserScaling, ScalesBy32768AndClampsBothWays)
{
    const ScaleCase c = GetParam();
    FakeEngine::Script script;
    Denoiser denoiser(fakeLoader(script));
    auto frame = frameOf(c.input);
    ASSERT_TRUE(denoiser.processFrame(frame).has_value());
    ASSERT_EQ(script.received.size(), 1u);
    EXPECT_EQ(script.received[0][0], c.toEngine);
    EXPECT_EQ(script.received[0][kFrameSize - 1], c.toEngine);
    EXPECT_EQ(frame[0], c.roundTrip);
    EXPECT_EQ(frame[kFrameSize - 1], c.roundTrip);
}

// The highest value that comes back, since the positive side stops at 32767.
constexpr float kTop = 32767.0f / 32768.0f;
// For example, 0.25 / 1024 × 32768 = 8, and infinity clamps like any input above full scale.
INSTANTIATE_TEST_SUITE_P(
    Table, DenoiserScaling,
    ::testing::Values(ScaleCase{0.0f, 0.0f, 0.0f}, ScaleCase{0.5f, 16384.0f, 0.5f},
                      ScaleCase{-0.5f, -16384.0f, -0.5f},
                      ScaleCase{0.25f / 1024, 8.0f, 0.25f / 1024},
                      // Full scale: the positive side stops at 32767.
                      ScaleCase{1.0f, 32767.0f, kTop}, ScaleCase{-1.0f, -32768.0f, -1.0f},
                      // Out of range input is clamped before the engine sees it.
                      ScaleCase{1.5f, 32767.0f, kTop}, ScaleCase{-3.0f, -32768.0f, -1.0f},
                      // A NaN would poison the engine's state: it goes in as silence.
                      ScaleCase{std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f},
                      ScaleCase{std::numeric_limits<float>::infinity(), 32767.0f, kTop}));

TEST(Denoiser, ClampsEngineOutputAndReturnsItsVoiceProbability)
{
    struct Case
    {
        float engineWrites;
        float expected;
    };
    // The engine's output is clamped back to [-1, 1]: 40000 / 32768 exceeds 1 and gives 1.0, 8192
    // gives 0.25, and NaN gives 0.
    for (const Case c : {Case{40000.0f, 1.0f}, Case{-40000.0f, -1.0f}, Case{8192.0f, 0.25f},
                         Case{std::numeric_limits<float>::quiet_NaN(), 0.0f}}) {
        FakeEngine::Script script;
        script.probability = 0.875f;
        script.writeValue = c.engineWrites;
        Denoiser denoiser(fakeLoader(script));
        auto frame = frameOf(0.1f);
        const auto probability = denoiser.processFrame(frame);
        ASSERT_TRUE(probability.has_value());
        EXPECT_EQ(*probability, 0.875f);
        // Sample 7 stands for the whole frame, which the engine filled with one value.
        EXPECT_EQ(frame[7], c.expected) << c.engineWrites;
    }
}

TEST(Denoiser, SwitchedOffLeavesFramesAloneUntilSwitchedOnAgain)
{
    FakeEngine::Script script;
    script.writeValue = 0.0f;
    Denoiser denoiser(fakeLoader(script));
    denoiser.setEnabled(false);
    auto frame = frameOf(0.3f);
    // Off: no engine call, an empty optional, and the frame unchanged.
    EXPECT_FALSE(denoiser.processFrame(frame).has_value());
    EXPECT_EQ(frame, frameOf(0.3f));
    EXPECT_TRUE(script.received.empty());

    denoiser.setEnabled(true);
    EXPECT_TRUE(denoiser.processFrame(frame).has_value());
    // Back on, the engine runs again and its zeros reach the frame.
    EXPECT_EQ(frame, frameOf(0.0f));
    EXPECT_EQ(script.received.size(), 1u);
}

TEST(Denoiser, BypassesWithTheLogLineWhenTheModuleFailsToLoad)
{
    parlino::test::WarningCollector warnings;
    Denoiser denoiser([] {
        return EngineLoad{nullptr, QStringLiteral("instantiate: out of memory")};
    });
    // Bypass is decided when the Denoiser is built, before any frame.
    EXPECT_TRUE(denoiser.isBypassed());
    EXPECT_FALSE(denoiser.isActive());
    // Exactly one warning, which carries the loader's error text.
    ASSERT_EQ(warnings.warnings().size(), 1);
    EXPECT_TRUE(warnings.warnings()[0].contains(
        QStringLiteral("[RNNoise] AudioWorklet başlatılamadı, bypass: instantiate: out of memory")))
        << warnings.warnings()[0].toStdString();

    auto frame = frameOf(1.7f); // even out of range: passed through untouched
    EXPECT_FALSE(denoiser.processFrame(frame).has_value());
    EXPECT_EQ(frame, frameOf(1.7f));
}

TEST(Denoiser, EngineFailureWhileRunningBypassesFromThenOn)
{
    parlino::test::WarningCollector warnings;
    FakeEngine::Script script;
    script.writeValue = 0.0f;
    Denoiser denoiser(fakeLoader(script));
    auto frame = frameOf(0.2f);
    ASSERT_TRUE(denoiser.processFrame(frame).has_value());

    // The same engine starts failing on its next frame.
    script.status = DenoiseEngine::Status::Failed;
    frame = frameOf(0.2f);
    EXPECT_FALSE(denoiser.processFrame(frame).has_value());
    EXPECT_EQ(frame, frameOf(0.2f)); // not the engine's scribbles
    EXPECT_TRUE(denoiser.isBypassed());

    EXPECT_FALSE(denoiser.processFrame(frame).has_value());
    // Two frames reached the engine: the good one and the one that failed.
    EXPECT_EQ(script.received.size(), 2u); // the failed engine is not called again
    ASSERT_EQ(warnings.warnings().size(), 1);
    EXPECT_TRUE(warnings.warnings()[0].contains(
        QStringLiteral("[RNNoise] denoising failed, bypass: engine trapped")));
}

TEST(Denoiser, SkippedFrameIsPassedThroughWithoutBypassing)
{
    FakeEngine::Script script;
    script.status = DenoiseEngine::Status::Skipped;
    Denoiser denoiser(fakeLoader(script));
    auto frame = frameOf(0.2f);
    EXPECT_FALSE(denoiser.processFrame(frame).has_value());
    EXPECT_EQ(frame, frameOf(0.2f));
    // Skipped leaves this frame alone but keeps the engine in use.
    EXPECT_FALSE(denoiser.isBypassed());
}

} // namespace
