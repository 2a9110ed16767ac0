#pragma once

#include "media/VideoFrameSink.h"

#include <QVideoFrame>
#include <memory>

class QVideoSink;

namespace parlino::voice::media {

// Hands a remote track's pictures to a QVideoSink (what QML's VideoOutput shows). The decoding
// thread only copies the picture and posts; the sink is fed on its own thread, and pictures that
// arrive faster than that thread takes them replace each other.
class VideoSinkBridge final : public VideoFrameSink
{
public:
    explicit VideoSinkBridge(QVideoSink* sink);
    ~VideoSinkBridge() override;
    VideoSinkBridge(const VideoSinkBridge&) = delete;
    VideoSinkBridge& operator=(const VideoSinkBridge&) = delete;

    void onVideoFrame(const VideoFrameView& frame) override;

    // The latest picture converted, whether or not the sink has taken it yet.
    QVideoFrame latestFrame() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace parlino::voice::media
