#include "voice/device/QtAudioBackend.h"

#include "TestUtil.h"
#include "media/AudioFrameSink.h"
#include "media/MediaEngine.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <cmath>
#include <gtest/gtest.h>

using namespace parlino::voice;
using namespace parlino::voice::device;

namespace {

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
    backend.setSink(&sink);
    ASSERT_TRUE(parlino::test::waitUntil([&] { return !backend.status().captureError.isEmpty(); }));
    const QtAudioBackend::Status status = backend.status();
    EXPECT_FALSE(status.capturing);
    EXPECT_EQ(status.captureError, QStringLiteral("no audio input device"));
    EXPECT_TRUE(status.inputId.isEmpty());
    backend.setSink(nullptr);
    ASSERT_TRUE(parlino::test::waitUntil([&] { return backend.status().captureError.isEmpty(); }));
    EXPECT_EQ(sink.frames.load(), 0);
}

TEST_F(NoDevices, PlayoutIsRefusedWithAReasonButStaysWanted)
{
    QtAudioBackend backend;
    std::string error;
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
    QtAudioBackend backend([] { return EngineLoad{nullptr, QStringLiteral("no engine here")}; });
    // No engine: noise suppression is bypassed whatever the switch says.
    backend.setNoiseSuppression(true);
    EXPECT_FALSE(backend.isNoiseSuppressionActive());
    backend.setDeafened(true);
    EXPECT_TRUE(backend.isDeafened());
    backend.setDeafened(false);
    EXPECT_FALSE(backend.isDeafened());
    EXPECT_FALSE(backend.isSpeaking(false));
    EXPECT_EQ(backend.speakingLevel(), 0.0f);
}

} // namespace

// Runs only where a sound server offers devices: a developer's machine, or a headless server
// with a null sink and a "loopback" source recording what is played into it.
class WithDevices : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QMediaDevices::audioInputs().isEmpty() || QMediaDevices::audioOutputs().isEmpty())
            GTEST_SKIP() << "this machine has no audio devices";
    }
};

TEST_F(WithDevices, PlayedToneComesBackThroughCaptureAndStopsWithTheSink)
{
    QtAudioBackend backend([] { return EngineLoad{nullptr, QStringLiteral("not needed")}; });
    std::atomic<int> pulls{0};
    backend.setPlayoutPull([&](std::span<std::int16_t, kFrameSize> frame) {
        const int base = pulls++ * int(kFrameSize);
        for (std::size_t i = 0; i < kFrameSize; ++i)
            frame[i] = std::int16_t(
                8000 * std::sin(2 * 3.14159265 * 440.0 * double(base + int(i)) / kSampleRate));
    });
    std::string error;
    ASSERT_TRUE(backend.startPlayout(&error)) << error;
    CountingSink sink;
    backend.setSink(&sink);
    ASSERT_TRUE(parlino::test::waitUntil(
        [&] { return pulls.load() > 50 && sink.frames.load() > 50; }, 20000))
        << "pulls " << pulls.load() << " frames " << sink.frames.load() << " capture error "
        << backend.status().captureError.toStdString() << " playout error "
        << backend.status().playoutError.toStdString();
    const QtAudioBackend::Status running = backend.status();
    EXPECT_TRUE(running.capturing);
    EXPECT_TRUE(running.playing);
    EXPECT_FALSE(running.inputId.isEmpty());
    EXPECT_FALSE(running.outputId.isEmpty());
    // Recording the speakers themselves: the tone must be heard (echo cancellation damps it, but
    // not to nothing before it has converged).
    if (running.inputId.contains(QStringLiteral("loopback"))) {
        EXPECT_TRUE(parlino::test::waitUntil([&] { return backend.speakingLevel() > 0.001f; }))
            << "level " << backend.speakingLevel();
        // Deafened, the speakers play silence while the mixer keeps being pulled.
        backend.setDeafened(true);
        const int pullsWhenDeafened = pulls.load();
        EXPECT_TRUE(parlino::test::waitUntil([&] { return backend.speakingLevel() == 0.0f; }))
            << "level " << backend.speakingLevel();
        EXPECT_GT(pulls.load(), pullsWhenDeafened);
        backend.setDeafened(false);
    }

    backend.setSink(nullptr);
    ASSERT_TRUE(parlino::test::waitUntil([&] { return !backend.status().capturing; }));
    const int framesAfterStop = sink.frames.load();
    backend.stopPlayout();
    ASSERT_TRUE(parlino::test::waitUntil([&] { return !backend.status().playing; }));
    backend.setPlayoutPull(nullptr);
    EXPECT_EQ(sink.frames.load(), framesAfterStop);
}

TEST_F(WithDevices, MissingWantedDeviceFallsBackToTheDefault)
{
    QtAudioBackend backend([] { return EngineLoad{nullptr, QStringLiteral("not needed")}; });
    backend.setInputDevice(QStringLiteral("no-such-device"));
    CountingSink sink;
    backend.setSink(&sink);
    ASSERT_TRUE(parlino::test::waitUntil([&] { return backend.status().capturing; }, 20000))
        << backend.status().captureError.toStdString();
    const QString expected = QString::fromUtf8(QMediaDevices::defaultAudioInput().id());
    EXPECT_EQ(backend.status().inputId, expected);
    backend.setSink(nullptr);
}
