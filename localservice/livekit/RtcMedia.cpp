/*
 * Runs each participant's two peer connections: a publisher that receives the client's tracks and
 * a subscriber through which the server sends other participants' tracks. A published track exists
 * once a client's AddTrack request is accepted; incoming media is then matched to it, possibly
 * after waiting in an unmatched list, and forwarded to every participant in the room who may
 * subscribe. Audio goes through the track's AudioRelay, with one relay output per subscriber,
 * while video tracks are added as they are. Subscriber offers are serialized through the
 * negotiating and renegotiate flags.
 */
#include "core/Clock.h"
#include "livekit/RtcServerPrivate.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

// The media half of the server: peer connections, published tracks and their forwarding.

namespace ls {

using namespace ls::rtc;
namespace media = parlino::voice::media;

namespace {

// The compact JSON form that trickle messages carry in candidateinit; candidateFromJson reads it
// back.
std::string candidateJson(const media::IceCandidate& candidate)
{
    const QJsonObject json{
        {QStringLiteral("candidate"), QString::fromStdString(candidate.candidate)},
        {QStringLiteral("sdpMid"), QString::fromStdString(candidate.sdpMid)},
        {QStringLiteral("sdpMLineIndex"), candidate.sdpMLineIndex},
    };
    return QJsonDocument(json).toJson(QJsonDocument::Compact).toStdString();
}

// Text that is not a JSON object reads as an empty object, which leaves the candidate string
// empty, so it is refused and not added.
std::optional<media::IceCandidate> candidateFromJson(const std::string& text)
{
    const QJsonObject json = QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
    media::IceCandidate candidate;
    candidate.candidate = json.value(QStringLiteral("candidate")).toString().toStdString();
    candidate.sdpMid = json.value(QStringLiteral("sdpMid")).toString().toStdString();
    candidate.sdpMLineIndex = json.value(QStringLiteral("sdpMLineIndex")).toInt();
    if (candidate.candidate.empty())
        return std::nullopt;
    return candidate;
}

} // namespace

bool RtcServer::Private::createPeers(Participant& p)
{
    const QString sid = p.sid;
    // Callbacks run on this thread and never after their session is gone; the participant owns
    // its sessions, so it is alive whenever they run.
    Participant* self = &p;
    media::PeerSession::Callbacks publisher;
    publisher.iceCandidate = [this, self](const media::IceCandidate& c) {
        rtcwire::SignalResponse response;
        response.mutable_trickle()->set_candidateinit(candidateJson(c));
        response.mutable_trickle()->set_target(rtcwire::PUBLISHER);
        send(*self, response);
    };
    publisher.remoteAudioTrack = [this, self](std::shared_ptr<media::RemoteAudioTrack> track) {
        onRemoteTrack(*self, std::move(track));
    };
    publisher.remoteVideoTrack = [this, self](std::shared_ptr<media::RemoteVideoTrack> track) {
        onRemoteVideoTrack(*self, std::move(track));
    };
    publisher.remoteTrackRemoved = [this, self](const std::string& id) {
        onRemoteTrackRemoved(*self, id);
    };
    // Captures the sid by value, so the log line needs nothing from the participant.
    publisher.stateChanged = [sid](media::PeerState state) {
        if (state == media::PeerState::Failed)
            qCInfo(lcRtc).noquote() << "[rtc] publisher connection failed:" << sid;
    };

    media::PeerSession::Callbacks subscriber;
    subscriber.iceCandidate = [this, self](const media::IceCandidate& c) {
        rtcwire::SignalResponse response;
        response.mutable_trickle()->set_candidateinit(candidateJson(c));
        response.mutable_trickle()->set_target(rtcwire::SUBSCRIBER);
        send(*self, response);
    };
    // Only the subscriber starts negotiations, since the server is the one adding tracks to it.
    subscriber.negotiationNeeded = [this, self] { negotiateSubscriber(*self); };
    subscriber.stateChanged = [sid](media::PeerState state) {
        if (state == media::PeerState::Failed)
            qCInfo(lcRtc).noquote() << "[rtc] subscriber connection failed:" << sid;
    };

    std::string error;
    p.publisher = engine->createPeer({}, std::move(publisher), &error);
    // The subscriber is attempted only when the publisher succeeded; either failure leaves both
    // sessions empty and returns false.
    if (p.publisher)
        p.subscriber = engine->createPeer({}, std::move(subscriber), &error);
    if (!p.subscriber) {
        qCWarning(lcRtc).noquote()
            << "[rtc] peer connection failed:" << QString::fromStdString(error);
        p.publisher.reset();
        return false;
    }
    return true;
}

void RtcServer::Private::onPublisherOffer(Participant& p, const std::string& sdp)
{
    Participant* self = &p;
    media::SessionDescription offer{media::SessionDescription::Type::Offer, sdp};
    // Standard answerer order: apply the client's offer, then create and apply the local answer,
    // which is sent back. A failure at either step is only logged; the client gets no reply.
    p.publisher->setRemoteDescription(offer, [this, self](media::MediaResult<bool> applied) {
        if (!applied.ok()) {
            qCInfo(lcRtc).noquote()
                << "[rtc] publisher offer refused:" << QString::fromStdString(applied.error);
            return;
        }
        self->publisher->setLocalDescription(
            [this, self](media::MediaResult<media::SessionDescription> answer) {
                if (!answer.ok()) {
                    qCInfo(lcRtc).noquote()
                        << "[rtc] publisher answer failed:" << QString::fromStdString(answer.error);
                    return;
                }
                rtcwire::SignalResponse response;
                response.mutable_answer()->set_type("answer");
                response.mutable_answer()->set_sdp(answer.value.sdp);
                send(*self, response);
            });
    });
}

void RtcServer::Private::negotiateSubscriber(Participant& p)
{
    // One offer at a time: changes during a negotiation get their own round after the answer.
    if (p.subscriberNegotiating) {
        p.subscriberRenegotiate = true;
        return;
    }
    p.subscriberNegotiating = true;
    Participant* self = &p;
    p.subscriber->setLocalDescription(
        [this, self](media::MediaResult<media::SessionDescription> offer) {
            if (!offer.ok()) {
                // A failed offer clears the flag at once because no answer will follow to clear
                // it.
                self->subscriberNegotiating = false;
                qCInfo(lcRtc).noquote()
                    << "[rtc] subscriber offer failed:" << QString::fromStdString(offer.error);
                return;
            }
            rtcwire::SignalResponse response;
            response.mutable_offer()->set_type("offer");
            response.mutable_offer()->set_sdp(offer.value.sdp);
            send(*self, response);
        });
}

void RtcServer::Private::onSubscriberAnswer(Participant& p, const std::string& sdp)
{
    // An answer with no offer outstanding is dropped.
    if (!p.subscriberNegotiating)
        return;
    Participant* self = &p;
    media::SessionDescription answer{media::SessionDescription::Type::Answer, sdp};
    p.subscriber->setRemoteDescription(answer, [this, self](media::MediaResult<bool> applied) {
        // Cleared even when the answer is refused, so a failed round does not block later
        // negotiations.
        self->subscriberNegotiating = false;
        if (!applied.ok())
            qCInfo(lcRtc).noquote()
                << "[rtc] subscriber answer refused:" << QString::fromStdString(applied.error);
        if (self->subscriberRenegotiate) {
            self->subscriberRenegotiate = false;
            negotiateSubscriber(*self);
        }
    });
}

void RtcServer::Private::onTrickle(Participant& p, const rtcwire::TrickleRequest& trickle)
{
    const auto candidate = candidateFromJson(trickle.candidateinit());
    // Any target other than PUBLISHER goes to the subscriber session; a candidate that cannot be
    // read or a session that does not exist is dropped.
    auto* session = trickle.target() == rtcwire::PUBLISHER ? p.publisher.get() : p.subscriber.get();
    if (candidate && session)
        session->addIceCandidate(*candidate);
}

void RtcServer::Private::onAddTrack(Participant& p, const rtcwire::AddTrackRequest& request)
{
    const QString cid = QString::fromStdString(request.cid());
    const auto source = request.source();
    // Compares protocol sources after mapping each granted name: with canPublishSources
    // ["microphone"], a SCREEN_SHARE video request passes the type check but fails here and is
    // refused.
    const bool sourceAllowed =
        std::any_of(p.grant.canPublishSources.cbegin(), p.grant.canPublishSources.cend(),
                    [source](const QString& name) { return sourceFromName(name) == source; });
    // Audio from any allowed source; video only as a screen share.
    const bool typeAllowed = request.type() == rtcwire::AUDIO ||
                             (request.type() == rtcwire::VIDEO && source == rtcwire::SCREEN_SHARE);
    if (cid.isEmpty() || !p.grant.canPublish || !sourceAllowed || !typeAllowed) {
        qCInfo(lcRtc).noquote() << "[rtc] track refused for" << p.sid << "source" << int(source)
                                << "type" << int(request.type());
        rtcwire::SignalResponse response;
        response.mutable_request_response()->set_reason(rtcwire::RequestResponse::NOT_ALLOWED);
        response.mutable_request_response()->set_message("publishing this track is not allowed");
        send(p, response);
        return;
    }
    // A repeated request with a known cid is ignored without any reply.
    for (const auto& [sid, track] : p.published) {
        if (track->cid == cid)
            return; // a repeated request for a track already published
    }

    auto track = std::make_unique<PublishedTrack>();
    track->cid = cid;
    const QString trackSid = newSid("TR_");
    auto& info = track->info;
    info.set_sid(trackSid.toStdString());
    info.set_type(request.type());
    info.set_name(request.name());
    info.set_muted(request.muted());
    info.set_source(source);
    info.set_stream(request.stream());
    if (request.type() == rtcwire::VIDEO) {
        info.set_width(request.width());
        info.set_height(request.height());
        info.set_mime_type("video/VP8");
    } else {
        info.set_disable_dtx(request.disable_dtx());
        info.set_stereo(request.stereo());
        info.set_disable_red(request.disable_red());
        info.set_mime_type("audio/opus");
    }

    rtcwire::SignalResponse response;
    response.mutable_track_published()->set_cid(request.cid());
    *response.mutable_track_published()->mutable_track() = info;
    p.published.emplace(trackSid, std::move(track));
    // The version rises with each change to the published set or to a track's state.
    ++p.version;
    send(p, response);

    Room* room = nullptr;
    find(p.sid, &room);
    if (room)
        broadcastUpdate(*room, p, rtcwire::ParticipantInfo::ACTIVE, &p);
    // Media may have come first.
    auto pending = std::move(p.unmatched);
    p.unmatched.clear();
    for (auto& remote : pending)
        onRemoteTrack(p, std::move(remote));
    auto pendingVideo = std::move(p.unmatchedVideo);
    p.unmatchedVideo.clear();
    for (auto& remote : pendingVideo)
        onRemoteVideoTrack(p, std::move(remote));
}

// Prefers an unreceived track of the same type whose cid equals the media's track id; otherwise
// takes the first unreceived track of that type in p.published order; returns null when none is
// waiting.
PublishedTrack* RtcServer::Private::matchMedia(Participant& p, const std::string& trackId,
                                               rtcwire::TrackType type)
{
    const QString id = QString::fromStdString(trackId);
    for (auto& [sid, track] : p.published) {
        if (!track->received() && track->info.type() == type && track->cid == id)
            return track.get();
    }
    for (auto& [sid, track] : p.published) {
        if (!track->received() && track->info.type() == type)
            return track.get();
    }
    return nullptr;
}

void RtcServer::Private::forwardToOthers(Participant& publisher, PublishedTrack& track)
{
    Room* room = nullptr;
    find(publisher.sid, &room);
    if (!room)
        return;
    for (auto& other : room->participants) {
        // The publisher never receives its own track, and participants whose grant forbids
        // subscribing are skipped.
        if (other.get() != &publisher && other->grant.canSubscribe)
            forward(publisher, track, *other);
    }
}

void RtcServer::Private::onRemoteTrack(Participant& p,
                                       std::shared_ptr<media::RemoteAudioTrack> remote)
{
    PublishedTrack* match = matchMedia(p, remote->trackId(), rtcwire::AUDIO);
    if (!match) {
        p.unmatched.push_back(std::move(remote));
        return;
    }
    match->remote = std::move(remote);
    // The relay becomes the remote track's sink, so decoded audio reaches it before any subscriber
    // output is added below.
    match->remote->setSink(match->relay.get());
    forwardToOthers(p, *match);
}

void RtcServer::Private::onRemoteVideoTrack(Participant& p,
                                            std::shared_ptr<media::RemoteVideoTrack> remote)
{
    PublishedTrack* match = matchMedia(p, remote->trackId(), rtcwire::VIDEO);
    if (!match) {
        p.unmatchedVideo.push_back(std::move(remote));
        return;
    }
    match->video = std::move(remote);
    forwardToOthers(p, *match);
}

void RtcServer::Private::forward(Participant& publisher, PublishedTrack& track,
                                 Participant& subscriber)
{
    const QString trackSid = QString::fromStdString(track.info.sid());
    // Each subscriber gets a track at most once, so repeated forwarding of the same track is
    // harmless.
    if (subscriber.forwarded.count(trackSid))
        return;
    ForwardedTrack forwarded;
    std::string error;
    // The stream id names publisher and track, which is how receivers map media to both.
    const std::string streamId = (publisher.sid + u'|' + trackSid).toStdString();
    if (track.video) {
        forwarded.video = subscriber.subscriber->addVideoTrack(trackSid.toStdString(), streamId,
                                                               *track.video, &error);
    } else {
        // Each subscriber gets its own relay output as the source of its outgoing audio track.
        forwarded.output = track.relay->addOutput();
        forwarded.track = subscriber.subscriber->addAudioTrack(trackSid.toStdString(), streamId,
                                                               forwarded.output.get(), &error);
    }
    // On failure nothing is recorded, so a later forward of the same track tries again.
    if (!forwarded.track && !forwarded.video) {
        qCWarning(lcRtc).noquote() << "[rtc] forwarding failed:" << QString::fromStdString(error);
        return;
    }
    subscriber.forwarded.emplace(trackSid, std::move(forwarded));
}

void RtcServer::Private::stopForwarding(Room& room, const QString& trackSid)
{
    // Drops every participant's forwarded entry for the track; participants that never received it
    // are unaffected.
    for (auto& other : room.participants)
        other->forwarded.erase(trackSid);
}

void RtcServer::Private::onRemoteTrackRemoved(Participant& p, const std::string& trackId)
{
    // Media that never matched a track is simply dropped from the waiting lists.
    std::erase_if(p.unmatched, [&](const auto& t) { return t->trackId() == trackId; });
    std::erase_if(p.unmatchedVideo, [&](const auto& t) { return t->trackId() == trackId; });
    Room* room = nullptr;
    find(p.sid, &room);
    for (auto it = p.published.begin(); it != p.published.end(); ++it) {
        auto& track = it->second;
        if (!track->received() || track->receivedId() != trackId)
            continue;
        const QString trackSid = it->first;
        if (room)
            stopForwarding(*room, trackSid);
        p.published.erase(it);
        ++p.version;
        rtcwire::SignalResponse response;
        response.mutable_track_unpublished()->set_track_sid(trackSid.toStdString());
        send(p, response);
        if (room)
            broadcastUpdate(*room, p, rtcwire::ParticipantInfo::ACTIVE, &p);
        // Returns straight after erasing, since the iterator is no longer valid and at most one
        // track holds this media id.
        return;
    }
}

void RtcServer::Private::setMuted(Room& room, Participant& p, PublishedTrack& track, bool muted)
{
    // An unchanged state changes nothing, so neither the version nor the room hears of it.
    if (track.info.muted() == muted)
        return;
    track.info.set_muted(muted);
    ++p.version;
    broadcastUpdate(room, p);
}

} // namespace ls
