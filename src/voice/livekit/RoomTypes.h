#pragma once

#include "livekit/models.pb.h"

#include <QList>
#include <QMetaType>
#include <QString>

namespace parlino::voice::livekit {

enum class TrackSource { Unknown, Camera, Microphone, ScreenShare, ScreenShareAudio };
enum class ConnectionQuality { Unknown, Excellent, Good, Poor, Lost };

// The name the local microphone is published under.
inline constexpr char kMicrophoneTrackName[] = "microphone";

struct TrackPublication
{
    QString sid;
    QString name;
    TrackSource source = TrackSource::Unknown;
    bool audio = false;
    bool muted = false;

    friend bool operator==(const TrackPublication&, const TrackPublication&) = default;
};

struct Participant
{
    QString sid;
    QString identity;
    QString name;
    QList<TrackPublication> tracks;
    bool speaking = false;
    float audioLevel = 0.0F;
    ConnectionQuality quality = ConnectionQuality::Unknown;
    quint32 version = 0;

    const TrackPublication* track(const QString& trackSid) const;
    const TrackPublication* trackBySource(TrackSource source) const;
};

TrackSource trackSourceFromWire(wire::TrackSource source);
wire::TrackSource trackSourceToWire(TrackSource source);
ConnectionQuality connectionQualityFromWire(wire::ConnectionQuality quality);
Participant participantFromWire(const wire::ParticipantInfo& info);

} // namespace parlino::voice::livekit

Q_DECLARE_METATYPE(parlino::voice::livekit::TrackPublication)
