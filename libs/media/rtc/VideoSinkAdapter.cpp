#include "media/rtc/VideoSinkAdapter.h"

#include <api/video/i420_buffer.h>
#include <libyuv/convert_argb.h>

namespace parlino::voice::media::glue {

void VideoSinkAdapter::setSink(VideoFrameSink* sink)
{
    std::lock_guard lock(m_mutex);
    m_sink = sink;
}

void VideoSinkAdapter::OnFrame(const webrtc::VideoFrame& frame)
{
    std::lock_guard lock(m_mutex);
    if (!m_sink)
        return;
    auto i420 = frame.video_frame_buffer()->ToI420();
    if (!i420)
        return;
    const int width = i420->width();
    const int height = i420->height();
    const int stride = width * 4;
    m_pixels.resize(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height));
    // libyuv's "ARGB" is B, G, R, A in memory.
    libyuv::I420ToARGB(i420->DataY(), i420->StrideY(), i420->DataU(), i420->StrideU(),
                       i420->DataV(), i420->StrideV(), m_pixels.data(), stride, width, height);
    m_sink->onVideoFrame({width, height, stride, m_pixels.data(), frame.timestamp_us()});
}

} // namespace parlino::voice::media::glue
