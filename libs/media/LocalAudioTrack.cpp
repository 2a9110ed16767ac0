#include "media/LocalAudioTrack.h"

#include "media/AudioFrameSource.h"
#include "media/rtc/Internals.h"

namespace parlino::voice::media {

LocalAudioTrack::LocalAudioTrack(std::unique_ptr<Impl> impl)
    : m_impl(std::move(impl))
{}

LocalAudioTrack::~LocalAudioTrack()
{
    if (m_impl->source)
        m_impl->source->setSink(nullptr);
    if (m_impl->transceiver && m_impl->peer &&
        m_impl->peer->signaling_state() != webrtc::PeerConnectionInterface::kClosed) {
        m_impl->peer->RemoveTrackOrError(m_impl->transceiver->sender());
    }
}

const std::string& LocalAudioTrack::trackId() const
{
    return m_impl->trackId;
}

std::string LocalAudioTrack::mid() const
{
    auto mid = m_impl->transceiver ? m_impl->transceiver->mid() : absl::nullopt;
    return mid.value_or(std::string());
}

void LocalAudioTrack::setEnabled(bool enabled)
{
    m_impl->track->set_enabled(enabled);
}

bool LocalAudioTrack::isEnabled() const
{
    return m_impl->track->enabled();
}

bool LocalAudioTrack::replaceSource(AudioFrameSource* source)
{
    // A new libwebrtc track around a new adapter, swapped in on the same sender.
    auto adapter = rtc::make_ref_counted<glue::FrameSourceAdapter>();
    const std::string generationId = m_impl->trackId + "-" + std::to_string(++m_impl->generation);
    auto track = m_impl->factory->CreateAudioTrack(generationId, adapter.get());
    if (!track)
        return false;
    track->set_enabled(m_impl->track->enabled());
    if (!m_impl->transceiver->sender()->SetTrack(track.get()))
        return false;
    if (m_impl->source)
        m_impl->source->setSink(nullptr);
    m_impl->source = source;
    m_impl->adapter = adapter;
    m_impl->track = track;
    if (source)
        source->setSink(adapter.get());
    return true;
}

} // namespace parlino::voice::media
