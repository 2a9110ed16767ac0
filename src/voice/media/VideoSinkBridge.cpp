/*
 * Copies each decoded BGRA picture into a QVideoFrame on the calling thread and delivers it to a
 * QVideoSink by a queued call on the sink's thread. The shared State keeps the newest picture and
 * a pending-delivery flag under one mutex, so at most one call is queued at a time.
 */
#include "voice/media/VideoSinkBridge.h"

#include <QMetaObject>
#include <QMutex>
#include <QPointer>
#include <QVideoFrameFormat>
#include <QVideoSink>
#include <cstring>

namespace parlino::voice::media {

struct VideoSinkBridge::State
{
    QPointer<QVideoSink> sink;
    mutable QMutex mutex;
    QVideoFrame latest;
    bool posted = false;
};

VideoSinkBridge::VideoSinkBridge(QVideoSink* sink)
    : m_state(std::make_shared<State>())
{
    m_state->sink = sink;
}

VideoSinkBridge::~VideoSinkBridge() = default;

void VideoSinkBridge::onVideoFrame(const VideoFrameView& frame)
{
    if (frame.width <= 0 || frame.height <= 0 || !frame.bgra)
        return;
    QVideoFrame picture(
        QVideoFrameFormat(QSize(frame.width, frame.height), QVideoFrameFormat::Format_BGRA8888));
    if (!picture.map(QVideoFrame::WriteOnly))
        return;
    // Rows are copied one at a time because the source stride and the frame's bytesPerLine can
    // differ; a 1280-wide row is 5120 bytes.
    const int rowBytes = frame.width * 4;
    for (int y = 0; y < frame.height; ++y) {
        std::memcpy(picture.bits(0) + static_cast<std::ptrdiff_t>(y) * picture.bytesPerLine(0),
                    frame.bgra + static_cast<std::ptrdiff_t>(y) * frame.stride,
                    static_cast<std::size_t>(rowBytes));
    }
    picture.unmap();
    picture.setStartTime(frame.timestampUs);

    QVideoSink* sink = nullptr;
    {
        QMutexLocker lock(&m_state->mutex);
        m_state->latest = picture;
        // The picture is stored even when no call is posted, so latestFrame() and a call already
        // queued both see it.
        if (m_state->posted || !m_state->sink)
            return;
        m_state->posted = true;
        sink = m_state->sink.data();
    }
    // One delivery in flight at a time; it takes whatever is latest when it runs.
    QMetaObject::invokeMethod(
        sink,
        [weak = std::weak_ptr(m_state)] {
            auto state = weak.lock();
            if (!state)
                return;
            QVideoFrame next;
            {
                QMutexLocker lock(&state->mutex);
                state->posted = false;
                next = state->latest;
            }
            if (state->sink)
                state->sink->setVideoFrame(next);
        },
        Qt::QueuedConnection);
}

QVideoFrame VideoSinkBridge::latestFrame() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->latest;
}

} // namespace parlino::voice::media
