/*
 * Keeps the local participant and the remote participants in join order, and turns each
 * participant info, from the join response or from a participant update, into events through
 * applyOne. The events come out in the order the room should announce them: a participant's track
 * unpublishes before its Disconnected, and its Connected before its TrackPublished. Speaker and
 * quality updates only touch known participants, found by sid. Their speaking, level and quality
 * fields are carried over whenever a participant's info is replaced, so a new info never resets
 * them.
 */
#include "voice/livekit/ParticipantRoster.h"

#include <algorithm>

namespace parlino::voice::livekit {

using Kind = ParticipantRoster::Event::Kind;

void ParticipantRoster::setLocal(const wire::ParticipantInfo& info)
{
    // Speaking and quality come from speaker and quality updates, not from the info, so they are
    // saved and put back over what participantFromWire produced.
    const bool speaking = m_local.speaking;
    const auto quality = m_local.quality;
    m_local = participantFromWire(info);
    m_local.speaking = speaking;
    m_local.quality = quality;
}

std::vector<ParticipantRoster::Event>
ParticipantRoster::apply(const wire::ParticipantUpdate& update)
{
    std::vector<Event> events;
    for (const auto& info : update.participants())
        applyOne(info, events);
    return events;
}

std::vector<ParticipantRoster::Event>
ParticipantRoster::add(const google::protobuf::RepeatedPtrField<wire::ParticipantInfo>& infos)
{
    std::vector<Event> events;
    for (const auto& info : infos)
        applyOne(info, events);
    return events;
}

void ParticipantRoster::applyOne(const wire::ParticipantInfo& info, std::vector<Event>& events)
{
    const QString sid = QString::fromStdString(info.sid());
    // An info without a sid cannot be matched to anyone and is dropped without events.
    if (sid.isEmpty())
        return;
    // The local participant never enters m_remotes and never produces events. Version 0 counts as
    // unversioned and always applies; otherwise only an equal or newer version does. For example,
    // with the local participant at version 5, an info at 4 is ignored, and one at 0, 5 or 6
    // replaces it.
    if (sid == m_local.sid) {
        if (info.version() == 0 || info.version() >= m_local.version)
            setLocal(info);
        return;
    }

    Participant* existing = find(sid);
    // A disconnect for an unknown sid is ignored. For a known one, each of its tracks is
    // unpublished before it is disconnected and removed.
    if (info.state() == wire::ParticipantInfo::DISCONNECTED) {
        if (!existing)
            return;
        for (const auto& track : existing->tracks)
            events.push_back({Kind::TrackUnpublished, existing->identity, track});
        events.push_back({Kind::Disconnected, existing->identity, {}});
        std::erase_if(m_remotes, [&](const Participant& p) { return p.sid == sid; });
        return;
    }

    Participant incoming = participantFromWire(info);
    if (!existing) {
        // The same identity under a new session: the old one has gone.
        const QString identity = incoming.identity;
        // The synthetic info carries only the sid and DISCONNECTED, so the old session goes
        // through the branch above. The loop breaks right away because that call erases from
        // m_remotes, which invalidates this loop's iterators.
        for (const auto& other : m_remotes) {
            if (other.identity == identity) {
                wire::ParticipantInfo gone;
                gone.set_sid(other.sid.toStdString());
                gone.set_state(wire::ParticipantInfo::DISCONNECTED);
                applyOne(gone, events);
                break;
            }
        }
        events.push_back({Kind::Connected, incoming.identity, {}});
        for (const auto& track : incoming.tracks)
            events.push_back({Kind::TrackPublished, incoming.identity, track});
        m_remotes.push_back(std::move(incoming));
        return;
    }

    // Updates can arrive out of order; an older version changes nothing.
    if (info.version() != 0 && info.version() < existing->version)
        return;
    // Tracks are matched by track sid; any kept only in the old info are unpublished.
    for (const auto& track : existing->tracks) {
        if (!incoming.track(track.sid))
            events.push_back({Kind::TrackUnpublished, existing->identity, track});
    }
    // A kept track yields an event only when its muted flag flips. Other changes to it still take
    // effect through the assignment below.
    for (const auto& track : incoming.tracks) {
        const TrackPublication* before = existing->track(track.sid);
        if (!before)
            events.push_back({Kind::TrackPublished, incoming.identity, track});
        else if (before->muted != track.muted)
            events.push_back(
                {track.muted ? Kind::TrackMuted : Kind::TrackUnmuted, incoming.identity, track});
    }
    incoming.speaking = existing->speaking;
    incoming.audioLevel = existing->audioLevel;
    incoming.quality = existing->quality;
    *existing = std::move(incoming);
}

QStringList ParticipantRoster::applySpeakers(const wire::SpeakersChanged& changed)
{
    // find also covers the local participant, so its speaking state is set here too. An inactive
    // speaker's level is forced to 0.
    for (const auto& speaker : changed.speakers()) {
        Participant* p = find(QString::fromStdString(speaker.sid()));
        if (!p)
            continue;
        p->speaking = speaker.active();
        p->audioLevel = speaker.active() ? speaker.level() : 0.0F;
    }
    // The list is rebuilt from every participant, so anyone not named in this update keeps their
    // previous speaking state.
    std::vector<const Participant*> speaking;
    if (m_local.speaking)
        speaking.push_back(&m_local);
    for (const auto& p : m_remotes) {
        if (p.speaking)
            speaking.push_back(&p);
    }
    // Because the sort is stable, the local participant comes first among equal levels, followed
    // by remotes in join order. For example, with local at 0.3, A at 0.5 and B at 0.3, the result
    // is A, local, B.
    std::stable_sort(
        speaking.begin(), speaking.end(),
        [](const Participant* a, const Participant* b) { return a->audioLevel > b->audioLevel; });
    QStringList identities;
    for (const auto* p : speaking)
        identities << p->identity;
    return identities;
}

std::vector<ParticipantRoster::QualityChange>
ParticipantRoster::applyQuality(const wire::ConnectionQualityUpdate& update)
{
    std::vector<QualityChange> changes;
    for (const auto& info : update.updates()) {
        Participant* p = find(QString::fromStdString(info.participant_sid()));
        if (!p)
            continue;
        const auto quality = connectionQualityFromWire(info.quality());
        if (p->quality == quality)
            continue;
        p->quality = quality;
        changes.push_back({p->identity, quality});
    }
    return changes;
}

// Only remote participants produce events. The local participant is reset silently.
std::vector<ParticipantRoster::Event> ParticipantRoster::clear()
{
    std::vector<Event> events;
    for (const auto& p : m_remotes) {
        for (const auto& track : p.tracks)
            events.push_back({Kind::TrackUnpublished, p.identity, track});
        events.push_back({Kind::Disconnected, p.identity, {}});
    }
    m_remotes.clear();
    m_local = {};
    return events;
}

// The empty check keeps an empty sid from matching m_local while its sid is still empty, before
// setLocal or after clear.
Participant* ParticipantRoster::find(const QString& sid)
{
    if (sid.isEmpty())
        return nullptr;
    if (sid == m_local.sid)
        return &m_local;
    return bySid(sid);
}

Participant* ParticipantRoster::bySid(const QString& sid)
{
    for (auto& p : m_remotes) {
        if (p.sid == sid)
            return &p;
    }
    return nullptr;
}

// This returns the first match in join order.
const Participant* ParticipantRoster::byIdentity(const QString& identity) const
{
    for (const auto& p : m_remotes) {
        if (p.identity == identity)
            return &p;
    }
    return nullptr;
}

QList<Participant> ParticipantRoster::remotes() const
{
    return QList<Participant>(m_remotes.begin(), m_remotes.end());
}

// Only remote tracks are searched.
const Participant* ParticipantRoster::publisherOf(const QString& trackSid) const
{
    for (const auto& p : m_remotes) {
        if (p.track(trackSid))
            return &p;
    }
    return nullptr;
}

} // namespace parlino::voice::livekit
