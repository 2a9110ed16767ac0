#pragma once

#include "media/VideoFrameSink.h"

#include <api/video/video_frame.h>
#include <api/video/video_sink_interface.h>
#include <cstdint>
#include <mutex>
#include <vector>

namespace parlino::voice::media::glue {

// Converts a received track's pictures to 32-bit pixels for the owner's sink.
class VideoSinkAdapter final : public rtc::VideoSinkInterface<webrtc::VideoFrame>
{
public:
    void setSink(VideoFrameSink* sink);
    void OnFrame(const webrtc::VideoFrame& frame) override;

private:
    std::mutex m_mutex;
    VideoFrameSink* m_sink = nullptr;
    std::vector<std::uint8_t> m_pixels;
};

} // namespace parlino::voice::media::glue
