#pragma once

#include <cstdint>

namespace parlino::voice::media {

// One decoded picture: 32-bit pixels in B, G, R, A byte order, rows `stride` bytes apart. Valid
// only during the call it is passed to.
struct VideoFrameView
{
    int width = 0;
    int height = 0;
    int stride = 0;
    const std::uint8_t* bgra = nullptr;
    std::int64_t timestampUs = 0;
};

// Receives a remote video track's pictures on libwebrtc's decoding thread; it must return
// quickly and never wait for the owner's thread.
class VideoFrameSink
{
public:
    virtual ~VideoFrameSink() = default;
    virtual void onVideoFrame(const VideoFrameView& frame) = 0;
};

} // namespace parlino::voice::media
