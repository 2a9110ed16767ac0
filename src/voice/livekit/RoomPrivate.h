#pragma once

// Parts of the room shared by its source files; included only by them.

#include "voice/livekit/Room.h"

#include <memory>

namespace parlino::voice::livekit {

struct Room::Subscription
{
    QString identity;
    TrackPublication publication;
    std::shared_ptr<media::RemoteAudioTrack> track;
};

struct Room::Microphone
{
    media::AudioFrameSource* source = nullptr;
    bool enabled = true;
    QString cid;
    QString sid;
    std::unique_ptr<media::LocalAudioTrack> track;

    TrackPublication publication() const
    {
        return {sid, QString::fromLatin1(kMicrophoneTrackName), TrackSource::Microphone, true,
                !enabled};
    }
};

} // namespace parlino::voice::livekit
