#pragma once

#include <memory>
#include <string>
#include <vector>

namespace parlino::voice::media {

class VideoFrameSink;

// A received video track; its decoded pictures go to the sink on libwebrtc's decoding thread.
class RemoteVideoTrack
{
public:
    struct Impl;
    explicit RemoteVideoTrack(std::unique_ptr<Impl> impl);
    ~RemoteVideoTrack();
    RemoteVideoTrack(const RemoteVideoTrack&) = delete;
    RemoteVideoTrack& operator=(const RemoteVideoTrack&) = delete;

    const std::string& trackId() const;
    const std::vector<std::string>& streamIds() const;

    // After setSink returns the previous sink is no longer called.
    void setSink(VideoFrameSink* sink);

    const Impl& impl() const { return *m_impl; }

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace parlino::voice::media
