#pragma once

#include "livekit/AudioRelay.h"
#include "livekit/RoomToken.h"
#include "media/LocalAudioTrack.h"
#include "media/LocalVideoTrack.h"
#include "media/PeerSession.h"
#include "media/RemoteAudioTrack.h"
#include "media/RemoteVideoTrack.h"
#include "rtc_signal.pb.h"

#include <QDeadlineTimer>
#include <QString>
#include <QWebSocket>
#include <deque>
#include <map>
#include <memory>
#include <string>

namespace ls::rtc {

// A track a participant publishes. Its audio reaches the others through the relay; its video is
// sent on from the received track itself.
struct PublishedTrack
{
    PublishedTrack() = default;
    PublishedTrack(const PublishedTrack&) = delete;
    PublishedTrack& operator=(const PublishedTrack&) = delete;
    ~PublishedTrack()
    {
        if (remote)
            remote->setSink(nullptr);
    }

    QString cid;
    rtcwire::TrackInfo info;
    std::unique_ptr<AudioRelay> relay = std::make_unique<AudioRelay>();
    // Set once the media arrived on the publisher connection, by the track's type.
    std::shared_ptr<parlino::voice::media::RemoteAudioTrack> remote;
    std::shared_ptr<parlino::voice::media::RemoteVideoTrack> video;

    bool received() const { return remote || video; }
    std::string receivedId() const
    {
        if (remote)
            return remote->trackId();
        return video ? video->trackId() : std::string();
    }
};

// Another participant's track sent to this one.
struct ForwardedTrack
{
    std::unique_ptr<AudioRelay::Output> output;
    // Declared last so it goes first: destroying it detaches it from the output.
    std::unique_ptr<parlino::voice::media::LocalAudioTrack> track;
    std::unique_ptr<parlino::voice::media::LocalVideoTrack> video;
};

struct Participant
{
    QString sid;
    RoomGrant grant;
    qint64 joinedAt = 0;
    quint32 version = 0;

    // Null while the signal connection is down and the session waits for a resume.
    std::unique_ptr<QWebSocket> socket;
    // Messages for a dropped connection, sent in order on resume.
    std::deque<std::string> outbox;
    QDeadlineTimer departure{QDeadlineTimer::Forever};
    QDeadlineTimer silence{QDeadlineTimer::Forever};

    std::unique_ptr<parlino::voice::media::PeerSession> publisher;
    std::unique_ptr<parlino::voice::media::PeerSession> subscriber;
    bool subscriberNegotiating = false;
    bool subscriberRenegotiate = false;
    // Declared after the sessions: tracks go before the connections they belong to.
    std::map<QString, std::unique_ptr<PublishedTrack>> published; // by track sid
    std::map<QString, ForwardedTrack> forwarded;                  // by track sid
    // Remote tracks that arrived before their add_track answer could be matched.
    std::vector<std::shared_ptr<parlino::voice::media::RemoteAudioTrack>> unmatched;
    std::vector<std::shared_ptr<parlino::voice::media::RemoteVideoTrack>> unmatchedVideo;

    bool speaking = false;
    rtcwire::ConnectionQuality quality = rtcwire::EXCELLENT;
    float level = 0.0F;

    ~Participant()
    {
        forwarded.clear();
        published.clear();
        unmatched.clear();
        unmatchedVideo.clear();
        publisher.reset();
        subscriber.reset();
    }
};

} // namespace ls::rtc
