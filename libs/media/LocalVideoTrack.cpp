/*
 * Wraps a libwebrtc video track and its send transceiver, both held in Impl. Destroying the
 * wrapper detaches the sender from its peer connection unless that connection is already closed.
 */
#include "media/LocalVideoTrack.h"

#include "media/rtc/VideoInternals.h"

namespace parlino::voice::media {

LocalVideoTrack::LocalVideoTrack(std::unique_ptr<Impl> impl)
    : m_impl(std::move(impl))
{}

LocalVideoTrack::~LocalVideoTrack()
{
    // Nothing is removed without a transceiver or peer, or once the connection is closed; the
    // result of the removal is ignored.
    if (m_impl->transceiver && m_impl->peer &&
        m_impl->peer->signaling_state() != webrtc::PeerConnectionInterface::kClosed) {
        m_impl->peer->RemoveTrackOrError(m_impl->transceiver->sender());
    }
}

const std::string& LocalVideoTrack::trackId() const
{
    return m_impl->trackId;
}

std::string LocalVideoTrack::mid() const
{
    auto mid = m_impl->transceiver ? m_impl->transceiver->mid() : absl::nullopt;
    return mid.value_or(std::string());
}

void LocalVideoTrack::setEnabled(bool enabled)
{
    m_impl->track->set_enabled(enabled);
}

bool LocalVideoTrack::isEnabled() const
{
    return m_impl->track->enabled();
}

} // namespace parlino::voice::media
