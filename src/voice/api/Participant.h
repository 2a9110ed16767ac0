#pragma once

// What a room tells about the people in it. Header-only: the client and the media module each
// compile it, so nothing here is a symbol one of them has to find in the other.

#include <QList>
#include <QMetaType>
#include <QString>

namespace parlino::voice::livekit {

enum class TrackSource { Unknown, Camera, Microphone, ScreenShare, ScreenShareAudio };
enum class ConnectionQuality { Unknown, Excellent, Good, Poor, Lost };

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

    const TrackPublication* track(const QString& trackSid) const
    {
        for (const auto& t : tracks) {
            if (t.sid == trackSid)
                return &t;
        }
        return nullptr;
    }

    const TrackPublication* trackBySource(TrackSource source) const
    {
        for (const auto& t : tracks) {
            if (t.source == source)
                return &t;
        }
        return nullptr;
    }
};

} // namespace parlino::voice::livekit

Q_DECLARE_METATYPE(parlino::voice::livekit::TrackPublication)
