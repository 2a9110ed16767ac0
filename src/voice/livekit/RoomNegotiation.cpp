// Offer/answer and ICE for the publisher and subscriber peer connections.

#include "media/MediaEngine.h"
#include "media/PeerSession.h"
#include "media/RemoteAudioTrack.h"
#include "media/RemoteVideoTrack.h"
#include "voice/VoiceLog.h"
#include "voice/livekit/Room.h"
#include "voice/livekit/SdpMunging.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace parlino::voice::livekit {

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
    subscriber.remoteVideoTrack = [this](std::shared_ptr<media::RemoteVideoTrack> track) {
        onRemoteVideoTrack(std::move(track));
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
} // namespace parlino::voice::livekit
