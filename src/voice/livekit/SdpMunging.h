#pragma once

#include <QString>

namespace parlino::voice::livekit {

// Turns on Opus discontinuous transmission in a description: every Opus payload type gets
// usedtx=1 in its format parameters. Applied to the server's answer, whose parameters tell our
// encoder what to send. Descriptions without Opus come back unchanged.
QString enableOpusDtx(const QString& sdp);

} // namespace parlino::voice::livekit
