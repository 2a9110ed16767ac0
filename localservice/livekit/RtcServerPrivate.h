/*
 * Holds RtcServer's private state and declares the work its two source files split between them.
 * Rooms are kept in a map keyed by room name, and each Room owns its participants. Code that gets
 * a session id finds the participant, and optionally its room, through find(). The methods then
 * take Participant and Room references. The ticker timer drives tick(), and timing holds the
 * values given to setTiming. q leads back to the public object, and signer and clock are borrowed
 * from whoever built the server.
 */
#pragma once

// The media server's internals, shared by its signalling (RtcServer.cpp) and media
// (RtcMedia.cpp) halves.

#include "livekit/RoomToken.h"
#include "livekit/RtcParticipant.h"
#include "livekit/RtcServer.h"
#include "media/MediaEngine.h"

#include <QLoggingCategory>
#include <QTimer>
#include <map>
#include <optional>

// This only declares lcRtc, so exactly one source file must define it with Q_LOGGING_CATEGORY
// before logging through it links.
Q_DECLARE_LOGGING_CATEGORY(lcRtc)

namespace ls {

namespace rtc {
// A fresh session or track id with the protocol's prefix ("PA_", "TR_", "RM_").
QString newSid(const char* prefix);
rtcwire::TrackSource sourceFromName(const QString& name);
} // namespace rtc

struct RtcServer::Private
{
    using Participant = rtc::Participant;
    using PublishedTrack = rtc::PublishedTrack;
    using ForwardedTrack = rtc::ForwardedTrack;
    // Participants are held through unique_ptr, so a Participant stays at one address when the
    // vector grows or shrinks. The Participant& and Participant* values passed between the methods
    // rely on this while other participants join or leave.
    struct Room
    {
        QString sid;
        qint64 createdAt = 0;
        std::vector<std::unique_ptr<Participant>> participants;
    };

    // signer and clock are stored as references, not copies, so both must outlive this object and
    // so outlive the RtcServer that owns it.
    Private(RtcServer& owner, const Signer& s, const Clock& c)
        : q(owner)
        , signer(s)
        , clock(c)
    {}

    // Signalling.
    void refuse(std::unique_ptr<QWebSocket> socket, rtcwire::LeaveRequest::Action action,
                rtcwire::DisconnectReason reason, const QString& why);
    void join(std::unique_ptr<QWebSocket> socket, const RoomGrant& grant);
    void resume(std::unique_ptr<QWebSocket> socket, const RoomGrant& grant, const QString& sid);
    void bindSocket(Participant& p);
    void onMessage(const QString& sid, const QByteArray& bytes);
    void onSocketClosed(const QString& sid, QWebSocket* socket);
    void send(Participant& p, const rtcwire::SignalResponse& response);
    void flushOutbox(Participant& p);

    // Media.
    bool createPeers(Participant& p);
    void onPublisherOffer(Participant& p, const std::string& sdp);
    void onSubscriberAnswer(Participant& p, const std::string& sdp);
    void onTrickle(Participant& p, const rtcwire::TrickleRequest& trickle);
    void negotiateSubscriber(Participant& p);
    void onAddTrack(Participant& p, const rtcwire::AddTrackRequest& request);
    void onRemoteTrack(Participant& p,
                       std::shared_ptr<parlino::voice::media::RemoteAudioTrack> track);
    void onRemoteVideoTrack(Participant& p,
                            std::shared_ptr<parlino::voice::media::RemoteVideoTrack> track);
    // The publication media `trackId` belongs to: the one announced under that id, else the
    // oldest of the type still waiting (some clients describe another id than their cid).
    PublishedTrack* matchMedia(Participant& p, const std::string& trackId, rtcwire::TrackType type);
    void forwardToOthers(Participant& publisher, PublishedTrack& track);
    void onRemoteTrackRemoved(Participant& p, const std::string& trackId);
    void forward(Participant& publisher, PublishedTrack& track, Participant& subscriber);
    void stopForwarding(Room& room, const QString& trackSid);
    void setMuted(Room& room, Participant& p, PublishedTrack& track, bool muted);

    // Rooms and participants.
    Room* roomOf(const QString& name);
    // When room is not null it also receives the room the participant was found in, so the caller
    // does not need a second lookup by name.
    Participant* find(const QString& sid, Room** room = nullptr);
    rtcwire::ParticipantInfo
    info(const Participant& p,
         rtcwire::ParticipantInfo::State state = rtcwire::ParticipantInfo::ACTIVE) const;
    void broadcastUpdate(Room& room, const Participant& p,
                         rtcwire::ParticipantInfo::State state = rtcwire::ParticipantInfo::ACTIVE,
                         const Participant* except = nullptr);
    // tellParticipant decides whether the participant is told the reason before its session is
    // dropped, and reason says why the session ended.
    void remove(const QString& sid, rtcwire::DisconnectReason reason, bool tellParticipant);
    void tick();
    void sendQuality(Participant& p);

    // This is a back-reference to the owning RtcServer, which lets private code reach the public
    // object, for example its signals.
    RtcServer& q;
    const Signer& signer;
    const Clock& clock;
    Timing timing;
    std::unique_ptr<parlino::voice::media::MediaEngine> engine;
    // The map is keyed by room name, so roomOf can look a room up by name and each name holds at
    // most one Room at a time.
    std::map<QString, Room> rooms;
    QTimer ticker;
};

} // namespace ls
