#include "voice/livekit/RoomTypes.h"

namespace parlino::voice::livekit {

TrackSource trackSourceFromWire(wire::TrackSource source)
{
    switch (source) {
    case wire::CAMERA:
        return TrackSource::Camera;
    case wire::MICROPHONE:
        return TrackSource::Microphone;
    case wire::SCREEN_SHARE:
        return TrackSource::ScreenShare;
    case wire::SCREEN_SHARE_AUDIO:
        return TrackSource::ScreenShareAudio;
    default:
        return TrackSource::Unknown;
    }
}

wire::TrackSource trackSourceToWire(TrackSource source)
{
    switch (source) {
    case TrackSource::Camera:
        return wire::CAMERA;
    case TrackSource::Microphone:
        return wire::MICROPHONE;
    case TrackSource::ScreenShare:
        return wire::SCREEN_SHARE;
    case TrackSource::ScreenShareAudio:
        return wire::SCREEN_SHARE_AUDIO;
    case TrackSource::Unknown:
        break;
    }
    return wire::UNKNOWN;
}

ConnectionQuality connectionQualityFromWire(wire::ConnectionQuality quality)
{
    switch (quality) {
    case wire::EXCELLENT:
        return ConnectionQuality::Excellent;
    case wire::GOOD:
        return ConnectionQuality::Good;
    case wire::POOR:
        return ConnectionQuality::Poor;
    case wire::LOST:
        return ConnectionQuality::Lost;
    default:
        return ConnectionQuality::Unknown;
    }
}

Participant participantFromWire(const wire::ParticipantInfo& info)
{
    Participant p;
    p.sid = QString::fromStdString(info.sid());
    p.identity = QString::fromStdString(info.identity());
    p.name = QString::fromStdString(info.name());
    p.version = info.version();
    for (const auto& t : info.tracks()) {
        TrackPublication track;
        track.sid = QString::fromStdString(t.sid());
        track.name = QString::fromStdString(t.name());
        track.source = trackSourceFromWire(t.source());
        track.audio = t.type() == wire::AUDIO;
        track.muted = t.muted();
        p.tracks.append(track);
    }
    return p;
}

} // namespace parlino::voice::livekit
