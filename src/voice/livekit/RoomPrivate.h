#pragma once

// Parts of the room shared by its source files; included only by them.

#include "media/LocalAudioTrack.h"
#include "media/LocalVideoTrack.h"
#include "media/RemoteAudioTrack.h"
#include "media/RemoteVideoTrack.h"
#include "media/ScreenCapturer.h"
#include "voice/livekit/Room.h"

#include <memory>

namespace parlino::voice::livekit {

struct Room::Subscription
{
    QString identity;
    TrackPublication publication;
    // One of the two, by the publication's kind.
    std::shared_ptr<media::RemoteAudioTrack> track;
    std::shared_ptr<media::RemoteVideoTrack> video;
};

struct Room::Microphone
{
    media::AudioFrameSource* source = nullptr;
    bool enabled = true;
    // What the publish request told the server; a change before its answer follows it.
    bool announcedMuted = false;
    QString cid;
    QString sid;
    std::unique_ptr<media::LocalAudioTrack> track;

    TrackPublication publication() const
    {
        return {sid, QString::fromLatin1(kMicrophoneTrackName), TrackSource::Microphone, true,
                !enabled};
    }
};

struct Room::ScreenShare
{
    ScreenShareSettings settings;
    QString cid;
    QString sid;
    // Declared before the track so the track goes first.
    std::unique_ptr<media::ScreenCapturer> capturer;
    std::unique_ptr<media::LocalVideoTrack> track;

    TrackPublication publication() const
    {
        return {sid, QString::fromLatin1(kScreenShareTrackName), TrackSource::ScreenShare, false,
                false};
    }
};

} // namespace parlino::voice::livekit
