#pragma once

#include "livekit/models.pb.h"
#include "voice/api/Participant.h"

namespace parlino::voice::livekit {

// The name the local microphone is published under.
inline constexpr char kMicrophoneTrackName[] = "microphone";

TrackSource trackSourceFromWire(wire::TrackSource source);
wire::TrackSource trackSourceToWire(TrackSource source);
ConnectionQuality connectionQualityFromWire(wire::ConnectionQuality quality);
Participant participantFromWire(const wire::ParticipantInfo& info);

} // namespace parlino::voice::livekit
