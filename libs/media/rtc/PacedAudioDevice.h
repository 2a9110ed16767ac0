#pragma once

#include "media/rtc/SoftAudioDevice.h"

#include <condition_variable>
#include <thread>

namespace parlino::voice::media::glue {

// An audio device with no hardware behind it. Capture never produces audio: local tracks are fed
// from their own sources. Playout is paced by a thread that pulls one 10 ms frame at a time,
// which is what makes libwebrtc decode received audio and hand it to the track sinks; the
// mixed result is dropped.
class PacedAudioDevice : public SoftAudioDevice
{
public:
    PacedAudioDevice() = default;
    ~PacedAudioDevice() override;

    int32_t ActiveAudioLayer(AudioLayer* audioLayer) const override;

    int16_t PlayoutDevices() override { return 1; }
    int16_t RecordingDevices() override { return 1; }
    int32_t PlayoutDeviceName(uint16_t index, char name[webrtc::kAdmMaxDeviceNameSize],
                              char guid[webrtc::kAdmMaxGuidSize]) override;
    int32_t RecordingDeviceName(uint16_t index, char name[webrtc::kAdmMaxDeviceNameSize],
                                char guid[webrtc::kAdmMaxGuidSize]) override;

    int32_t StartPlayout() override;
    int32_t StopPlayout() override;

private:
    void runPlayout();

    std::condition_variable m_wake;
    std::thread m_playoutThread;
};

} // namespace parlino::voice::media::glue
