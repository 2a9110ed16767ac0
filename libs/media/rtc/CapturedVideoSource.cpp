/*
 * Keeps the libwebrtc sinks with each one's pixel limit. On deliver, every sink gets the frame
 * itself or a copy scaled down to its limit. Registration and delivery share one mutex, so a sink
 * gets no frame once RemoveSink has returned.
 */
#include "media/rtc/CapturedVideoSource.h"

#include <algorithm>
#include <api/video/i420_buffer.h>
#include <cmath>

namespace parlino::voice::media::glue {

void CapturedVideoSource::AddOrUpdateSink(rtc::VideoSinkInterface<webrtc::VideoFrame>* sink,
                                          const rtc::VideoSinkWants& wants)
{
    std::lock_guard lock(m_mutex);
    for (auto& entry : m_sinks) {
        if (entry.sink == sink) {
            // A repeated registration only updates the limit, so each sink appears once.
            entry.maxPixels = wants.max_pixel_count;
            return;
        }
    }
    m_sinks.push_back({sink, wants.max_pixel_count});
}

void CapturedVideoSource::RemoveSink(rtc::VideoSinkInterface<webrtc::VideoFrame>* sink)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_sinks, [sink](const Sink& entry) { return entry.sink == sink; });
}

void CapturedVideoSource::deliver(const webrtc::VideoFrame& frame)
{
    std::lock_guard lock(m_mutex);
    for (const auto& entry : m_sinks) {
        const int pixels = frame.width() * frame.height();
        if (pixels <= entry.maxPixels) {
            entry.sink->OnFrame(frame);
            continue;
        }
        // The encoder adapts to bandwidth or CPU by asking for fewer pixels.
        const double scale = std::sqrt(static_cast<double>(entry.maxPixels) / pixels);
        const int width = std::max(2, static_cast<int>(frame.width() * scale) & ~1);
        const int height = std::max(2, static_cast<int>(frame.height() * scale) & ~1);
        auto scaled = webrtc::I420Buffer::Create(width, height);
        scaled->ScaleFrom(*frame.video_frame_buffer()->ToI420());
        entry.sink->OnFrame(webrtc::VideoFrame::Builder()
                                .set_video_frame_buffer(scaled)
                                .set_timestamp_us(frame.timestamp_us())
                                .build());
    }
}

} // namespace parlino::voice::media::glue
