#include "media/RemoteAudioTrack.h"

#include "media/PlaybackGain.h"
#include "media/rtc/Internals.h"

namespace parlino::voice::media {

RemoteAudioTrack::RemoteAudioTrack(std::unique_ptr<Impl> impl)
    : m_impl(std::move(impl))
{}

RemoteAudioTrack::~RemoteAudioTrack()
{
    m_impl->track->RemoveSink(m_impl->adapter.get());
}

const std::string& RemoteAudioTrack::trackId() const
{
    return m_impl->trackId;
}

const std::vector<std::string>& RemoteAudioTrack::streamIds() const
{
    return m_impl->streamIds;
}

void RemoteAudioTrack::setSink(AudioFrameSink* sink)
{
    m_impl->adapter->setSink(sink);
}

void RemoteAudioTrack::setTap(AudioFrameSink* tap)
{
    m_impl->adapter->setTap(tap);
}

void RemoteAudioTrack::setVolume(double volume)
{
    const float clamped = clampPlaybackVolume(volume);
    // The sink sees audio before libwebrtc's own gain, so the adapter scales it; the source's
    // volume makes the device module's mix agree.
    m_impl->adapter->setVolume(clamped);
    if (m_impl->signalingThread) {
        m_impl->signalingThread->BlockingCall([this, clamped] {
            if (auto* source = m_impl->track->GetSource())
                source->SetVolume(clamped);
        });
    }
}

float RemoteAudioTrack::volume() const
{
    return m_impl->adapter->volume();
}

} // namespace parlino::voice::media
