// The local participant's published tracks.

#include "voice/VoiceLog.h"
#include "voice/livekit/Room.h"
#include "voice/livekit/RoomPrivate.h"
#include "voice/media/LocalAudioTrack.h"
#include "voice/media/PeerSession.h"

#include <QUuid>

namespace parlino::voice::livekit {

bool Room::publishMicrophone(media::AudioFrameSource* source, bool enabled)
{
    if (m_microphone || m_state == State::Disconnected)
        return false;
    m_microphone = std::make_unique<Microphone>();
    m_microphone->source = source;
    m_microphone->enabled = enabled;
    m_microphone->cid = QUuid::createUuid().toString(QUuid::WithoutBraces);

    wire::AddTrackRequest request;
    request.set_cid(m_microphone->cid.toStdString());
    request.set_name(kMicrophoneTrackName);
    request.set_type(wire::AUDIO);
    request.set_source(wire::MICROPHONE);
    request.set_muted(!enabled);
    request.set_disable_dtx(false);
    m_signal.sendAddTrack(request);
    return true;
}

void Room::onTrackPublished(const wire::TrackPublishedResponse& response)
{
    if (!m_microphone || QString::fromStdString(response.cid()) != m_microphone->cid ||
        m_microphone->track || !m_publisher) {
        return;
    }
    m_microphone->sid = QString::fromStdString(response.track().sid());
    std::string error;
    m_microphone->track = m_publisher->addAudioTrack(m_microphone->cid.toStdString(),
                                                     m_roster.local().sid.toStdString(),
                                                     m_microphone->source, &error);
    if (!m_microphone->track) {
        qCWarning(lcVoice).noquote()
            << "[voice] microphone publish failed:" << QString::fromStdString(error);
        m_microphone.reset();
        return;
    }
    m_microphone->track->setEnabled(m_microphone->enabled);
    Q_EMIT localTrackPublished(m_microphone->publication());
}

void Room::unpublishMicrophone()
{
    if (!m_microphone)
        return;
    const auto publication = m_microphone->publication();
    const bool wasPublished = m_microphone->track != nullptr;
    // Removing the transceiver's track renegotiates; the server unpublishes on the new offer.
    m_microphone.reset();
    if (wasPublished)
        Q_EMIT localTrackUnpublished(publication);
}

bool Room::isMicrophonePublished() const
{
    return m_microphone && m_microphone->track;
}

void Room::setMicrophoneEnabled(bool enabled)
{
    if (!m_microphone || m_microphone->enabled == enabled)
        return;
    m_microphone->enabled = enabled;
    if (m_microphone->track)
        m_microphone->track->setEnabled(enabled);
    if (!m_microphone->sid.isEmpty())
        m_signal.sendMute(m_microphone->sid, !enabled);
}

bool Room::isMicrophoneEnabled() const
{
    return m_microphone && m_microphone->enabled;
}

bool Room::replaceMicrophoneSource(media::AudioFrameSource* source)
{
    if (!m_microphone)
        return false;
    if (m_microphone->track && !m_microphone->track->replaceSource(source))
        return false;
    m_microphone->source = source;
    return true;
}

void Room::onMuteRequested(const QString& trackSid, bool muted)
{
    if (!m_microphone || m_microphone->sid != trackSid)
        return;
    m_microphone->enabled = !muted;
    if (m_microphone->track)
        m_microphone->track->setEnabled(!muted);
    const auto publication = m_microphone->publication();
    if (muted)
        Q_EMIT trackMuted(m_roster.local().identity, publication);
    else
        Q_EMIT trackUnmuted(m_roster.local().identity, publication);
}
} // namespace parlino::voice::livekit
