/*
 * Exposes a received video track's identifiers and routes its decoded pictures through the adapter
 * held in Impl; setSink only retargets that adapter.
 */
#include "media/RemoteVideoTrack.h"

#include "media/rtc/VideoInternals.h"

namespace parlino::voice::media {

RemoteVideoTrack::RemoteVideoTrack(std::unique_ptr<Impl> impl)
    : m_impl(std::move(impl))
{}

RemoteVideoTrack::~RemoteVideoTrack()
{
    // Unhooks the adapter from the track before Impl, and the adapter with it, is freed.
    m_impl->track->RemoveSink(m_impl->adapter.get());
}

const std::string& RemoteVideoTrack::trackId() const
{
    return m_impl->trackId;
}

const std::vector<std::string>& RemoteVideoTrack::streamIds() const
{
    return m_impl->streamIds;
}

void RemoteVideoTrack::setSink(VideoFrameSink* sink)
{
    m_impl->adapter->setSink(sink);
}

} // namespace parlino::voice::media
