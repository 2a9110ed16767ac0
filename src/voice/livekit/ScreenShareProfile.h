#pragma once

#include "media/LocalVideoTrack.h"

#include <QString>

namespace parlino::voice::livekit {

// The name the local screen share is published under.
inline constexpr char kScreenShareTrackName[] = "screen_share";

enum class ScreenShareResolution { P720, P900, P1080 };

// What the user picks for a share.
struct ScreenShareSettings
{
    ScreenShareResolution resolution = ScreenShareResolution::P1080;
    int frameRate = 30;
};

// The capture size and encoding a choice leads to.
struct ScreenShareProfile
{
    int width = 0;
    int height = 0;
    media::VideoEncoding encoding;
};

ScreenShareProfile screenShareProfile(const ScreenShareSettings& settings);

// "720p", "900p" or "1080p"; anything else reads as 1080p.
ScreenShareResolution screenShareResolutionFromName(const QString& name);

} // namespace parlino::voice::livekit
