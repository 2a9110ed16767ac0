#pragma once

#include "media/AudioBackend.h"
#include "media/rtc/SoftAudioDevice.h"

namespace parlino::voice::media::glue {

// libwebrtc's audio device over an AudioBackend (the sound hardware). Playout: the backend's
// audio thread pulls each 10 ms frame from libwebrtc's mixer. Recording is only bookkeeping
// here: the microphone feeds its own track as a frame source, since libwebrtc would otherwise
// hand captured audio to every sending stream, screen-share audio included.
class BackendAudioDevice : public SoftAudioDevice
{
public:
    explicit BackendAudioDevice(AudioBackend& backend);
    ~BackendAudioDevice() override;

    int32_t ActiveAudioLayer(AudioLayer* audioLayer) const override;

    int16_t PlayoutDevices() override;
    int16_t RecordingDevices() override;
    int32_t PlayoutDeviceName(uint16_t index, char name[webrtc::kAdmMaxDeviceNameSize],
                              char guid[webrtc::kAdmMaxGuidSize]) override;
    int32_t RecordingDeviceName(uint16_t index, char name[webrtc::kAdmMaxDeviceNameSize],
                                char guid[webrtc::kAdmMaxGuidSize]) override;

    int32_t StartPlayout() override;
    int32_t StopPlayout() override;

private:
    void pull(std::span<std::int16_t, kFrameSize> frame);

    AudioBackend& m_backend;
};

} // namespace parlino::voice::media::glue
