// The capturers without a display: the platform ones must refuse or end with an error, and the
// generated one must deliver and end like a closed window.

#include "media/ScreenCapturer.h"

#include "TestUtil.h"
#include "VideoTestSupport.h"

#include <QDeadlineTimer>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <thread>

using namespace parlino::voice::media;
using parlino::test::videoDispatcher;
using parlino::test::waitUntil;

namespace {

// Sets environment variables for one test and puts the old values back.
class ScopedEnvironment
{
public:
    // Records each variable's earlier value, or its absence, before setting it; a null value in
    // the list means the variable is unset for the test.
    ScopedEnvironment(std::initializer_list<std::pair<const char*, const char*>> values)
    {
        for (const auto& [name, value] : values) {
            const char* old = std::getenv(name);
            m_saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
            if (value)
                setenv(name, value, 1);
            else
                unsetenv(name);
        }
    }
    // Puts every recorded variable back, unsetting any that had no value before, so later tests
    // see the environment they started with.
    ~ScopedEnvironment()
    {
        for (const auto& [name, value] : m_saved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    // Copying is deleted so only one object ever restores the saved values.
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    // Keyed by variable name; nullopt marks a variable that did not exist when the object was
    // built.
    std::map<std::string, std::optional<std::string>> m_saved;
};

TEST(ScreenCapturerTest, WithoutADisplayListingAndCreatingFailWithAnError)
{
    // Both display variables are removed while the session still claims X11, so no platform
    // backend has anything to capture from; listing and each kind of creation must fail.
    ScopedEnvironment env{
        {"DISPLAY", nullptr}, {"WAYLAND_DISPLAY", nullptr}, {"XDG_SESSION_TYPE", "x11"}};
    const auto sources = ScreenCapturer::listSources();
    EXPECT_FALSE(sources.ok());
    EXPECT_TRUE(sources.value.empty());

    // Portal is tried too, with an arbitrary id 1 and name; streaming the kind makes a failure
    // show which kind was unexpectedly created.
    for (const auto kind :
         {CaptureSource::Kind::Screen, CaptureSource::Kind::Window, CaptureSource::Kind::Portal}) {
        const auto created = ScreenCapturer::create({kind, 1, "x"}, {});
        EXPECT_FALSE(created.ok()) << static_cast<int>(kind);
        EXPECT_EQ(created.value, nullptr);
    }
}

TEST(ScreenCapturerTest, PortalCaptureWithoutAPortalEndsWithAnError)
{
    // A Wayland session whose bus address points at a path that does not exist: listing still
    // offers exactly one portal source, but nothing can answer once capture starts.
    ScopedEnvironment env{{"DISPLAY", nullptr},
                          {"WAYLAND_DISPLAY", "parlino-test-wayland"},
                          {"XDG_SESSION_TYPE", "wayland"},
                          {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/parlino-test-bus"}};
    const auto sources = ScreenCapturer::listSources();
    ASSERT_TRUE(sources.ok()) << sources.error;
    ASSERT_EQ(sources.value.size(), 1U);
    EXPECT_EQ(sources.value.front().kind, CaptureSource::Kind::Portal);
    // X11 ids mean nothing here.
    EXPECT_FALSE(ScreenCapturer::create({CaptureSource::Kind::Window, 7, "w"}, {}).ok());

    // Creating the portal capturer succeeds; the failure only arrives later, through the end
    // callback after start().
    auto created = ScreenCapturer::create(sources.value.front(), {});
    ASSERT_TRUE(created.ok()) << created.error;
    std::vector<std::string> reasons;
    created.value->start(videoDispatcher(),
                         [&](const std::string& reason) { reasons.push_back(reason); });
    // Allows up to 20 seconds for the bus failure to be reported.
    ASSERT_TRUE(waitUntil([&] { return !reasons.empty(); }, 20000));
    EXPECT_FALSE(reasons.front().empty());
    EXPECT_FALSE(created.value->isRunning());
    EXPECT_EQ(created.value->framesDelivered(), 0);
    // Running pending events after the first report checks that no queued event reports the end a
    // second time.
    QCoreApplication::processEvents();
    EXPECT_EQ(reasons.size(), 1U);
}

TEST(ScreenCapturerTest, GeneratedSourceDeliversThenEndsLikeAClosedWindow)
{
    // The generated source ends after 5 frames, about 83 ms at 60 frames per second; the end
    // reason must come only after all 5 were delivered.
    auto capturer = ScreenCapturer::createPattern({.width = 64, .height = 48, .endAfterFrames = 5},
                                                  {.frameRate = 60});
    std::vector<std::string> reasons;
    capturer->start(videoDispatcher(),
                    [&](const std::string& reason) { reasons.push_back(reason); });
    ASSERT_TRUE(waitUntil([&] { return !reasons.empty(); }));
    EXPECT_EQ(capturer->framesDelivered(), 5);
    EXPECT_FALSE(reasons.front().empty());
    EXPECT_FALSE(capturer->isRunning());
}

TEST(ScreenCapturerTest, StoppedCapturerNeverReportsItsEnd)
{
    auto capturer = ScreenCapturer::createPattern({.width = 16, .height = 16, .endAfterFrames = 1},
                                                  {.frameRate = 60});
    int ended = 0;
    capturer->start(videoDispatcher(), [&](const std::string&) { ++ended; });
    // Wait without running the event loop: the end is posted, not yet delivered, and stopping
    // must still cancel it.
    QDeadlineTimer deadline(5000);
    // Yields for at most 5 seconds until the single frame is sent and the capturer says it is no
    // longer running.
    while (capturer->isRunning() && !deadline.hasExpired())
        std::this_thread::yield();
    ASSERT_FALSE(capturer->isRunning());
    // Stopping after the capturer has already ended on its own must still cancel the posted end;
    // events are run after stop() and again after destruction so that any surviving callback would
    // have had the chance to raise the count.
    capturer->stop();
    QCoreApplication::processEvents();
    EXPECT_EQ(ended, 0);
    capturer.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(ended, 0);
}

TEST(ScreenCapturerTest, OutOfRangeSettingsAreClamped)
{
    // Worked clamps: width -5 becomes 16, height 100000 becomes 4320, and frame rate 0 becomes 1.
    auto capturer =
        ScreenCapturer::createPattern({}, {.maxWidth = -5, .maxHeight = 100000, .frameRate = 0});
    EXPECT_EQ(capturer->settings().maxWidth, 16);
    EXPECT_EQ(capturer->settings().maxHeight, 4320);
    EXPECT_EQ(capturer->settings().frameRate, 1);
}

} // namespace
