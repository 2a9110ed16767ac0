/*
 * Exercises QtAudioBackend in two sound environments prepared by ctest. In NoDevices the sound
 * server is unreachable, so capture and playout must fail with a stated reason and deliver
 * nothing. In WithDevices a private null server's default microphone records its speakers, so a
 * tone pulled for playout comes back through capture. Capture starts when a sink is set, and
 * playout starts through startPlayout. Both report their state asynchronously through status(),
 * which the tests poll with waitUntil.
 */
#include "voice/device/QtAudioBackend.h"

#include "TestUtil.h"
#include "media/AudioFrameSink.h"
#include "media/MediaEngine.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

using namespace parlino::voice;
using namespace parlino::voice::device;

namespace {

struct CountingSink final : media::AudioFrameSink
{
    // Read from the test thread while frames are delivered by the backend, hence atomic.
    std::atomic<int> frames{0};
    void onAudioFrame(ConstFrameView) override { ++frames; }
};

// Without a sound server streams must fail with a clear reason and nothing else. The test
// runner points this process at a sound server that is not there.
class NoDevices : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both device lists must be empty; otherwise the process was started outside the ctest
        // setup and the failures would not be the ones tested.
        ASSERT_TRUE(QMediaDevices::audioInputs().isEmpty() &&
                    QMediaDevices::audioOutputs().isEmpty())
            << "run through ctest (audio_no_device_test), which hides the sound server";
    }
};

TEST_F(NoDevices, MicrophoneReportsNoInputAndStaysStopped)
{
    QtAudioBackend backend;
    EXPECT_TRUE(backend.inputDevices().empty());
    CountingSink sink;
    backend.setSink(&sink);
    // Setting a sink starts capture. The failure reason appears only later, so it is polled.
    ASSERT_TRUE(parlino::test::waitUntil([&] { return !backend.status().captureError.isEmpty(); }));
    const QtAudioBackend::Status status = backend.status();
    EXPECT_FALSE(status.capturing);
    EXPECT_EQ(status.captureError, QStringLiteral("no audio input device"));
    EXPECT_TRUE(status.inputId.isEmpty());
    // Removing the sink clears the capture error again, as the next wait checks.
    backend.setSink(nullptr);
    ASSERT_TRUE(parlino::test::waitUntil([&] { return backend.status().captureError.isEmpty(); }));
    EXPECT_EQ(sink.frames.load(), 0);
}

TEST_F(NoDevices, PlayoutIsRefusedWithAReasonButStaysWanted)
{
    QtAudioBackend backend;
    std::string error;
    // Refused at once with the reason, yet the request is remembered as wanted until stopPlayout.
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
    // Unknown ids are accepted without complaint. Capture then still reports an error rather than
    // running.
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
        // The dispatcher runs each posted function at once on the calling thread. The inner scope
        // destroys the engine before the final check.
        media::MediaEngine engine([](std::function<void()> fn) { fn(); },
                                  {.allowLoopback = true, .audioBackend = &backend});
        std::string error;
        // The peer is created with default settings and no callbacks, and creation must succeed
        // even with no devices.
        auto peer = engine.createPeer({}, {}, &error);
        EXPECT_TRUE(peer) << error;
    }
    // The engine's device detached its pull when it went away.
    EXPECT_FALSE(backend.status().playing);
}

TEST(QtAudioBackend, SwitchesAreLiveAndDeafenIsRemembered)
{
    // The factory returns no engine, so noise suppression cannot run whatever setNoiseSuppression
    // is given.
    QtAudioBackend backend([] { return EngineLoad{nullptr, QStringLiteral("no engine here")}; });
    // No engine: noise suppression is bypassed whatever the switch says.
    backend.setNoiseSuppression(true);
    EXPECT_FALSE(backend.isNoiseSuppressionActive());
    backend.setDeafened(true);
    EXPECT_TRUE(backend.isDeafened());
    backend.setDeafened(false);
    EXPECT_FALSE(backend.isDeafened());
    // Nothing has been captured, so speaking is false and the level is zero.
    EXPECT_FALSE(backend.isSpeaking(false));
    EXPECT_EQ(backend.speakingLevel(), 0.0f);
}

} // namespace

// Against the private sound server of tests/support/with-null-audio.sh: the speakers are a null
// sink and the default microphone is a "loopback" source recording what is played into them.
class WithDevices : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The default input's id must contain "loopback", which shows the null server is the one
        // in use.
        ASSERT_TRUE(QString::fromUtf8(QMediaDevices::defaultAudioInput().id())
                        .contains(QStringLiteral("loopback")))
            << "run through ctest (audio_device_test), which starts the null sound server";
    }
};

TEST_F(WithDevices, ListsTheServersDevicesWithTheirDefaults)
{
    QtAudioBackend backend([] { return EngineLoad{nullptr, QStringLiteral("not needed")}; });
    const auto isDefault = [](const std::vector<media::AudioDeviceInfo>& devices, const char* id) {
        return std::any_of(devices.begin(), devices.end(), [&](const media::AudioDeviceInfo& d) {
            return d.id == id && d.isDefault;
        });
    };
    const auto listed = [](const std::vector<media::AudioDeviceInfo>& devices) {
        std::string out;
        for (const media::AudioDeviceInfo& d : devices)
            out += d.id + (d.isDefault ? " (default) " : " ");
        return out;
    };
    // Device lists fill asynchronously. On timeout the message lists every id with its default
    // marker.
    ASSERT_TRUE(parlino::test::waitUntil([&] {
        return isDefault(backend.inputDevices(), "parlino_loopback") &&
               isDefault(backend.outputDevices(), "parlino_speakers");
    })) << "inputs: "
        << listed(backend.inputDevices()) << "outputs: " << listed(backend.outputDevices());
}

TEST_F(WithDevices, PlayedToneComesBackThroughCaptureAndStopsWithTheSink)
{
    QtAudioBackend backend([] { return EngineLoad{nullptr, QStringLiteral("not needed")}; });
    std::atomic<int> pulls{0};
    // Synthesises a 440 Hz sine at amplitude 8000. base counts the samples already produced (pull
    // k starts at k * kFrameSize), so the tone runs on unbroken across pulls.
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
    // Waits up to 20 s until more than 50 frames were pulled and more than 50 were captured, and
    // prints both counts and both errors if not.
    ASSERT_TRUE(parlino::test::waitUntil(
        [&] { return pulls.load() > 50 && sink.frames.load() > 50; }, 20000))
        << "pulls " << pulls.load() << " frames " << sink.frames.load() << " capture error "
        << backend.status().captureError.toStdString() << " playout error "
        << backend.status().playoutError.toStdString();
    const QtAudioBackend::Status running = backend.status();
    EXPECT_TRUE(running.capturing);
    EXPECT_TRUE(running.playing);
    EXPECT_EQ(running.inputId, QStringLiteral("parlino_loopback"));
    EXPECT_EQ(running.outputId, QStringLiteral("parlino_speakers"));
    // Recording the speakers themselves: the tone must be heard (echo cancellation damps it, but
    // not to nothing before it has converged).
    EXPECT_TRUE(parlino::test::waitUntil([&] { return backend.speakingLevel() > 0.001f; }))
        << "level " << backend.speakingLevel();
    // Deafened, the speakers play silence while the mixer keeps being pulled.
    backend.setDeafened(true);
    // Snapshot taken after deafening, so the later comparison shows the mixer is still pulled
    // while silence is played.
    const int pullsWhenDeafened = pulls.load();
    EXPECT_TRUE(parlino::test::waitUntil([&] { return backend.speakingLevel() == 0.0f; }))
        << "level " << backend.speakingLevel();
    EXPECT_GT(pulls.load(), pullsWhenDeafened);
    backend.setDeafened(false);

    // Capture is stopped and confirmed first, then playout. The pull is cleared only once playing
    // has turned false.
    backend.setSink(nullptr);
    ASSERT_TRUE(parlino::test::waitUntil([&] { return !backend.status().capturing; }));
    const int framesAfterStop = sink.frames.load();
    backend.stopPlayout();
    ASSERT_TRUE(parlino::test::waitUntil([&] { return !backend.status().playing; }));
    backend.setPlayoutPull(nullptr);
    // No frame arrived after capture stopped, even while playout went on.
    EXPECT_EQ(sink.frames.load(), framesAfterStop);
}

TEST_F(WithDevices, MissingWantedDeviceFallsBackToTheDefault)
{
    QtAudioBackend backend([] { return EngineLoad{nullptr, QStringLiteral("not needed")}; });
    // A wanted input that does not exist; capture must still start, on the server's default input.
    backend.setInputDevice(QStringLiteral("no-such-device"));
    CountingSink sink;
    backend.setSink(&sink);
    ASSERT_TRUE(parlino::test::waitUntil([&] { return backend.status().capturing; }, 20000))
        << backend.status().captureError.toStdString();
    const QString expected = QString::fromUtf8(QMediaDevices::defaultAudioInput().id());
    EXPECT_EQ(backend.status().inputId, expected);
    backend.setSink(nullptr);
}
