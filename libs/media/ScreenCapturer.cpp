/*
 * Captures a desktop source, or a generated test pattern, on a dedicated thread and pushes each
 * picture into the CapturedVideoSource that a video track reads, converted to I420 and shrunk to
 * the configured bounds. create and createPattern only store sanitized settings and a factory
 * closure. start launches run, which builds the real capturer on the capture thread, drives
 * CaptureFrame at the frame rate and receives results in OnCaptureResult. stop, the destructor and
 * isRunning share Impl's mutex-guarded stopping and finished flags with run. The ended callback
 * sits in a shared_ptr, so a reason posted through the dispatcher is dropped once stop has reset
 * it.
 */
#include "media/ScreenCapturer.h"

#include "media/rtc/VideoInternals.h"

#include <algorithm>
#include <api/video/i420_buffer.h>
#include <chrono>
#include <glib.h>
#include <libyuv/convert.h>
#include <modules/desktop_capture/desktop_capture_options.h>
#include <modules/desktop_capture/desktop_frame.h>
#include <rtc_base/time_utils.h>

namespace parlino::voice::media {

namespace {

using webrtc::DesktopCapturer;

// A moving bar over a gradient, so consecutive frames differ and the encoder has work to do.
class PatternCapturer final : public DesktopCapturer
{
public:
    explicit PatternCapturer(ScreenCapturer::PatternOptions options)
        : m_options(options)
    {}

    // The pattern needs no setup; it only keeps the callback that CaptureFrame reports to.
    void Start(Callback* callback) override { m_callback = callback; }

    void CaptureFrame() override
    {
        // After endAfterFrames frames, every further call reports a permanent error, which makes
        // run stop with the source-gone reason; zero or below never ends.
        if (m_options.endAfterFrames > 0 && m_produced >= m_options.endAfterFrames) {
            m_callback->OnCaptureResult(Result::ERROR_PERMANENT, nullptr);
            return;
        }
        auto frame = std::make_unique<webrtc::BasicDesktopFrame>(
            webrtc::DesktopSize(m_options.width, m_options.height));
        // The bar moves 8 pixels per frame and wraps at the width: with width 640, frame 85 puts
        // it at 680 % 640 = 40.
        const int bar = (m_produced * 8) % std::max(1, m_options.width);
        for (int y = 0; y < m_options.height; ++y) {
            std::uint8_t* row = frame->data() + static_cast<std::ptrdiff_t>(y) * frame->stride();
            for (int x = 0; x < m_options.width; ++x) {
                // Bytes are B, G, R, A in memory, the layout libyuv's ARGB functions read: outside
                // the bar blue rises left to right, green top to bottom and red stays at 96, while
                // the bar itself is white.
                std::uint8_t* pixel = row + static_cast<std::ptrdiff_t>(x) * 4;
                const bool inBar = x >= bar && x < bar + 16;
                pixel[0] = inBar ? 255 : static_cast<std::uint8_t>(x * 255 / m_options.width);
                pixel[1] = inBar ? 255 : static_cast<std::uint8_t>(y * 255 / m_options.height);
                pixel[2] = inBar ? 255 : 96;
                pixel[3] = 255;
            }
        }
        ++m_produced;
        m_callback->OnCaptureResult(Result::SUCCESS, std::move(frame));
    }

    bool GetSourceList(SourceList* sources) override
    {
        // Reports a single source with id 0, the only id SelectSource accepts.
        sources->push_back({0, "pattern"});
        return true;
    }
    bool SelectSource(SourceId id) override { return id == 0; }

private:
    ScreenCapturer::PatternOptions m_options;
    Callback* m_callback = nullptr;
    int m_produced = 0;
};

bool underWayland()
{
    return DesktopCapturer::IsRunningUnderWayland();
}

webrtc::DesktopCaptureOptions captureOptions()
{
    // Without a display the X connection is null; the factories below then return nothing.
    auto options = webrtc::DesktopCaptureOptions::CreateDefault();
    // PipeWire capture through the desktop portal is enabled only in Wayland sessions.
    options.set_allow_pipewire(underWayland());
    return options;
}

CaptureSettings sanitized(CaptureSettings settings)
{
    // The floor of 1 frame per second keeps run's 1000000 / frameRate interval away from division
    // by zero.
    settings.maxWidth = std::clamp(settings.maxWidth, 16, 7680);
    settings.maxHeight = std::clamp(settings.maxHeight, 16, 4320);
    settings.frameRate = std::clamp(settings.frameRate, 1, 60);
    return settings;
}

} // namespace

// Called from within CaptureFrame on the capture thread. A permanent error only sets failed, which
// run checks right after CaptureFrame returns; temporary errors and empty frames are skipped, so
// that iteration delivers nothing.
void ScreenCapturer::Impl::OnCaptureResult(DesktopCapturer::Result result,
                                           std::unique_ptr<webrtc::DesktopFrame> frame)
{
    if (result == DesktopCapturer::Result::ERROR_PERMANENT) {
        failed = true;
        return;
    }
    if (result != DesktopCapturer::Result::SUCCESS || !frame)
        return;
    const int width = frame->size().width();
    const int height = frame->size().height();
    if (width < 2 || height < 2)
        return;

    // Fit inside the configured size, keeping the aspect ratio; I420 wants even sizes.
    const double scale = std::min({1.0, static_cast<double>(settings.maxWidth) / width,
                                   static_cast<double>(settings.maxHeight) / height});
    // Example: a 2560×1440 screen with 1920×1080 limits gives scale min(1, 0.75, 0.75) = 0.75, so
    // 1920×1080. A 1365-wide window keeps scale 1, but 1365 & ~1 gives 1364, which differs from
    // the width and so triggers the rescale below.
    const int outWidth = std::max(2, static_cast<int>(width * scale) & ~1);
    const int outHeight = std::max(2, static_cast<int>(height * scale) & ~1);

    // The whole picture is first converted at full size, and only then scaled if needed.
    auto full = webrtc::I420Buffer::Create(width, height);
    libyuv::ARGBToI420(frame->data(), frame->stride(), full->MutableDataY(), full->StrideY(),
                       full->MutableDataU(), full->StrideU(), full->MutableDataV(), full->StrideV(),
                       width, height);
    rtc::scoped_refptr<webrtc::I420Buffer> out = full;
    if (outWidth != width || outHeight != height) {
        out = webrtc::I420Buffer::Create(outWidth, outHeight);
        out->ScaleFrom(*full);
    }
    // The timestamp is taken at delivery from the capture thread's clock, not from the capturer.
    source->deliver(webrtc::VideoFrame::Builder()
                        .set_video_frame_buffer(out)
                        .set_timestamp_us(rtc::TimeMicros())
                        .build());
    // Counts only pictures handed to the source, which is what framesDelivered reports.
    delivered.fetch_add(1);
}

// Body of the capture thread. It creates and destroys the capturer on this thread and paces its
// CaptureFrame calls. On exit it posts ended with a reason, unless stop requested the exit.
void ScreenCapturer::Impl::run()
{
    // The desktop portal answers over D-Bus; its replies arrive on this thread's own context.
    GMainContext* context = g_main_context_new();
    // As the thread default, this context is where D-Bus replies to work started here queue up;
    // drainContext dispatches them without blocking, because FALSE means no wait.
    g_main_context_push_thread_default(context);
    auto drainContext = [context] {
        while (g_main_context_iteration(context, FALSE)) {
        }
    };

    // Stays empty when stop ends the loop, so no ended callback follows a requested stop.
    std::string reason;
    auto capturer = makeCapturer();
    if (!capturer) {
        reason = "the source cannot be captured";
    } else {
        capturer->Start(this);
        // At 30 frames per second the interval is 33333 µs. Deadlines advance from the start time
        // rather than from each capture's end, so capture time does not accumulate as drift.
        const auto interval = std::chrono::microseconds(1000000 / settings.frameRate);
        auto next = std::chrono::steady_clock::now();
        while (true) {
            drainContext();
            capturer->CaptureFrame();
            if (failed) {
                reason = "the shared source is no longer available";
                break;
            }
            next += interval;
            // Example: a 50 ms capture at 30 fps leaves next behind now; it is reset to now, so
            // one capture follows at once and the schedule restarts from there instead of firing a
            // burst.
            const auto now = std::chrono::steady_clock::now();
            // A slow capture skips frames instead of trying to catch up.
            if (next < now)
                next = now;
            std::unique_lock lock(mutex);
            // The predicate is evaluated under the mutex, so a stop that set stopping before this
            // wait still ends the loop; stop's notify_all cuts a sleep short.
            if (wake.wait_until(lock, next, [this] { return stopping; }))
                break;
        }
        // The capturer is destroyed on its own thread, before its GLib context is drained a last
        // time and released.
        capturer.reset();
    }
    drainContext();
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);

    // Setting finished and deciding to post happen under the mutex. Either stop has already set
    // stopping and nothing is posted, or stop resets ended afterwards and the posted task finds
    // nothing to call.
    std::lock_guard lock(mutex);
    finished = true;
    if (!stopping && !reason.empty() && dispatch) {
        // Only a weak reference travels in the task, so the callback runs only if ended still
        // exists when the dispatcher gets to it.
        dispatch([weak = std::weak_ptr(ended), reason] {
            if (auto callback = weak.lock())
                (*callback)(reason);
        });
    }
}

// On Wayland this returns the single Portal entry without touching the display. Otherwise both
// capturers are built, and only the case where neither can be created is an error; a capturer
// whose GetSourceList fails adds nothing, so the list may be empty without an error.
MediaResult<std::vector<CaptureSource>> ScreenCapturer::listSources()
{
    MediaResult<std::vector<CaptureSource>> result;
    if (underWayland()) {
        // The portal shows its own picker when the capture starts.
        result.value.push_back({CaptureSource::Kind::Portal, 0, "Screen or window"});
        return result;
    }
    const auto options = captureOptions();
    auto screens = DesktopCapturer::CreateScreenCapturer(options);
    auto windows = DesktopCapturer::CreateWindowCapturer(options);
    if (!screens && !windows) {
        result.error = "no display to capture from";
        return result;
    }
    DesktopCapturer::SourceList list;
    if (screens && screens->GetSourceList(&list)) {
        for (const auto& s : list)
            result.value.push_back({CaptureSource::Kind::Screen, s.id, s.title});
    }
    // The list is reused, so it is cleared to keep screens out of the window entries.
    list.clear();
    if (windows && windows->GetSourceList(&list)) {
        for (const auto& s : list)
            result.value.push_back({CaptureSource::Kind::Window, s.id, s.title});
    }
    return result;
}

MediaResult<std::unique_ptr<ScreenCapturer>> ScreenCapturer::create(const CaptureSource& source,
                                                                    const CaptureSettings& settings)
{
    MediaResult<std::unique_ptr<ScreenCapturer>> result;
    const bool portal = source.kind == CaptureSource::Kind::Portal;
    // Example: a Screen source in a Wayland session has portal = false against underWayland() =
    // true and is refused.
    if (portal != underWayland()) {
        result.error = portal ? "the desktop portal is only used in Wayland sessions"
                              : "this session captures through the desktop portal";
        return result;
    }
    // Probe the X display here so a missing one is an error now, not an ended share later. The
    // portal is only asked once capturing starts: asking it is what shows its picker.
    if (!portal) {
        const auto options = captureOptions();
        // The probe is discarded; it only shows that a capturer can be created now.
        auto probe = source.kind == CaptureSource::Kind::Window
                         ? DesktopCapturer::CreateWindowCapturer(options)
                         : DesktopCapturer::CreateScreenCapturer(options);
        if (!probe) {
            result.error = "no display to capture from";
            return result;
        }
    }

    auto impl = std::make_unique<Impl>();
    impl->settings = sanitized(settings);
    // The source is copied into the closure, which run calls on the capture thread. A Portal
    // source goes through CreateScreenCapturer and gets no SelectSource call, since the portal's
    // picker chooses.
    impl->makeCapturer = [source]() -> std::unique_ptr<DesktopCapturer> {
        const auto threadOptions = captureOptions();
        auto capturer = source.kind == CaptureSource::Kind::Window
                            ? DesktopCapturer::CreateWindowCapturer(threadOptions)
                            : DesktopCapturer::CreateScreenCapturer(threadOptions);
        // A listed id that SelectSource rejects makes makeCapturer return null, which run reports
        // as the cannot-be-captured reason.
        if (capturer && source.kind != CaptureSource::Kind::Portal &&
            !capturer->SelectSource(static_cast<DesktopCapturer::SourceId>(source.id))) {
            return nullptr;
        }
        return capturer;
    };
    result.value = std::make_unique<ScreenCapturer>(std::move(impl));
    return result;
}

// Never fails. The pattern size is clamped to 2–7680 by 2–4320, so its frames pass
// OnCaptureResult's size check, and each start gets a fresh PatternCapturer counting from zero.
std::unique_ptr<ScreenCapturer> ScreenCapturer::createPattern(const PatternOptions& pattern,
                                                              const CaptureSettings& settings)
{
    auto impl = std::make_unique<Impl>();
    impl->settings = sanitized(settings);
    PatternOptions sized = pattern;
    sized.width = std::clamp(pattern.width, 2, 7680);
    sized.height = std::clamp(pattern.height, 2, 4320);
    impl->makeCapturer = [sized]() -> std::unique_ptr<DesktopCapturer> {
        return std::make_unique<PatternCapturer>(sized);
    };
    return std::make_unique<ScreenCapturer>(std::move(impl));
}

ScreenCapturer::ScreenCapturer(std::unique_ptr<Impl> impl)
    : m_impl(std::move(impl))
{
    // The video source is created here rather than in start, so it stays the same object across
    // every start and stop.
    m_impl->source = rtc::make_ref_counted<glue::CapturedVideoSource>();
}

ScreenCapturer::~ScreenCapturer()
{
    // Joins the capture thread before Impl is freed, since the thread uses it through a raw
    // pointer.
    stop();
}

void ScreenCapturer::start(Dispatcher dispatcher,
                           std::function<void(const std::string& reason)> ended)
{
    // Ignored while the thread object is joinable, including a thread that ended on its own but
    // has not yet been joined by stop.
    if (m_impl->thread.joinable())
        return;
    m_impl->dispatch = std::move(dispatcher);
    // Held in a shared_ptr so run can post a weak reference and stop can cancel it by resetting.
    m_impl->ended = std::make_shared<std::function<void(const std::string&)>>(std::move(ended));
    // The flags are reset before the thread exists, so no lock is needed and a previous run's
    // stopping or failed cannot end this one at once.
    m_impl->stopping = false;
    m_impl->finished = false;
    m_impl->failed = false;
    m_impl->thread = std::thread([impl = m_impl.get()] { impl->run(); });
}

void ScreenCapturer::stop()
{
    {
        std::lock_guard lock(m_impl->mutex);
        // Setting stopping and dropping ended under the mutex leaves run either exiting without
        // posting or posting a task whose weak reference no longer resolves.
        m_impl->stopping = true;
        m_impl->ended.reset();
    }
    m_impl->wake.notify_all();
    // Not joinable when start was never called or stop already joined, so a repeated stop only
    // sets the flags again.
    if (m_impl->thread.joinable())
        m_impl->thread.join();
}

bool ScreenCapturer::isRunning() const
{
    std::lock_guard lock(m_impl->mutex);
    // Turns false as soon as stop is requested or run has set finished, even before the thread is
    // joined.
    return m_impl->thread.joinable() && !m_impl->stopping && !m_impl->finished;
}

const CaptureSettings& ScreenCapturer::settings() const
{
    return m_impl->settings;
}

int ScreenCapturer::framesDelivered() const
{
    return m_impl->delivered.load();
}

} // namespace parlino::voice::media
