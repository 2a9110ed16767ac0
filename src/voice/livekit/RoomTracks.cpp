// Remote participants' tracks: subscriptions, their sinks and volumes, roster events.

#include "media/PlaybackGain.h"
#include "media/RemoteAudioTrack.h"
#include "media/RemoteVideoTrack.h"
#include "voice/livekit/Room.h"
#include "voice/livekit/RoomPrivate.h"

namespace parlino::voice::livekit {

namespace {

int sourceKey(TrackSource source)
{
    return static_cast<int>(source);
}

} // namespace

std::unique_ptr<Room::Subscription> Room::subscriptionFor(const std::string& trackId) const
{
    const QString trackSid = QString::fromStdString(trackId);
    const Participant* publisher = m_roster.publisherOf(trackSid);
    const TrackPublication* publication = publisher ? publisher->track(trackSid) : nullptr;
    if (!publisher || !publication)
        return nullptr;
    auto subscription = std::make_unique<Subscription>();
    subscription->identity = publisher->identity;
    subscription->publication = *publication;
    return subscription;
}

void Room::onRemoteAudioTrack(std::shared_ptr<media::RemoteAudioTrack> track)
{
    auto subscription = subscriptionFor(track->trackId());
    if (!subscription) {
        // Media can overtake the participant update that describes it.
        m_unresolvedTracks.push_back(std::move(track));
        return;
    }
    const QString trackSid = QString::fromStdString(track->trackId());
    subscription->track = std::move(track);
    applyPlayback(*subscription);
    const QString identity = subscription->identity;
    const TrackPublication published = subscription->publication;
    m_subscriptions[trackSid] = std::move(subscription);
    Q_EMIT trackSubscribed(identity, published);
}

void Room::onRemoteVideoTrack(std::shared_ptr<media::RemoteVideoTrack> track)
{
    auto subscription = subscriptionFor(track->trackId());
    if (!subscription) {
        m_unresolvedVideoTracks.push_back(std::move(track));
        return;
    }
    const QString trackSid = QString::fromStdString(track->trackId());
    subscription->video = std::move(track);
    subscription->video->setSink(m_videoSinks.value(subscription->identity)
                                     .value(sourceKey(subscription->publication.source), nullptr));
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
    auto pendingVideo = std::move(m_unresolvedVideoTracks);
    m_unresolvedVideoTracks.clear();
    for (auto& track : pendingVideo)
        onRemoteVideoTrack(std::move(track));
}

void Room::onRemoteTrackRemoved(const std::string& trackId)
{
    const QString trackSid = QString::fromStdString(trackId);
    std::erase_if(m_unresolvedTracks, [&](const auto& t) { return t->trackId() == trackId; });
    std::erase_if(m_unresolvedVideoTracks, [&](const auto& t) { return t->trackId() == trackId; });
    const auto it = m_subscriptions.find(trackSid);
    if (it == m_subscriptions.end())
        return;
    const auto subscription = std::move(it->second);
    m_subscriptions.erase(it);
    if (subscription->track) {
        subscription->track->setSink(nullptr);
        subscription->track->setTap(nullptr);
    }
    if (subscription->video)
        subscription->video->setSink(nullptr);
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
    if (!subscription.track)
        return;
    const int key = sourceKey(subscription.publication.source);
    subscription.track->setVolume(m_volumes.value(subscription.identity).value(key, 1.0));
    subscription.track->setSink(m_sinks.value(subscription.identity).value(key, nullptr));
    subscription.track->setTap(m_taps.value(subscription.identity).value(key, nullptr));
}

void Room::setAudioTap(const QString& identity, TrackSource source, media::AudioFrameSink* tap)
{
    m_taps[identity][sourceKey(source)] = tap;
    for (auto& [sid, subscription] : m_subscriptions) {
        if (subscription->track && subscription->identity == identity &&
            subscription->publication.source == source)
            subscription->track->setTap(tap);
    }
}

void Room::setAudioSink(const QString& identity, TrackSource source, media::AudioFrameSink* sink)
{
    m_sinks[identity][sourceKey(source)] = sink;
    for (auto& [sid, subscription] : m_subscriptions) {
        if (subscription->track && subscription->identity == identity &&
            subscription->publication.source == source)
            subscription->track->setSink(sink);
    }
}

void Room::setVolume(const QString& identity, TrackSource source, double volume)
{
    const double clamped = media::clampPlaybackVolume(volume);
    m_volumes[identity][sourceKey(source)] = clamped;
    for (auto& [sid, subscription] : m_subscriptions) {
        if (subscription->track && subscription->identity == identity &&
            subscription->publication.source == source)
            subscription->track->setVolume(clamped);
    }
}

void Room::setVideoSink(const QString& identity, TrackSource source, media::VideoFrameSink* sink)
{
    m_videoSinks[identity][sourceKey(source)] = sink;
    for (auto& [sid, subscription] : m_subscriptions) {
        if (subscription->video && subscription->identity == identity &&
            subscription->publication.source == source)
            subscription->video->setSink(sink);
    }
}

double Room::volume(const QString& identity, TrackSource source) const
{
    return m_volumes.value(identity).value(sourceKey(source), 1.0);
}
} // namespace parlino::voice::livekit
