/*
 * Drives one room session through Disconnected, Connecting, Connected and Reconnecting.
 * connectToRoom creates the media engine once and starts the join under a timeout. onJoined fills
 * the roster and creates the peer connections, and SignalClient's events are routed into the
 * roster, the local publications and the resume logic. A lost signal connection, a failed peer
 * connection or a server request starts a resume, retried on a fixed schedule. Running out of
 * attempts, or any failure while connecting, ends in finish, which closes signaling, drops all
 * media and empties the roster before emitting connectFailed or disconnected.
 */
#include "voice/livekit/Room.h"

#include "BuildConfig.h"
#include "media/LocalAudioTrack.h"
#include "media/MediaEngine.h"
#include "media/PeerSession.h"
#include "media/RemoteAudioTrack.h"
#include "voice/VoiceLog.h"
#include "voice/livekit/RoomPrivate.h"

#include <QMetaObject>
#include <array>

namespace parlino::voice::livekit {

namespace {

// This covers the whole join, from connectToRoom until the room is connected.
constexpr int kConnectTimeoutMs = 15000;
// Waits before each resume attempt; after the last the room gives up.
constexpr std::array kResumeDelaysMs{0, 300, 1200, 2700, 4800, 7000, 7000, 7000};

} // namespace

// By default, loopback media is allowed only in development builds, and there is no audio backend.
Room::Room(QObject* parent)
    : Room(Options{.allowLoopbackMedia = build::kDevelopment}, parent)
{}

Room::Room(Options options, QObject* parent)
    : QObject(parent)
    , m_options(options)
{
    // The timeout goes through finish, which emits connectFailed because the state is still
    // Connecting.
    m_connectTimeout.setSingleShot(true);
    m_connectTimeout.setInterval(kConnectTimeoutMs);
    connect(&m_connectTimeout, &QTimer::timeout, this,
            [this] { finish(QStringLiteral("the room did not connect in time")); });
    m_resumeTimer.setSingleShot(true);
    // The attempt counter is bumped before resume, so the next attemptResume, run on resumeFailed,
    // picks the following delay. A resume that cannot even be started ends the room at once.
    connect(&m_resumeTimer, &QTimer::timeout, this, [this] {
        ++m_resumeAttempt;
        if (!m_signal.resume(m_resumeReason))
            finish(QStringLiteral("the session cannot be resumed"));
    });

    connect(&m_signal, &SignalClient::joined, this, &Room::onJoined);
    connect(&m_signal, &SignalClient::joinFailed, this, &Room::finish);
    // During Connecting, startResume finishes the room instead of resuming.
    connect(&m_signal, &SignalClient::connectionLost, this,
            [this](const QString& reason) { startResume(reason, wire::RR_SIGNAL_DISCONNECTED); });
    connect(&m_signal, &SignalClient::resumed, this, &Room::onResumed);
    connect(&m_signal, &SignalClient::resumeFailed, this, [this] { attemptResume(); });
    connect(&m_signal, &SignalClient::offerReceived, this, &Room::onSubscriberOffer);
    connect(&m_signal, &SignalClient::answerReceived, this, &Room::onPublisherAnswer);
    connect(&m_signal, &SignalClient::trickleReceived, this, &Room::onTrickle);
    // A roster update may let remote tracks held in the unresolved lists be matched to their
    // publications.
    connect(&m_signal, &SignalClient::participantsUpdated, this,
            [this](const wire::ParticipantUpdate& update) {
                announce(m_roster.apply(update));
                resolvePendingTracks();
            });
    connect(&m_signal, &SignalClient::trackPublished, this, &Room::onTrackPublished);
    // A server-side unpublish is matched against the local microphone and screen share by track
    // sid.
    connect(&m_signal, &SignalClient::trackUnpublished, this, [this](const QString& sid) {
        if (m_microphone && m_microphone->sid == sid)
            unpublishMicrophone();
        if (m_screenShare && m_screenShare->sid == sid)
            unpublishScreenShare();
    });
    connect(&m_signal, &SignalClient::muteRequested, this, &Room::onMuteRequested);
    connect(&m_signal, &SignalClient::speakersChanged, this,
            [this](const wire::SpeakersChanged& changed) {
                Q_EMIT activeSpeakersChanged(m_roster.applySpeakers(changed));
            });
    connect(&m_signal, &SignalClient::connectionQualityChanged, this,
            [this](const wire::ConnectionQualityUpdate& update) {
                for (const auto& change : m_roster.applyQuality(update))
                    Q_EMIT connectionQualityChanged(change.identity, change.quality);
            });
    // RESUME, or a DISCONNECT that allows reconnecting, keeps the session. Every other action ends
    // it.
    connect(
        &m_signal, &SignalClient::leaveRequested, this, [this](const wire::LeaveRequest& request) {
            if (request.action() == wire::LeaveRequest::RESUME ||
                (request.action() == wire::LeaveRequest::DISCONNECT && request.can_reconnect())) {
                startResume(QStringLiteral("the media server asked for a resume"),
                            wire::RR_UNKNOWN);
                return;
            }
            // A full reconnect needs a new join with a fresh token from the service.
            finish(request.action() == wire::LeaveRequest::RECONNECT
                       ? QStringLiteral("the media server asked for a new join")
                       : QStringLiteral("the media server ended the session"));
        });
}

// Closing signaling first stops further server events from reaching a half-destroyed room.
Room::~Room()
{
    m_signal.close();
    // Every libwebrtc object goes before the engine that runs its threads.
    teardownMedia();
    m_engine.reset();
}

// Only a disconnected room can connect. The engine is created once and kept across later sessions.
bool Room::connectToRoom(const QString& url, const QString& token)
{
    if (m_state != State::Disconnected)
        return false;
    if (!m_engine) {
        // Every engine callback is queued onto this Room's thread. Because this is the context
        // object, Qt discards queued calls once the Room is deleted.
        media::Dispatcher dispatcher = [this](std::function<void()> fn) {
            QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
        };
        m_engine = std::make_unique<media::MediaEngine>(
            std::move(dispatcher),
            media::MediaEngine::Options{.allowLoopback = m_options.allowLoopbackMedia,
                                        .audioBackend = m_options.audioBackend});
    }
    // If the join cannot start, the state stays Disconnected and nothing is emitted.
    if (!m_signal.join(url, token))
        return false;
    setState(State::Connecting);
    m_connectTimeout.start();
    return true;
}

void Room::disconnectFromRoom()
{
    if (m_state == State::Disconnected)
        return;
    m_signal.leave();
    finish(QStringLiteral("left the room"));
}

const Participant* Room::remoteParticipant(const QString& identity) const
{
    return m_roster.byIdentity(identity);
}

void Room::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged(state);
}

// The local sid is set before the others are added, so applyOne recognises the local participant
// and keeps it out of the remote list.
void Room::onJoined(const wire::JoinResponse& join)
{
    m_roster.setLocal(join.participant());
    const auto events = m_roster.add(join.other_participants());
    createPeers(join.ice_servers(), join.client_configuration().force_relay() == wire::ENABLED);
    m_subscriberPrimary = join.subscriber_primary();
    // If either peer connection is missing, finish runs before any roster event is announced.
    if (!m_publisher || !m_subscriber) {
        finish(QStringLiteral("the peer connections could not be created"));
        return;
    }
    announce(events);
    // When the subscriber is primary, the room stays Connecting with the timeout still running.
    if (!m_subscriberPrimary) {
        m_connectTimeout.stop();
        setState(State::Connected);
        Q_EMIT connected();
    }
}

// Failures are ignored while Connecting, where the timeout covers them, and while Reconnecting,
// where a resume is already running.
void Room::onPeerFailed(const QString& which)
{
    if (m_state != State::Connected)
        return;
    qCWarning(lcVoice).noquote() << "[voice]" << which << "connection failed; resuming";
    // Any name other than "publisher" is reported as a subscriber failure.
    startResume(which + QStringLiteral(" connection failed"), which == QLatin1String("publisher")
                                                                  ? wire::RR_PUBLISHER_FAILED
                                                                  : wire::RR_SUBSCRIBER_FAILED);
}

void Room::startResume(const QString& reason, int reconnectReason)
{
    if (m_state == State::Connecting || m_state == State::Disconnected) {
        finish(reason);
        return;
    }
    // A second cause during Reconnecting neither restarts the schedule nor replaces the reason.
    if (m_state == State::Reconnecting)
        return;
    qCInfo(lcVoice).noquote() << "[voice] room reconnecting:" << reason;
    setState(State::Reconnecting);
    Q_EMIT reconnecting();
    m_resumeAttempt = 0;
    m_resumeReason = reconnectReason;
    attemptResume();
}

void Room::attemptResume()
{
    // This also drops a late resumeFailed that arrives after the room resumed or closed.
    if (m_state != State::Reconnecting)
        return;
    // Eight delays allow eight resume calls. The first starts at once; after the eighth fails, the
    // attempt count is 8 and the room gives up. That adds up to 0+300+1200+2700+4800+3×7000 =
    // 30000 ms of waiting.
    if (m_resumeAttempt >= static_cast<int>(kResumeDelaysMs.size())) {
        finish(QStringLiteral("the room could not be reconnected"));
        return;
    }
    m_resumeTimer.start(kResumeDelaysMs[static_cast<std::size_t>(m_resumeAttempt)]);
}

void Room::onResumed()
{
    if (m_state != State::Reconnecting)
        return;
    // The server keeps the session; tell it what this side had, then renew the publisher's ICE.
    wire::SyncState sync;
    // The answer goes out only if one was kept from an earlier subscriber negotiation.
    if (!m_lastSubscriberAnswer.isEmpty()) {
        sync.mutable_answer()->set_type("answer");
        sync.mutable_answer()->set_sdp(m_lastSubscriberAnswer.toStdString());
    }
    sync.mutable_subscription()->set_subscribe(true);
    for (const auto& [sid, subscription] : m_subscriptions)
        sync.mutable_subscription()->add_track_sids(sid.toStdString());
    addPublishedTracks(sync);
    m_signal.sendSyncState(sync);
    // ICE is renewed only while something is actually published.
    if (m_publisher && ((m_microphone && m_microphone->track) || isScreenSharePublished())) {
        m_publisher->restartIce();
        negotiatePublisher();
    }
    setState(State::Connected);
    Q_EMIT reconnected();
}

void Room::finish(const QString& reason)
{
    // The state before closing decides between connectFailed and disconnected. A second finish
    // does nothing.
    const State before = m_state;
    if (before == State::Disconnected)
        return;
    // Stopping both timers keeps a late timeout or resume from touching the closed room.
    m_connectTimeout.stop();
    m_resumeTimer.stop();
    m_signal.close();
    teardownMedia();
    // The events returned by clear are not announced.
    m_roster.clear();
    setState(State::Disconnected);
    qCInfo(lcVoice).noquote() << "[voice] room closed:" << reason;
    if (before == State::Connecting)
        Q_EMIT connectFailed(reason);
    else
        Q_EMIT disconnected(reason);
}

void Room::teardownMedia()
{
    // The caller's sinks and taps are detached from each track before the subscriptions are
    // dropped.
    for (auto& [sid, subscription] : m_subscriptions) {
        if (subscription->track) {
            subscription->track->setSink(nullptr);
            subscription->track->setTap(nullptr);
        }
        if (subscription->video)
            subscription->video->setSink(nullptr);
    }
    m_subscriptions.clear();
    m_unresolvedTracks.clear();
    m_unresolvedVideoTracks.clear();
    m_microphone.reset();
    m_screenShare.reset();
    m_publisher.reset();
    m_subscriber.reset();
    // Resetting the negotiation flags lets the next session's publisher negotiate from scratch.
    m_publisherNegotiating = false;
    m_publisherRenegotiate = false;
    m_lastSubscriberAnswer.clear();
}
} // namespace parlino::voice::livekit
