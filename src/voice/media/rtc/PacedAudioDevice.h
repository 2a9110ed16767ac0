/*
 * Declares the hardware-less audio device module. One mutex guards the lifecycle flags and the
 * registered transport, and a condition variable lets stopPlayoutThread cut short the playout
 * thread's wait between frames. Capability queries answer with fixed values in the header.
 */
#pragma once

#include <condition_variable>
#include <modules/audio_device/include/audio_device.h>
#include <mutex>
#include <thread>

namespace parlino::voice::media::glue {

// An audio device with no hardware behind it. Capture never produces audio: local tracks are fed
// from their own sources. Playout is paced by a thread that pulls one 10 ms frame at a time,
// which is what makes libwebrtc decode received audio and hand it to the track sinks; the
// mixed result is dropped.
class PacedAudioDevice : public webrtc::AudioDeviceModule
{
public:
    // No thread runs until StartPlayout.
    PacedAudioDevice() = default;
    ~PacedAudioDevice() override;

    int32_t ActiveAudioLayer(AudioLayer* audioLayer) const override;
    int32_t RegisterAudioCallback(webrtc::AudioTransport* audioCallback) override;
    int32_t Init() override;
    int32_t Terminate() override;
    bool Initialized() const override;

    // A single device on each side; only index 0 has a name.
    int16_t PlayoutDevices() override { return 1; }
    int16_t RecordingDevices() override { return 1; }
    int32_t PlayoutDeviceName(uint16_t index, char name[webrtc::kAdmMaxDeviceNameSize],
                              char guid[webrtc::kAdmMaxGuidSize]) override;
    int32_t RecordingDeviceName(uint16_t index, char name[webrtc::kAdmMaxDeviceNameSize],
                                char guid[webrtc::kAdmMaxGuidSize]) override;
    // Selection is accepted for any index or type and changes nothing.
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

    // Always reported as initialized; there is nothing to set up.
    int32_t InitSpeaker() override { return 0; }
    bool SpeakerIsInitialized() const override { return true; }
    int32_t InitMicrophone() override { return 0; }
    bool MicrophoneIsInitialized() const override { return true; }

    int32_t SpeakerVolumeIsAvailable(bool* available) override;
    // Volume and mute are unsupported: each setter and getter fails with -1.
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
    int32_t SetSpeakerMute(bool) override { return -1; }
    int32_t SpeakerMute(bool*) const override { return -1; }
    int32_t MicrophoneMuteIsAvailable(bool* available) override;
    int32_t SetMicrophoneMute(bool) override { return -1; }
    int32_t MicrophoneMute(bool*) const override { return -1; }

    int32_t StereoPlayoutIsAvailable(bool* available) const override;
    // Mono only: enabling stereo fails, disabling succeeds.
    int32_t SetStereoPlayout(bool enable) override { return enable ? -1 : 0; }
    int32_t StereoPlayout(bool* enabled) const override;
    int32_t StereoRecordingIsAvailable(bool* available) const override;
    int32_t SetStereoRecording(bool enable) override { return enable ? -1 : 0; }
    int32_t StereoRecording(bool* enabled) const override;

    int32_t PlayoutDelay(uint16_t* delayMS) const override;

    // No built-in audio processing; requests to enable it fail.
    bool BuiltInAECIsAvailable() const override { return false; }
    bool BuiltInAGCIsAvailable() const override { return false; }
    bool BuiltInNSIsAvailable() const override { return false; }
    int32_t EnableBuiltInAEC(bool) override { return -1; }
    int32_t EnableBuiltInAGC(bool) override { return -1; }
    int32_t EnableBuiltInNS(bool) override { return -1; }

private:
    // Body of the playout thread; loops until m_playing is cleared.
    void runPlayout();
    // Clears m_playing, wakes and joins the thread; used by StopPlayout, Terminate and the
    // destructor.
    void stopPlayoutThread();

    // Guards the flags, transport and thread handle; runPlayout holds it except while waiting.
    mutable std::mutex m_mutex;
    // Waited on with a deadline between frames, so a stop need not sit out the rest of a tick.
    std::condition_variable m_wake;
    // Set by RegisterAudioCallback; while null, the playout loop keeps its timing but pulls
    // nothing.
    webrtc::AudioTransport* m_transport = nullptr;
    bool m_initialized = false;
    bool m_playoutInitialized = false;
    bool m_recordingInitialized = false;
    // Both the loop condition and the wait predicate of runPlayout.
    bool m_playing = false;
    bool m_recording = false;
    // Empty when not playing; moved out by stopPlayoutThread before joining.
    std::thread m_playoutThread;
};

} // namespace parlino::voice::media::glue
