/*
 * Turns a screen-share choice of resolution and frame rate into a capture size, a bitrate ceiling
 * and an encoder content hint, and reads a resolution back from its settings name.
 */
#include "voice/livekit/ScreenShareProfile.h"

namespace parlino::voice::livekit {

ScreenShareProfile screenShareProfile(const ScreenShareSettings& settings)
{
    ScreenShareProfile profile;
    // Only exactly 60 gets the higher bitrate; other rates stay on the 30 fps column.
    const bool sixty = settings.frameRate == 60;
    switch (settings.resolution) {
    case ScreenShareResolution::P720:
        profile.width = 1280;
        profile.height = 720;
        profile.encoding.maxBitrateBps = sixty ? 4000000 : 2500000;
        break;
    case ScreenShareResolution::P900:
        profile.width = 1600;
        profile.height = 900;
        profile.encoding.maxBitrateBps = sixty ? 5500000 : 3500000;
        break;
    case ScreenShareResolution::P1080:
        profile.width = 1920;
        profile.height = 1080;
        profile.encoding.maxBitrateBps = sixty ? 8000000 : 5000000;
        break;
    }
    profile.encoding.maxFramerate = settings.frameRate;
    using Hint = media::VideoEncoding::ContentHint;
    // The hint checks the rate first: 60 fps or more means Motion at any size, so a rate such as
    // 120 gets Motion but the 30 fps bitrate. Below 60, 1080p keeps Detail and smaller sizes get
    // Text; 900p at 30 gives 1600x900, 3500000 bps and Text.
    if (settings.frameRate >= 60)
        profile.encoding.contentHint = Hint::Motion;
    else if (settings.resolution == ScreenShareResolution::P1080)
        profile.encoding.contentHint = Hint::Detail;
    else
        profile.encoding.contentHint = Hint::Text;
    return profile;
}

ScreenShareResolution screenShareResolutionFromName(const QString& name)
{
    if (name == QLatin1String("720p"))
        return ScreenShareResolution::P720;
    if (name == QLatin1String("900p"))
        return ScreenShareResolution::P900;
    return ScreenShareResolution::P1080;
}

} // namespace parlino::voice::livekit
