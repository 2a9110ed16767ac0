/*
 * Declares a libwebrtc audio device module whose playout rests on a referenced AudioBackend.
 * libwebrtc drives it through the usual init, start and stop calls, which set flags guarded by one
 * mutex. The registered transport is the libwebrtc side that playout frames are requested from.
 * Volume, mute, stereo and built-in processing calls are answered right in the header as
 * unsupported.
 */
#pragma once

#include "voice/media/AudioBackend.h"

#include <modules/audio_device/include/audio_device.h>
#include <mutex>

namespace parlino::voice::media::glue {

// libwebrtc's audio device over an AudioBackend (the sound hardware). Playout: the backend's
// audio thread pulls each 10 ms frame from libwebrtc's mixer. Recording is only bookkeeping
// here: the microphone feeds its own track as a frame source, since libwebrtc would otherwise
// hand captured audio to every sending stream, screen-share audio included.
class BackendAudioDevice : public webrtc::AudioDeviceModule
{
public:
    // Keeps a reference, so the backend must outlive this device.
    explicit BackendAudioDevice(AudioBackend& backend);
    ~BackendAudioDevice() override;

    int32_t ActiveAudioLayer(AudioLayer* audioLayer) const override;
    int32_t RegisterAudioCallback(webrtc::AudioTransport* audioCallback) override;
    int32_t Init() override;
    int32_t Terminate() override;
    bool Initialized() const override;

    int16_t PlayoutDevices() override;
    int16_t RecordingDevices() override;
    int32_t PlayoutDeviceName(uint16_t index, char name[webrtc::kAdmMaxDeviceNameSize],
                              char guid[webrtc::kAdmMaxGuidSize]) override;
    int32_t RecordingDeviceName(uint16_t index, char name[webrtc::kAdmMaxDeviceNameSize],
                                char guid[webrtc::kAdmMaxGuidSize]) override;
    // Device selection is accepted for any index or type and changes nothing.
    int32_t SetPlayoutDevice(uint16_t) override { return 0; }
    int32_t SetPlayoutDevice(WindowsDeviceType) override { return 0; }
    int32_t SetRecordingDevice(uint16_t) override { return 0; }
    int32_t SetRecordingDevice(WindowsDeviceType) override { return 0; }

    int32_t PlayoutIsAvailable(bool* available) override;
    int32_t InitPlayout() override;
    bool PlayoutIsInitialized() const override;
    int32_t RecordingIsAvailable(bool* available) override;
    int32_t InitRecording() override;
    bool RecordingIsInitialized() const override;

    int32_t StartPlayout() override;
    int32_t StopPlayout() override;
    bool Playing() const override;
    int32_t StartRecording() override;
    int32_t StopRecording() override;
    bool Recording() const override;

    // Speaker and microphone report as initialized without any setup step.
    int32_t InitSpeaker() override { return 0; }
    bool SpeakerIsInitialized() const override { return true; }
    int32_t InitMicrophone() override { return 0; }
    bool MicrophoneIsInitialized() const override { return true; }

    int32_t SpeakerVolumeIsAvailable(bool* available) override;
    // Volume control is unsupported: setters and getters fail with -1 and leave their output
    // untouched.
    int32_t SetSpeakerVolume(uint32_t) override { return -1; }
    int32_t SpeakerVolume(uint32_t*) const override { return -1; }
    int32_t MaxSpeakerVolume(uint32_t*) const override { return -1; }
    int32_t MinSpeakerVolume(uint32_t*) const override { return -1; }

    int32_t MicrophoneVolumeIsAvailable(bool* available) override;
    int32_t SetMicrophoneVolume(uint32_t) override { return -1; }
    int32_t MicrophoneVolume(uint32_t*) const override { return -1; }
    int32_t MaxMicrophoneVolume(uint32_t*) const override { return -1; }
    int32_t MinMicrophoneVolume(uint32_t*) const override { return -1; }

    int32_t SpeakerMuteIsAvailable(bool* available) override;
    // Mute is unsupported in the same way as volume.
    int32_t SetSpeakerMute(bool) override { return -1; }
    int32_t SpeakerMute(bool*) const override { return -1; }
    int32_t MicrophoneMuteIsAvailable(bool* available) override;
    int32_t SetMicrophoneMute(bool) override { return -1; }
    int32_t MicrophoneMute(bool*) const override { return -1; }

    int32_t StereoPlayoutIsAvailable(bool* available) const override;
    // Only mono is supported: asking for stereo fails, asking for mono succeeds.
    int32_t SetStereoPlayout(bool enable) override { return enable ? -1 : 0; }
    int32_t StereoPlayout(bool* enabled) const override;
    int32_t StereoRecordingIsAvailable(bool* available) const override;
    int32_t SetStereoRecording(bool enable) override { return enable ? -1 : 0; }
    int32_t StereoRecording(bool* enabled) const override;

    int32_t PlayoutDelay(uint16_t* delayMS) const override;

    // No built-in echo cancellation, gain control or noise suppression; enabling any of them
    // fails.
    bool BuiltInAECIsAvailable() const override { return false; }
    bool BuiltInAGCIsAvailable() const override { return false; }
    bool BuiltInNSIsAvailable() const override { return false; }
    int32_t EnableBuiltInAEC(bool) override { return -1; }
    int32_t EnableBuiltInAGC(bool) override { return -1; }
    int32_t EnableBuiltInNS(bool) override { return -1; }

private:
    // Fills one frame of kFrameSize 16-bit samples in place; the fixed-extent span makes a wrongly
    // sized buffer a compile error.
    void pull(std::span<std::int16_t, kFrameSize> frame);

    AudioBackend& m_backend;
    // Mutable so the const state queries can lock it too.
    mutable std::mutex m_mutex;
    // Null until a callback is registered.
    webrtc::AudioTransport* m_transport = nullptr;
    // Lifecycle flags reported back to libwebrtc by the matching query methods.
    bool m_initialized = false;
    bool m_playoutInitialized = false;
    bool m_recordingInitialized = false;
    bool m_playing = false;
    bool m_recording = false;
};

} // namespace parlino::voice::media::glue
