#include "media/rtc/SoftAudioDevice.h"

#include <cstring>

namespace parlino::voice::media::glue {

namespace {
void copyName(char* target, std::size_t size, const char* name)
{
    std::strncpy(target, name, size - 1);
    target[size - 1] = '\0';
}

int32_t answer(bool* flag, bool value)
{
    if (!flag)
        return -1;
    *flag = value;
    return 0;
}
} // namespace

int32_t describeAudioDevice(const char* name, const char* id,
                            char nameOut[webrtc::kAdmMaxDeviceNameSize],
                            char guidOut[webrtc::kAdmMaxGuidSize])
{
    if (!nameOut)
        return -1;
    copyName(nameOut, webrtc::kAdmMaxDeviceNameSize, name);
    if (guidOut)
        copyName(guidOut, webrtc::kAdmMaxGuidSize, id);
    return 0;
}

int32_t SoftAudioDevice::RegisterAudioCallback(webrtc::AudioTransport* audioCallback)
{
    std::lock_guard lock(m_mutex);
    m_transport = audioCallback;
    return 0;
}

int32_t SoftAudioDevice::Init()
{
    std::lock_guard lock(m_mutex);
    m_initialized = true;
    return 0;
}

int32_t SoftAudioDevice::Terminate()
{
    StopPlayout();
    std::lock_guard lock(m_mutex);
    m_initialized = false;
    m_recording = false;
    m_playoutInitialized = false;
    m_recordingInitialized = false;
    return 0;
}

bool SoftAudioDevice::Initialized() const
{
    std::lock_guard lock(m_mutex);
    return m_initialized;
}

int32_t SoftAudioDevice::PlayoutIsAvailable(bool* available)
{
    return answer(available, true);
}

int32_t SoftAudioDevice::InitPlayout()
{
    std::lock_guard lock(m_mutex);
    m_playoutInitialized = true;
    return 0;
}

bool SoftAudioDevice::PlayoutIsInitialized() const
{
    std::lock_guard lock(m_mutex);
    return m_playoutInitialized;
}

int32_t SoftAudioDevice::RecordingIsAvailable(bool* available)
{
    return answer(available, true);
}

int32_t SoftAudioDevice::InitRecording()
{
    std::lock_guard lock(m_mutex);
    m_recordingInitialized = true;
    return 0;
}

bool SoftAudioDevice::RecordingIsInitialized() const
{
    std::lock_guard lock(m_mutex);
    return m_recordingInitialized;
}

bool SoftAudioDevice::Playing() const
{
    std::lock_guard lock(m_mutex);
    return m_playing;
}

int32_t SoftAudioDevice::StartRecording()
{
    std::lock_guard lock(m_mutex);
    m_recording = true;
    return 0;
}

int32_t SoftAudioDevice::StopRecording()
{
    std::lock_guard lock(m_mutex);
    m_recording = false;
    return 0;
}

bool SoftAudioDevice::Recording() const
{
    std::lock_guard lock(m_mutex);
    return m_recording;
}

int32_t SoftAudioDevice::SpeakerVolumeIsAvailable(bool* available)
{
    return answer(available, false);
}

int32_t SoftAudioDevice::MicrophoneVolumeIsAvailable(bool* available)
{
    return answer(available, false);
}

int32_t SoftAudioDevice::SpeakerMuteIsAvailable(bool* available)
{
    return answer(available, false);
}

int32_t SoftAudioDevice::MicrophoneMuteIsAvailable(bool* available)
{
    return answer(available, false);
}

int32_t SoftAudioDevice::StereoPlayoutIsAvailable(bool* available) const
{
    return answer(available, false);
}

int32_t SoftAudioDevice::StereoPlayout(bool* enabled) const
{
    return answer(enabled, false);
}

int32_t SoftAudioDevice::StereoRecordingIsAvailable(bool* available) const
{
    return answer(available, false);
}

int32_t SoftAudioDevice::StereoRecording(bool* enabled) const
{
    return answer(enabled, false);
}

int32_t SoftAudioDevice::PlayoutDelay(uint16_t* delayMS) const
{
    if (!delayMS)
        return -1;
    *delayMS = 0;
    return 0;
}

} // namespace parlino::voice::media::glue
