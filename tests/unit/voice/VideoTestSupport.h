#pragma once

#include "media/MediaTypes.h"
#include "media/VideoFrameSink.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <atomic>
#include <mutex>

namespace parlino::test {

// Runs media callbacks on the test's event loop, as the GUI thread would.
inline voice::media::Dispatcher videoDispatcher()
{
    return [](std::function<void()> fn) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn),
                                  Qt::QueuedConnection);
    };
}

// Keeps the size of the latest picture and the mean green level of its top and bottom rows;
// written on the decoding thread, read by the test.
class PictureSink final : public voice::media::VideoFrameSink
{
public:
    struct Seen
    {
        int width = 0;
        int height = 0;
        double topGreen = 0;
        double bottomGreen = 0;
    };

    void onVideoFrame(const voice::media::VideoFrameView& frame) override
    {
        Seen seen{frame.width, frame.height, rowGreen(frame, 1), rowGreen(frame, frame.height - 2)};
        std::lock_guard lock(m_mutex);
        m_latest = seen;
        ++m_frames;
    }

    Seen latest() const
    {
        std::lock_guard lock(m_mutex);
        return m_latest;
    }
    int frames() const
    {
        std::lock_guard lock(m_mutex);
        return m_frames;
    }

private:
    static double rowGreen(const voice::media::VideoFrameView& frame, int y)
    {
        double sum = 0;
        const std::uint8_t* row = frame.bgra + static_cast<std::ptrdiff_t>(y) * frame.stride;
        for (int x = 0; x < frame.width; ++x)
            sum += row[x * 4 + 1];
        return sum / frame.width;
    }

    mutable std::mutex m_mutex;
    Seen m_latest;
    int m_frames = 0;
};

} // namespace parlino::test
