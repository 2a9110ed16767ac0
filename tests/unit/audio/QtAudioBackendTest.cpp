/*
 * Tests the Qt audio backend on a machine without sound devices, and its switches without a
 * noise-suppression engine. The NoDevices fixture skips itself wherever any input or output
 * exists, so its expectations describe only the failure paths. On those paths capture reports a
 * reason and stays stopped, playout is refused but stays wanted, and a media engine can still
 * build a peer on the backend. Status changes are observed by polling with waitUntil.
 */
#include "voice/device/QtAudioBackend.h"

#include "TestUtil.h"
#include "voice/media/AudioFrameSink.h"
#include "voice/media/MediaEngine.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <gtest/gtest.h>

using namespace parlino::voice;
using namespace parlino::voice::device;

namespace {

// Counts the frames delivered, so a test can check that none arrived.
struct CountingSink final : media::AudioFrameSink
{
    std::atomic<int> frames{0};
    void onAudioFrame(ConstFrameView) override { ++frames; }
};

// The CI machine has no sound server: streams must fail with a clear reason and nothing else.
class NoDevices : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!QMediaDevices::audioInputs().isEmpty() || !QMediaDevices::audioOutputs().isEmpty())
            GTEST_SKIP() << "this machine has audio devices";
    }
};

TEST_F(NoDevices, MicrophoneReportsNoInputAndStaysStopped)
{
    QtAudioBackend backend;
    EXPECT_TRUE(backend.inputDevices().empty());
    CountingSink sink;
    // Once a sink is set, the backend attempts capture; with no input device it publishes a
    // capture error instead.
    backend.setSink(&sink);
    ASSERT_TRUE(parlino::test::waitUntil([&] { return !backend.status().captureError.isEmpty(); }));
    const QtAudioBackend::Status status = backend.status();
    EXPECT_FALSE(status.capturing);
    EXPECT_EQ(status.captureError, QStringLiteral("no audio input device"));
    EXPECT_TRUE(status.inputId.isEmpty());
    backend.setSink(nullptr);
    // Removing the sink clears the error again, and no frame reached the sink in between.
    ASSERT_TRUE(parlino::test::waitUntil([&] { return backend.status().captureError.isEmpty(); }));
    EXPECT_EQ(sink.frames.load(), 0);
}

TEST_F(NoDevices, PlayoutIsRefusedWithAReasonButStaysWanted)
{
    QtAudioBackend backend;
    std::string error;
    // startPlayout fails at once and writes the reason into error, yet the request to play is kept
    // until stopPlayout.
    EXPECT_FALSE(backend.startPlayout(&error));
    EXPECT_EQ(error, "no audio output device");
    EXPECT_TRUE(backend.isPlayoutWanted());
    ASSERT_TRUE(parlino::test::waitUntil([&] { return !backend.status().playoutError.isEmpty(); }));
    EXPECT_FALSE(backend.status().playing);
    backend.stopPlayout();
    EXPECT_FALSE(backend.isPlayoutWanted());
}

TEST_F(NoDevices, ChoosingAMissingDeviceIsHarmless)
{
    QtAudioBackend backend;
    // Unknown device ids are accepted, and capture then fails with an error just as it does with
    // no choice made.
    backend.setInputDevice(QStringLiteral("gone"));
    backend.setOutputDevice(QStringLiteral("gone"));
    CountingSink sink;
    backend.setSink(&sink);
    ASSERT_TRUE(parlino::test::waitUntil([&] { return !backend.status().captureError.isEmpty(); }));
    EXPECT_FALSE(backend.status().capturing);
    backend.setSink(nullptr);
}

TEST_F(NoDevices, MediaEngineRunsOnTheBackend)
{
    QtAudioBackend backend;
    {
        // The executor runs each posted function immediately on the calling thread.
        media::MediaEngine engine([](std::function<void()> fn) { fn(); },
                                  {.allowLoopback = true, .audioBackend = &backend});
        std::string error;
        auto peer = engine.createPeer({}, {}, &error);
        EXPECT_TRUE(peer) << error;
    }
    // The engine's device detached its pull when it went away.
    EXPECT_FALSE(backend.status().playing);
}

TEST(QtAudioBackend, SwitchesAreLiveAndDeafenIsRemembered)
{
    // The loader returns no engine and a reason, so the backend has nothing to run noise
    // suppression with.
    QtAudioBackend backend([] { return EngineLoad{nullptr, QStringLiteral("no engine here")}; });
    // No engine: noise suppression is bypassed whatever the switch says.
    backend.setNoiseSuppression(true);
    EXPECT_FALSE(backend.isNoiseSuppressionActive());
    backend.setDeafened(true);
    EXPECT_TRUE(backend.isDeafened());
    backend.setDeafened(false);
    EXPECT_FALSE(backend.isDeafened());
    // With no capture running, the backend reports no speech and a level of zero.
    EXPECT_FALSE(backend.isSpeaking(false));
    EXPECT_EQ(backend.speakingLevel(), 0.0f);
}

} // namespace
