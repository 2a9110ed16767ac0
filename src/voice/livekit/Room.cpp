#include "voice/livekit/Room.h"

#include "BuildConfig.h"
#include "voice/VoiceLog.h"
#include "voice/livekit/SdpMunging.h"
#include "voice/media/LocalAudioTrack.h"
#include "voice/media/MediaEngine.h"
#include "voice/media/PeerSession.h"
#include "voice/media/PlaybackGain.h"
#include "voice/media/RemoteAudioTrack.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>
#include <QUuid>
#include <array>

namespace parlino::voice::livekit {

namespace {

constexpr int kConnectTimeoutMs = 15000;
// Waits before each resume attempt; after the last the room gives up.
constexpr std::array kResumeDelaysMs{0, 300, 1200, 2700, 4800, 7000, 7000, 7000};

int sourceKey(TrackSource source)
{
    return static_cast<int>(source);
}

} // namespace

struct Room::Subscription
{
    QString identity;
    TrackPublication publication;
    std::shared_ptr<media::RemoteAudioTrack> track;
};

struct Room::Microphone
{
    media::AudioFrameSource* source = nullptr;
    bool enabled = true;
    QString cid;
    QString sid;
    std::unique_ptr<media::LocalAudioTrack> track;

    TrackPublication publication() const
    {
        return {sid, QString::fromLatin1(kMicrophoneTrackName), TrackSource::Microphone, true,
                !enabled};
    }
};

Room::Room(QObject* parent)
    : Room(Options{.allowLoopbackMedia = build::kDevelopment}, parent)
{}

Room::Room(Options options, QObject* parent)
    : QObject(parent)
    , m_options(options)
{
    m_connectTimeout.setSingleShot(true);
    m_connectTimeout.setInterval(kConnectTimeoutMs);
    connect(&m_connectTimeout, &QTimer::timeout, this,
            [this] { finish(QStringLiteral("the room did not connect in time")); });
    m_resumeTimer.setSingleShot(true);
    connect(&m_resumeTimer, &QTimer::timeout, this, [this] {
        ++m_resumeAttempt;
        if (!m_signal.resume(m_resumeReason))
            finish(QStringLiteral("the session cannot be resumed"));
    });

    connect(&m_signal, &SignalClient::joined, this, &Room::onJoined);
    connect(&m_signal, &SignalClient::joinFailed, this, &Room::finish);
    connect(&m_signal, &SignalClient::connectionLost, this,
            [this](const QString& reason) { startResume(reason, wire::RR_SIGNAL_DISCONNECTED); });
    connect(&m_signal, &SignalClient::resumed, this, &Room::onResumed);
    connect(&m_signal, &SignalClient::resumeFailed, this, [this] { attemptResume(); });
    connect(&m_signal, &SignalClient::offerReceived, this, &Room::onSubscriberOffer);
    connect(&m_signal, &SignalClient::answerReceived, this, &Room::onPublisherAnswer);
    connect(&m_signal, &SignalClient::trickleReceived, this, &Room::onTrickle);
    connect(&m_signal, &SignalClient::participantsUpdated, this,
            [this](const wire::ParticipantUpdate& update) {
                announce(m_roster.apply(update));
                resolvePendingTracks();
            });
    connect(&m_signal, &SignalClient::trackPublished, this, &Room::onTrackPublished);
    connect(&m_signal, &SignalClient::trackUnpublished, this, [this](const QString& sid) {
        if (m_microphone && m_microphone->sid == sid)
            unpublishMicrophone();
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

Room::~Room()
{
    m_signal.close();
    // Every libwebrtc object goes before the engine that runs its threads.
    teardownMedia();
    m_engine.reset();
}

bool Room::connectToRoom(const QString& url, const QString& token)
{
    if (m_state != State::Disconnected)
        return false;
    if (!m_engine) {
        media::Dispatcher dispatcher = [this](std::function<void()> fn) {
            QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
        };
        m_engine = std::make_unique<media::MediaEngine>(
            std::move(dispatcher),
            media::MediaEngine::Options{.allowLoopback = m_options.allowLoopbackMedia});
    }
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

void Room::onJoined(const wire::JoinResponse& join)
{
    m_roster.setLocal(join.participant());
    const auto events = m_roster.add(join.other_participants());
    createPeers(join.ice_servers(), join.client_configuration().force_relay() == wire::ENABLED);
    m_subscriberPrimary = join.subscriber_primary();
    if (!m_publisher || !m_subscriber) {
        finish(QStringLiteral("the peer connections could not be created"));
        return;
    }
    announce(events);
    if (!m_subscriberPrimary) {
        m_connectTimeout.stop();
        setState(State::Connected);
        Q_EMIT connected();
    }
}

void Room::createPeers(const google::protobuf::RepeatedPtrField<wire::ICEServer>& iceServers,
                       bool relayOnly)
{
    media::PeerConfig config;
    config.relayOnly = relayOnly;
    for (const auto& server : iceServers) {
        media::IceServer ice;
        ice.urls.assign(server.urls().begin(), server.urls().end());
        ice.username = server.username();
        ice.credential = server.credential();
        config.iceServers.push_back(std::move(ice));
    }

    media::PeerSession::Callbacks subscriber;
    subscriber.iceCandidate = [this](const media::IceCandidate& c) {
        sendCandidate(c, wire::SUBSCRIBER);
    };
    subscriber.stateChanged = [this](media::PeerState state) {
        if (state == media::PeerState::Connected && m_state == State::Connecting &&
            m_subscriberPrimary) {
            m_connectTimeout.stop();
            setState(State::Connected);
            Q_EMIT connected();
        } else if (state == media::PeerState::Failed) {
            onPeerFailed(QStringLiteral("subscriber"));
        }
    };
    subscriber.remoteAudioTrack = [this](std::shared_ptr<media::RemoteAudioTrack> track) {
        onRemoteAudioTrack(std::move(track));
    };
    subscriber.remoteTrackRemoved = [this](const std::string& id) { onRemoteTrackRemoved(id); };

    media::PeerSession::Callbacks publisher;
    publisher.iceCandidate = [this](const media::IceCandidate& c) {
        sendCandidate(c, wire::PUBLISHER);
    };
    publisher.stateChanged = [this](media::PeerState state) {
        if (state == media::PeerState::Failed)
            onPeerFailed(QStringLiteral("publisher"));
    };
    publisher.negotiationNeeded = [this] { negotiatePublisher(); };

    std::string error;
    m_subscriber = m_engine->createPeer(config, std::move(subscriber), &error);
    if (m_subscriber)
        m_publisher = m_engine->createPeer(config, std::move(publisher), &error);
    if (!m_publisher)
        qCWarning(lcVoice).noquote()
            << "[voice] peer connection failed:" << QString::fromStdString(error);
}

void Room::onSubscriberOffer(const QString& sdp)
{
    if (!m_subscriber)
        return;
    media::SessionDescription offer{media::SessionDescription::Type::Offer, sdp.toStdString()};
    m_subscriber->setRemoteDescription(offer, [this](media::MediaResult<bool> applied) {
        if (!applied.ok()) {
            qCWarning(lcVoice).noquote()
                << "[voice] subscriber offer refused:" << QString::fromStdString(applied.error);
            return;
        }
        m_subscriber->setLocalDescription([this](media::MediaResult<media::SessionDescription> a) {
            if (!a.ok()) {
                qCWarning(lcVoice).noquote()
                    << "[voice] subscriber answer failed:" << QString::fromStdString(a.error);
                return;
            }
            m_lastSubscriberAnswer = QString::fromStdString(a.value.sdp);
            m_signal.sendAnswer(m_lastSubscriberAnswer);
        });
    });
}

void Room::negotiatePublisher()
{
    if (!m_publisher)
        return;
    // One offer at a time: a change during negotiation gets its own round after the answer.
    if (m_publisherNegotiating) {
        m_publisherRenegotiate = true;
        return;
    }
    m_publisherNegotiating = true;
    m_publisher->setLocalDescription([this](media::MediaResult<media::SessionDescription> offer) {
        if (!offer.ok()) {
            m_publisherNegotiating = false;
            qCWarning(lcVoice).noquote()
                << "[voice] publisher offer failed:" << QString::fromStdString(offer.error);
            return;
        }
        m_signal.sendOffer(QString::fromStdString(offer.value.sdp));
    });
}

void Room::onPublisherAnswer(const QString& sdp)
{
    if (!m_publisher)
        return;
    // The microphone always asks for DTX: the answer's parameters configure our encoder.
    media::SessionDescription answer{media::SessionDescription::Type::Answer,
                                     enableOpusDtx(sdp).toStdString()};
    m_publisher->setRemoteDescription(answer, [this](media::MediaResult<bool> applied) {
        m_publisherNegotiating = false;
        if (!applied.ok()) {
            qCWarning(lcVoice).noquote()
                << "[voice] publisher answer refused:" << QString::fromStdString(applied.error);
        }
        if (m_publisherRenegotiate) {
            m_publisherRenegotiate = false;
            negotiatePublisher();
        }
    });
}

void Room::onTrickle(const QString& candidateInit, wire::SignalTarget target)
{
    const auto json = QJsonDocument::fromJson(candidateInit.toUtf8()).object();
    media::IceCandidate candidate;
    candidate.candidate = json.value(QStringLiteral("candidate")).toString().toStdString();
    candidate.sdpMid = json.value(QStringLiteral("sdpMid")).toString().toStdString();
    candidate.sdpMLineIndex = json.value(QStringLiteral("sdpMLineIndex")).toInt();
    if (candidate.candidate.empty())
        return;
    auto* session = target == wire::PUBLISHER ? m_publisher.get() : m_subscriber.get();
    if (session)
        session->addIceCandidate(candidate);
}

void Room::sendCandidate(const media::IceCandidate& candidate, wire::SignalTarget target)
{
    QJsonObject json{
        {QStringLiteral("candidate"), QString::fromStdString(candidate.candidate)},
        {QStringLiteral("sdpMid"), QString::fromStdString(candidate.sdpMid)},
        {QStringLiteral("sdpMLineIndex"), candidate.sdpMLineIndex},
    };
    m_signal.sendTrickle(QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact)),
                         target);
}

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

void Room::onRemoteAudioTrack(std::shared_ptr<media::RemoteAudioTrack> track)
{
    const QString trackSid = QString::fromStdString(track->trackId());
    const Participant* publisher = m_roster.publisherOf(trackSid);
    const TrackPublication* publication = publisher ? publisher->track(trackSid) : nullptr;
    if (!publisher || !publication) {
        // Media can overtake the participant update that describes it.
        m_unresolvedTracks.push_back(std::move(track));
        return;
    }
    auto subscription = std::make_unique<Subscription>();
    subscription->identity = publisher->identity;
    subscription->publication = *publication;
    subscription->track = std::move(track);
    applyPlayback(*subscription);
    const QString identity = subscription->identity;
    const TrackPublication published = subscription->publication;
    m_subscriptions[trackSid] = std::move(subscription);
    Q_EMIT trackSubscribed(identity, published);
}

void Room::resolvePendingTracks()
{
    auto pending = std::move(m_unresolvedTracks);
    m_unresolvedTracks.clear();
    for (auto& track : pending)
        onRemoteAudioTrack(std::move(track));
}

void Room::onRemoteTrackRemoved(const std::string& trackId)
{
    const QString trackSid = QString::fromStdString(trackId);
    std::erase_if(m_unresolvedTracks, [&](const auto& t) { return t->trackId() == trackId; });
    const auto it = m_subscriptions.find(trackSid);
    if (it == m_subscriptions.end())
        return;
    const auto subscription = std::move(it->second);
    m_subscriptions.erase(it);
    subscription->track->setSink(nullptr);
    Q_EMIT trackUnsubscribed(subscription->identity, subscription->publication);
}

void Room::announce(const std::vector<ParticipantRoster::Event>& events)
{
    using Kind = ParticipantRoster::Event::Kind;
    for (const auto& event : events) {
        switch (event.kind) {
        case Kind::Connected:
            Q_EMIT participantConnected(event.identity);
            break;
        case Kind::Disconnected:
            Q_EMIT participantDisconnected(event.identity);
            break;
        case Kind::TrackPublished:
            Q_EMIT trackPublished(event.identity, event.track);
            break;
        case Kind::TrackUnpublished:
            onRemoteTrackRemoved(event.track.sid.toStdString());
            Q_EMIT trackUnpublished(event.identity, event.track);
            break;
        case Kind::TrackMuted:
        case Kind::TrackUnmuted:
            if (auto it = m_subscriptions.find(event.track.sid); it != m_subscriptions.end())
                it->second->publication.muted = event.track.muted;
            if (event.kind == Kind::TrackMuted)
                Q_EMIT trackMuted(event.identity, event.track);
            else
                Q_EMIT trackUnmuted(event.identity, event.track);
            break;
        }
    }
}

void Room::applyPlayback(Subscription& subscription)
{
    const int key = sourceKey(subscription.publication.source);
    subscription.track->setVolume(m_volumes.value(subscription.identity).value(key, 1.0));
    subscription.track->setSink(m_sinks.value(subscription.identity).value(key, nullptr));
}

void Room::setAudioSink(const QString& identity, TrackSource source, media::AudioFrameSink* sink)
{
    m_sinks[identity][sourceKey(source)] = sink;
    for (auto& [sid, subscription] : m_subscriptions) {
        if (subscription->identity == identity && subscription->publication.source == source)
            subscription->track->setSink(sink);
    }
}

void Room::setVolume(const QString& identity, TrackSource source, double volume)
{
    const double clamped = media::clampPlaybackVolume(volume);
    m_volumes[identity][sourceKey(source)] = clamped;
    for (auto& [sid, subscription] : m_subscriptions) {
        if (subscription->identity == identity && subscription->publication.source == source)
            subscription->track->setVolume(clamped);
    }
}

double Room::volume(const QString& identity, TrackSource source) const
{
    return m_volumes.value(identity).value(sourceKey(source), 1.0);
}

void Room::onPeerFailed(const QString& which)
{
    if (m_state != State::Connected)
        return;
    qCWarning(lcVoice).noquote() << "[voice]" << which << "connection failed; resuming";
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
    if (m_state != State::Reconnecting)
        return;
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
    if (!m_lastSubscriberAnswer.isEmpty()) {
        sync.mutable_answer()->set_type("answer");
        sync.mutable_answer()->set_sdp(m_lastSubscriberAnswer.toStdString());
    }
    sync.mutable_subscription()->set_subscribe(true);
    for (const auto& [sid, subscription] : m_subscriptions)
        sync.mutable_subscription()->add_track_sids(sid.toStdString());
    if (m_microphone && !m_microphone->sid.isEmpty()) {
        auto* published = sync.add_publish_tracks();
        published->set_cid(m_microphone->cid.toStdString());
        published->mutable_track()->set_sid(m_microphone->sid.toStdString());
        published->mutable_track()->set_name(kMicrophoneTrackName);
        published->mutable_track()->set_type(wire::AUDIO);
        published->mutable_track()->set_source(wire::MICROPHONE);
        published->mutable_track()->set_muted(!m_microphone->enabled);
    }
    m_signal.sendSyncState(sync);
    if (m_publisher && m_microphone && m_microphone->track) {
        m_publisher->restartIce();
        negotiatePublisher();
    }
    setState(State::Connected);
    Q_EMIT reconnected();
}

void Room::finish(const QString& reason)
{
    const State before = m_state;
    if (before == State::Disconnected)
        return;
    m_connectTimeout.stop();
    m_resumeTimer.stop();
    m_signal.close();
    teardownMedia();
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
    for (auto& [sid, subscription] : m_subscriptions)
        subscription->track->setSink(nullptr);
    m_subscriptions.clear();
    m_unresolvedTracks.clear();
    m_microphone.reset();
    m_publisher.reset();
    m_subscriber.reset();
    m_publisherNegotiating = false;
    m_publisherRenegotiate = false;
    m_lastSubscriberAnswer.clear();
}

} // namespace parlino::voice::livekit
