#pragma once

#include "media/MediaTypes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace parlino::voice::media {

// Something that can be shared: a whole screen, one window, or whatever the desktop portal's
// own picker returns (Wayland sessions let the user choose there, not in the application).
struct CaptureSource
{
    enum class Kind { Screen, Window, Portal };
    Kind kind = Kind::Screen;
    std::int64_t id = 0;
    std::string title;

    friend bool operator==(const CaptureSource&, const CaptureSource&) = default;
};

struct CaptureSettings
{
    // Frames larger than this are scaled down, keeping their aspect ratio.
    int maxWidth = 1920;
    int maxHeight = 1080;
    int frameRate = 30;
};

// Captures a desktop source on its own thread at the configured frame rate and feeds the video
// track it is published on.
class ScreenCapturer
{
public:
    struct Impl;

    // Screens first, then windows. An error when there is no display to capture from.
    static MediaResult<std::vector<CaptureSource>> listSources();
    // A capturer for a listed source; an error when the platform has no capturer for it.
    static MediaResult<std::unique_ptr<ScreenCapturer>> create(const CaptureSource& source,
                                                               const CaptureSettings& settings);

    // Generated pictures of the given size with a moving bar; `endAfterFrames` > 0 makes the
    // source go away after that many frames, as a closed window does.
    struct PatternOptions
    {
        int width = 640;
        int height = 360;
        int endAfterFrames = 0;
    };
    static std::unique_ptr<ScreenCapturer> createPattern(const PatternOptions& pattern,
                                                         const CaptureSettings& settings);

    explicit ScreenCapturer(std::unique_ptr<Impl> impl);
    ~ScreenCapturer();
    ScreenCapturer(const ScreenCapturer&) = delete;
    ScreenCapturer& operator=(const ScreenCapturer&) = delete;

    // Starts the capture thread. `ended` runs once through `dispatcher` when the source goes
    // away or capturing fails for good, with the reason; never after the capturer is destroyed.
    void start(Dispatcher dispatcher, std::function<void(const std::string& reason)> ended);
    // Stops and joins the capture thread; `ended` is not called.
    void stop();
    bool isRunning() const;

    const CaptureSettings& settings() const;
    // Pictures handed to the video track so far.
    int framesDelivered() const;

    Impl& impl() { return *m_impl; }

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace parlino::voice::media
