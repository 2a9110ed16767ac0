// The local participant's published tracks.

#include "media/LocalAudioTrack.h"
#include "media/LocalVideoTrack.h"
#include "media/PeerSession.h"
#include "media/ScreenCapturer.h"
#include "voice/VoiceLog.h"
#include "voice/livekit/Room.h"
#include "voice/livekit/RoomPrivate.h"

#include <QMetaObject>
#include <QUuid>

namespace parlino::voice::livekit {

bool Room::publishMicrophone(media::AudioFrameSource* source, bool enabled)
{
    if (m_microphone || m_state == State::Disconnected)
        return false;
    m_microphone = std::make_unique<Microphone>();
    m_microphone->source = source;
    m_microphone->enabled = enabled;
    m_microphone->announcedMuted = !enabled;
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
    if (!m_publisher)
        return;
    const QString cid = QString::fromStdString(response.cid());
    std::string error;
    if (m_screenShare && cid == m_screenShare->cid && !m_screenShare->track) {
        m_screenShare->sid = QString::fromStdString(response.track().sid());
        m_screenShare->track = m_publisher->addVideoTrack(
            m_screenShare->cid.toStdString(), m_roster.local().sid.toStdString(),
            *m_screenShare->capturer, screenShareProfile(m_screenShare->settings).encoding, &error);
        if (!m_screenShare->track) {
            qCWarning(lcVoice).noquote()
                << "[voice] screen share publish failed:" << QString::fromStdString(error);
            m_screenShare.reset();
            Q_EMIT screenShareEnded(QStringLiteral("the screen share could not be published"));
            return;
        }
        Q_EMIT localTrackPublished(m_screenShare->publication());
        return;
    }
    if (!m_microphone || cid != m_microphone->cid || m_microphone->track)
        return;
    m_microphone->sid = QString::fromStdString(response.track().sid());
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
    if (m_microphone->announcedMuted == m_microphone->enabled)
        m_signal.sendMute(m_microphone->sid, !m_microphone->enabled);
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

bool Room::hasMicrophone() const
{
    return m_microphone != nullptr;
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
bool Room::publishScreenShare(std::unique_ptr<media::ScreenCapturer> capturer,
                              const ScreenShareSettings& settings)
{
    if (!capturer || m_screenShare || m_state != State::Connected)
        return false;
    m_screenShare = std::make_unique<ScreenShare>();
    m_screenShare->settings = settings;
    m_screenShare->cid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_screenShare->capturer = std::move(capturer);
    const auto profile = screenShareProfile(settings);

    wire::AddTrackRequest request;
    request.set_cid(m_screenShare->cid.toStdString());
    request.set_name(kScreenShareTrackName);
    request.set_type(wire::VIDEO);
    request.set_source(wire::SCREEN_SHARE);
    request.set_width(static_cast<quint32>(profile.width));
    request.set_height(static_cast<quint32>(profile.height));
    m_signal.sendAddTrack(request);

    media::Dispatcher dispatcher = [this](std::function<void()> fn) {
        QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
    };
    // The capturer only reports while it lives, and it lives inside m_screenShare.
    m_screenShare->capturer->start(std::move(dispatcher), [this](const std::string& reason) {
        onScreenShareEnded(QString::fromStdString(reason));
    });
    return true;
}

void Room::unpublishScreenShare()
{
    if (!m_screenShare)
        return;
    const auto publication = m_screenShare->publication();
    const bool wasPublished = m_screenShare->track != nullptr;
    // Removing the sender renegotiates; the server unpublishes on the new offer.
    m_screenShare.reset();
    if (wasPublished)
        Q_EMIT localTrackUnpublished(publication);
}

bool Room::isScreenSharePublished() const
{
    return m_screenShare && m_screenShare->track;
}

void Room::onScreenShareEnded(const QString& reason)
{
    if (!m_screenShare)
        return;
    qCInfo(lcVoice).noquote() << "[voice] screen share ended:" << reason;
    unpublishScreenShare();
    Q_EMIT screenShareEnded(reason);
}

void Room::addPublishedTracks(wire::SyncState& sync) const
{
    if (m_microphone && !m_microphone->sid.isEmpty()) {
        auto* published = sync.add_publish_tracks();
        published->set_cid(m_microphone->cid.toStdString());
        published->mutable_track()->set_sid(m_microphone->sid.toStdString());
        published->mutable_track()->set_name(kMicrophoneTrackName);
        published->mutable_track()->set_type(wire::AUDIO);
        published->mutable_track()->set_source(wire::MICROPHONE);
        published->mutable_track()->set_muted(!m_microphone->enabled);
    }
    if (m_screenShare && m_screenShare->track) {
        const auto profile = screenShareProfile(m_screenShare->settings);
        auto* published = sync.add_publish_tracks();
        published->set_cid(m_screenShare->cid.toStdString());
        published->mutable_track()->set_sid(m_screenShare->sid.toStdString());
        published->mutable_track()->set_name(kScreenShareTrackName);
        published->mutable_track()->set_type(wire::VIDEO);
        published->mutable_track()->set_source(wire::SCREEN_SHARE);
        published->mutable_track()->set_width(static_cast<quint32>(profile.width));
        published->mutable_track()->set_height(static_cast<quint32>(profile.height));
    }
}

} // namespace parlino::voice::livekit
