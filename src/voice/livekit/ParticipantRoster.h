#pragma once

#include "livekit/signal.pb.h"
#include "voice/livekit/RoomTypes.h"

#include <QHash>
#include <QStringList>
#include <optional>
#include <vector>

namespace parlino::voice::livekit {

// Who is in the room and what they publish, kept from the join response and the participant,
// speaker and quality updates. Applying an update returns what changed, in order, for the room
// to announce.
class ParticipantRoster
{
public:
    struct Event
    {
        enum class Kind {
            Connected,
            Disconnected,
            TrackPublished,
            TrackUnpublished,
            TrackMuted,
            TrackUnmuted,
        };
        Kind kind;
        QString identity;
        TrackPublication track;
    };
    struct QualityChange
    {
        QString identity;
        ConnectionQuality quality;
    };

    void setLocal(const wire::ParticipantInfo& info);
    std::vector<Event> apply(const wire::ParticipantUpdate& update);
    std::vector<Event> add(const google::protobuf::RepeatedPtrField<wire::ParticipantInfo>& infos);
    // The identities speaking now, loudest first; the local participant included.
    QStringList applySpeakers(const wire::SpeakersChanged& changed);
    std::vector<QualityChange> applyQuality(const wire::ConnectionQualityUpdate& update);
    // Every remote participant as disconnected, and the roster emptied.
    std::vector<Event> clear();

    const Participant& local() const { return m_local; }
    Participant* bySid(const QString& sid);
    const Participant* byIdentity(const QString& identity) const;
    QList<Participant> remotes() const;
    // The remote participant publishing `trackSid`.
    const Participant* publisherOf(const QString& trackSid) const;

private:
    void applyOne(const wire::ParticipantInfo& info, std::vector<Event>& events);
    Participant* find(const QString& sid);

    Participant m_local;
    // In the order they joined.
    std::vector<Participant> m_remotes;
};

} // namespace parlino::voice::livekit
