/*
 * Presents an AudioBackend to libwebrtc as its audio device. The backend's audio thread pulls
 * fixed-size mono 16-bit frames through pull(), which has the registered AudioTransport mix them.
 * Other methods record flags under one mutex or answer capability queries with fixed values, and
 * device names come from the backend's lists. The constructor installs the pull callback, and the
 * destructor removes it before stopping playout.
 */
#include "voice/media/rtc/BackendAudioDevice.h"

#include <algorithm>
#include <cstring>
#include <rtc_base/logging.h>

namespace parlino::voice::media::glue {

namespace {
void copyName(char* target, std::size_t size, const char* name)
{
    // strncpy leaves no terminator when the name fills size-1 bytes, so the last byte is set by
    // hand; longer names are cut to size-1 characters.
    std::strncpy(target, name, size - 1);
    target[size - 1] = '\0';
}

// For capability answers, a null out-pointer gives -1; otherwise the flag is written and 0 is
// returned.
int32_t yes(bool* flag)
{
    if (!flag)
        return -1;
    *flag = true;
    return 0;
}

int32_t describe(const std::vector<AudioDeviceInfo>& devices, uint16_t index, char* name,
                 char* guid)
{
    // An index past the list or a missing name buffer gives -1. The guid buffer is optional and,
    // when given, receives the device id.
    if (index >= devices.size() || !name)
        return -1;
    copyName(name, webrtc::kAdmMaxDeviceNameSize, devices[index].name.c_str());
    if (guid)
        copyName(guid, webrtc::kAdmMaxGuidSize, devices[index].id.c_str());
    return 0;
}

int32_t no(bool* flag)
{
    if (!flag)
        return -1;
    *flag = false;
    return 0;
}
} // namespace

BackendAudioDevice::BackendAudioDevice(AudioBackend& backend)
    : m_backend(backend)
{
    // From here on the backend may call pull(). It yields silence until a transport is registered
    // and StartPlayout() has run.
    m_backend.setPlayoutPull([this](std::span<std::int16_t, kFrameSize> frame) { pull(frame); });
}

BackendAudioDevice::~BackendAudioDevice()
{
    // Once this returns the backend's audio thread no longer calls into this object.
    m_backend.setPlayoutPull(nullptr);
    m_backend.stopPlayout();
}

int32_t BackendAudioDevice::ActiveAudioLayer(AudioLayer* audioLayer) const
{
    if (!audioLayer)
        return -1;
    *audioLayer = kPlatformDefaultAudio;
    return 0;
}

int32_t BackendAudioDevice::RegisterAudioCallback(webrtc::AudioTransport* audioCallback)
{
    std::lock_guard lock(m_mutex);
    m_transport = audioCallback;
    return 0;
}

int32_t BackendAudioDevice::Init()
{
    std::lock_guard lock(m_mutex);
    m_initialized = true;
    return 0;
}

int32_t BackendAudioDevice::Terminate()
{
    // StopPlayout() takes the mutex itself, so it runs before this lock is taken; it also stops
    // the backend if playout was on.
    StopPlayout();
    std::lock_guard lock(m_mutex);
    m_initialized = false;
    m_recording = false;
    m_playoutInitialized = false;
    m_recordingInitialized = false;
    return 0;
}

bool BackendAudioDevice::Initialized() const
{
    std::lock_guard lock(m_mutex);
    return m_initialized;
}

int16_t BackendAudioDevice::PlayoutDevices()
{
    return int16_t(m_backend.outputDevices().size());
}

int16_t BackendAudioDevice::RecordingDevices()
{
    return int16_t(m_backend.inputDevices().size());
}

int32_t BackendAudioDevice::PlayoutDeviceName(uint16_t index,
                                              char name[webrtc::kAdmMaxDeviceNameSize],
                                              char guid[webrtc::kAdmMaxGuidSize])
{
    return describe(m_backend.outputDevices(), index, name, guid);
}

int32_t BackendAudioDevice::RecordingDeviceName(uint16_t index,
                                                char name[webrtc::kAdmMaxDeviceNameSize],
                                                char guid[webrtc::kAdmMaxGuidSize])
{
    return describe(m_backend.inputDevices(), index, name, guid);
}

int32_t BackendAudioDevice::PlayoutIsAvailable(bool* available)
{
    return yes(available);
}

int32_t BackendAudioDevice::InitPlayout()
{
    std::lock_guard lock(m_mutex);
    m_playoutInitialized = true;
    return 0;
}

bool BackendAudioDevice::PlayoutIsInitialized() const
{
    std::lock_guard lock(m_mutex);
    return m_playoutInitialized;
}

int32_t BackendAudioDevice::RecordingIsAvailable(bool* available)
{
    return yes(available);
}

int32_t BackendAudioDevice::InitRecording()
{
    std::lock_guard lock(m_mutex);
    m_recordingInitialized = true;
    return 0;
}

bool BackendAudioDevice::RecordingIsInitialized() const
{
    std::lock_guard lock(m_mutex);
    return m_recordingInitialized;
}

int32_t BackendAudioDevice::StartPlayout()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_playing)
            return 0;
        // The flag is set before the backend starts, so a pull arriving at once finds playout on;
        // a repeated call returns early.
        m_playing = true;
    }
    // Without an output device the backend starts playout once one appears; libwebrtc only
    // needs to know the stream is wanted.
    std::string error;
    if (!m_backend.startPlayout(&error))
        RTC_LOG(LS_WARNING) << "playout waits for a device: " << error;
    return 0;
}

int32_t BackendAudioDevice::StopPlayout()
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_playing)
            return 0;
        // Cleared first so pulls turn to silence before the backend is told to stop. The backend
        // call is made without holding the mutex that pull() takes.
        m_playing = false;
    }
    m_backend.stopPlayout();
    return 0;
}

bool BackendAudioDevice::Playing() const
{
    std::lock_guard lock(m_mutex);
    return m_playing;
}

int32_t BackendAudioDevice::StartRecording()
{
    std::lock_guard lock(m_mutex);
    // Only the flag changes; no capture is started or stopped here.
    m_recording = true;
    return 0;
}

int32_t BackendAudioDevice::StopRecording()
{
    std::lock_guard lock(m_mutex);
    m_recording = false;
    return 0;
}

bool BackendAudioDevice::Recording() const
{
    std::lock_guard lock(m_mutex);
    return m_recording;
}

int32_t BackendAudioDevice::SpeakerVolumeIsAvailable(bool* available)
{
    // Volume and mute controls are reported unavailable, and stereo is reported off for both
    // directions.
    return no(available);
}

int32_t BackendAudioDevice::MicrophoneVolumeIsAvailable(bool* available)
{
    return no(available);
}

int32_t BackendAudioDevice::SpeakerMuteIsAvailable(bool* available)
{
    return no(available);
}

int32_t BackendAudioDevice::MicrophoneMuteIsAvailable(bool* available)
{
    return no(available);
}

int32_t BackendAudioDevice::StereoPlayoutIsAvailable(bool* available) const
{
    return no(available);
}

int32_t BackendAudioDevice::StereoPlayout(bool* enabled) const
{
    return no(enabled);
}

int32_t BackendAudioDevice::StereoRecordingIsAvailable(bool* available) const
{
    return no(available);
}

int32_t BackendAudioDevice::StereoRecording(bool* enabled) const
{
    return no(enabled);
}

int32_t BackendAudioDevice::PlayoutDelay(uint16_t* delayMS) const
{
    if (!delayMS)
        return -1;
    *delayMS = 0;
    return 0;
}

void BackendAudioDevice::pull(std::span<std::int16_t, kFrameSize> frame)
{
    // The transport is only swapped under the mutex, and pulling is quick: mixing one frame.
    std::lock_guard lock(m_mutex);
    if (!m_transport || !m_playing) {
        std::fill(frame.begin(), frame.end(), std::int16_t(0));
        return;
    }
    // Holding the mutex across the mix means RegisterAudioCallback() or StopPlayout() waits until
    // the current frame is done.
    std::size_t samplesOut = 0;
    int64_t elapsedMs = 0;
    int64_t ntpMs = 0;
    // Asks for one mono 16-bit frame of kFrameSize samples at kSampleRate. A failure or a short
    // frame becomes silence rather than a partly filled buffer. The timing outputs are not used.
    if (m_transport->NeedMorePlayData(kFrameSize, sizeof(int16_t), 1, kSampleRate, frame.data(),
                                      samplesOut, &elapsedMs, &ntpMs) != 0 ||
        samplesOut != kFrameSize)
        std::fill(frame.begin(), frame.end(), std::int16_t(0));
}

} // namespace parlino::voice::media::glue
