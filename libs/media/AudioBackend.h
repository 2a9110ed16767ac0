#pragma once

#include "media/AudioFrame.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace parlino::voice::media {

struct AudioDeviceInfo
{
    std::string id;
    std::string name;
    bool isDefault = false;

    bool operator==(const AudioDeviceInfo&) const = default;
};

// The sound hardware behind the media engine's audio device. Playout pulls 10 ms mono 16-bit
// frames at 48 kHz from libwebrtc's mixer on the backend's own audio thread. Capture does not go
// through here: the microphone reaches its track as a frame source, so other local audio tracks
// never get microphone audio mixed into them.
class AudioBackend
{
public:
    using PlayoutPull = std::function<void(std::span<std::int16_t, kFrameSize> frame)>;

    virtual ~AudioBackend() = default;

    // Any thread. Once it returns the previous pull is never called again.
    virtual void setPlayoutPull(PlayoutPull pull) = 0;
    // Any thread, never blocking on the audio thread's work. False with a reason when there is
    // no output device; the backend keeps wanting playout and starts once one appears.
    virtual bool startPlayout(std::string* error) = 0;
    virtual void stopPlayout() = 0;
    virtual bool isPlayoutWanted() const = 0;

    virtual std::vector<AudioDeviceInfo> inputDevices() const = 0;
    virtual std::vector<AudioDeviceInfo> outputDevices() const = 0;
};

} // namespace parlino::voice::media
