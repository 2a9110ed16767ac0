/*
 * Implements libwebrtc's audio device module over an AudioBackend. Device counts and names come
 * from the backend's lists, and StartPlayout and StopPlayout toggle a playing flag together with
 * the backend's playout. The backend's audio thread calls pull for every frame. pull asks the
 * transport for mixed audio under the mutex the start and stop methods also take, or writes
 * silence.
 */
#include "media/rtc/BackendAudioDevice.h"

#include <algorithm>
#include <rtc_base/logging.h>

namespace parlino::voice::media::glue {

namespace {
// Out-of-range indices return -1 instead of indexing past the list.
int32_t describe(const std::vector<AudioDeviceInfo>& devices, uint16_t index, char* name,
                 char* guid)
{
    return index < devices.size() ? describeAudioDevice(devices[index].name.c_str(),
                                                        devices[index].id.c_str(), name, guid)
                                  : -1;
}
} // namespace

BackendAudioDevice::BackendAudioDevice(AudioBackend& backend)
    : m_backend(backend)
{
    // From here on pull may run on the backend's audio thread; it writes silence until
    // StartPlayout sets m_playing.
    m_backend.setPlayoutPull([this](std::span<std::int16_t, kFrameSize> frame) { pull(frame); });
}

BackendAudioDevice::~BackendAudioDevice()
{
    // Once this returns the backend's audio thread no longer calls into this object.
    m_backend.setPlayoutPull(nullptr);
    // Playout is stopped even if StopPlayout was never called.
    m_backend.stopPlayout();
}

int32_t BackendAudioDevice::ActiveAudioLayer(AudioLayer* audioLayer) const
{
    if (!audioLayer)
        return -1;
    *audioLayer = kPlatformDefaultAudio;
    return 0;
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

int32_t BackendAudioDevice::StartPlayout()
{
    {
        std::lock_guard lock(m_mutex);
        // A repeated start returns 0 without calling the backend again.
        if (m_playing)
            return 0;
        m_playing = true;
    }
    // Without an output device the backend starts playout once one appears; libwebrtc only
    // needs to know the stream is wanted.
    std::string error;
    // Failure is only logged. m_playing stays true and 0 is returned, so pull feeds libwebrtc's
    // mixer as soon as the backend begins pulling.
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
        m_playing = false;
    }
    // The backend is stopped outside the mutex, which pull also takes on the audio thread.
    m_backend.stopPlayout();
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
    std::size_t samplesOut = 0;
    int64_t elapsedMs = 0;
    int64_t ntpMs = 0;
    // Requests one mono 16-bit frame of kFrameSize samples. An error or a short fill replaces the
    // whole frame with silence rather than playing a partly written buffer.
    if (m_transport->NeedMorePlayData(kFrameSize, sizeof(int16_t), 1, kSampleRate, frame.data(),
                                      samplesOut, &elapsedMs, &ntpMs) != 0 ||
        samplesOut != kFrameSize)
        std::fill(frame.begin(), frame.end(), std::int16_t(0));
}

} // namespace parlino::voice::media::glue
