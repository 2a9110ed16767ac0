/*
 * Implements the hardware-less device. Lifecycle calls only flip flags under one mutex, while
 * StartPlayout spawns a thread that asks the registered AudioTransport for one mono 16-bit frame
 * per 10 ms tick and discards it. StopPlayout, Terminate and the destructor all stop that thread
 * through stopPlayoutThread, which clears the flag, wakes the waiting loop and joins it outside
 * the lock.
 */
#include "voice/media/rtc/PacedAudioDevice.h"

#include "voice/AudioFrame.h"

#include <array>
#include <chrono>
#include <cstring>

namespace parlino::voice::media::glue {

namespace {
// Copies at most size - 1 characters and always terminates, so a longer name is cut: with size
// 128, a 200-character name keeps its first 127.
void copyName(char* target, std::size_t size, const char* name)
{
    std::strncpy(target, name, size - 1);
    target[size - 1] = '\0';
}

// Shared answers for the capability queries: a null out pointer fails with -1, otherwise the flag
// is written and 0 returned.
int32_t yes(bool* flag)
{
    if (!flag)
        return -1;
    *flag = true;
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

// Joins the playout thread before members go, so runPlayout never touches a destroyed mutex or
// condition variable.
PacedAudioDevice::~PacedAudioDevice()
{
    stopPlayoutThread();
}

int32_t PacedAudioDevice::ActiveAudioLayer(AudioLayer* audioLayer) const
{
    if (!audioLayer)
        return -1;
    *audioLayer = kDummyAudio;
    return 0;
}

int32_t PacedAudioDevice::RegisterAudioCallback(webrtc::AudioTransport* audioCallback)
{
    std::lock_guard lock(m_mutex);
    m_transport = audioCallback;
    return 0;
}

int32_t PacedAudioDevice::Init()
{
    std::lock_guard lock(m_mutex);
    m_initialized = true;
    return 0;
}

int32_t PacedAudioDevice::Terminate()
{
    // Stopped before taking the lock: stopPlayoutThread locks the same mutex itself, and the join
    // needs runPlayout to get the mutex to see the cleared flag.
    stopPlayoutThread();
    std::lock_guard lock(m_mutex);
    m_initialized = false;
    m_recording = false;
    m_playoutInitialized = false;
    m_recordingInitialized = false;
    return 0;
}

bool PacedAudioDevice::Initialized() const
{
    std::lock_guard lock(m_mutex);
    return m_initialized;
}

int32_t PacedAudioDevice::PlayoutDeviceName(uint16_t index,
                                            char name[webrtc::kAdmMaxDeviceNameSize],
                                            char guid[webrtc::kAdmMaxGuidSize])
{
    // Only index 0 exists; the GUID buffer is optional and filled only when given.
    if (index != 0 || !name)
        return -1;
    copyName(name, webrtc::kAdmMaxDeviceNameSize, "paced playout");
    if (guid)
        copyName(guid, webrtc::kAdmMaxGuidSize, "paced-playout");
    return 0;
}

int32_t PacedAudioDevice::RecordingDeviceName(uint16_t index,
                                              char name[webrtc::kAdmMaxDeviceNameSize],
                                              char guid[webrtc::kAdmMaxGuidSize])
{
    if (index != 0 || !name)
        return -1;
    copyName(name, webrtc::kAdmMaxDeviceNameSize, "track sources");
    if (guid)
        copyName(guid, webrtc::kAdmMaxGuidSize, "track-sources");
    return 0;
}

int32_t PacedAudioDevice::PlayoutIsAvailable(bool* available)
{
    return yes(available);
}

int32_t PacedAudioDevice::InitPlayout()
{
    std::lock_guard lock(m_mutex);
    m_playoutInitialized = true;
    return 0;
}

bool PacedAudioDevice::PlayoutIsInitialized() const
{
    std::lock_guard lock(m_mutex);
    return m_playoutInitialized;
}

int32_t PacedAudioDevice::RecordingIsAvailable(bool* available)
{
    return yes(available);
}

int32_t PacedAudioDevice::InitRecording()
{
    std::lock_guard lock(m_mutex);
    m_recordingInitialized = true;
    return 0;
}

bool PacedAudioDevice::RecordingIsInitialized() const
{
    std::lock_guard lock(m_mutex);
    return m_recordingInitialized;
}

int32_t PacedAudioDevice::StartPlayout()
{
    std::lock_guard lock(m_mutex);
    if (m_playing)
        return 0;
    // A joinable thread while not playing is refused, since assigning over a joinable std::thread
    // would call std::terminate.
    if (m_playoutThread.joinable())
        return -1;
    m_playing = true;
    // Started while the mutex is held, so the new thread's first lock in runPlayout waits until
    // this returns.
    m_playoutThread = std::thread([this] { runPlayout(); });
    return 0;
}

int32_t PacedAudioDevice::StopPlayout()
{
    stopPlayoutThread();
    return 0;
}

bool PacedAudioDevice::Playing() const
{
    std::lock_guard lock(m_mutex);
    return m_playing;
}

int32_t PacedAudioDevice::StartRecording()
{
    std::lock_guard lock(m_mutex);
    m_recording = true;
    return 0;
}

int32_t PacedAudioDevice::StopRecording()
{
    std::lock_guard lock(m_mutex);
    m_recording = false;
    return 0;
}

bool PacedAudioDevice::Recording() const
{
    std::lock_guard lock(m_mutex);
    return m_recording;
}

int32_t PacedAudioDevice::SpeakerVolumeIsAvailable(bool* available)
{
    return no(available);
}

int32_t PacedAudioDevice::MicrophoneVolumeIsAvailable(bool* available)
{
    return no(available);
}

int32_t PacedAudioDevice::SpeakerMuteIsAvailable(bool* available)
{
    return no(available);
}

int32_t PacedAudioDevice::MicrophoneMuteIsAvailable(bool* available)
{
    return no(available);
}

int32_t PacedAudioDevice::StereoPlayoutIsAvailable(bool* available) const
{
    return no(available);
}

int32_t PacedAudioDevice::StereoPlayout(bool* enabled) const
{
    return no(enabled);
}

int32_t PacedAudioDevice::StereoRecordingIsAvailable(bool* available) const
{
    return no(available);
}

int32_t PacedAudioDevice::StereoRecording(bool* enabled) const
{
    return no(enabled);
}

int32_t PacedAudioDevice::PlayoutDelay(uint16_t* delayMS) const
{
    // Nothing sits between the pull and a speaker, so the delay is reported as zero.
    if (!delayMS)
        return -1;
    *delayMS = 0;
    return 0;
}

void PacedAudioDevice::stopPlayoutThread()
{
    // Calling this twice is harmless: the second call moves out a thread that is not joinable.
    std::thread thread;
    {
        std::lock_guard lock(m_mutex);
        m_playing = false;
        thread = std::move(m_playoutThread);
    }
    // Notified after unlocking, so the woken loop can take the mutex at once and exit.
    m_wake.notify_all();
    if (thread.joinable())
        thread.join();
}

void PacedAudioDevice::runPlayout()
{
    using Clock = std::chrono::steady_clock;
    constexpr auto kFrameDuration = std::chrono::milliseconds(10);
    std::array<int16_t, kFrameSize> buffer{};
    // Deadlines advance from this start in fixed steps, not from when each pull ends, so slow
    // pulls don't add up to drift.
    auto next = Clock::now();

    // Held for the whole loop except while waiting, so flags and the transport cannot change
    // mid-pull.
    std::unique_lock lock(m_mutex);
    while (m_playing) {
        // The transport is only swapped under the mutex, and pulling is quick: decoding one frame.
        if (m_transport) {
            std::size_t samplesOut = 0;
            int64_t elapsedMs = 0;
            int64_t ntpMs = 0;
            // Asks for kFrameSize samples of 2 bytes, one channel, at kSampleRate; the buffer is
            // overwritten each tick and never read.
            m_transport->NeedMorePlayData(kFrameSize, sizeof(int16_t), 1, kSampleRate,
                                          buffer.data(), samplesOut, &elapsedMs, &ntpMs);
        }
        next += kFrameDuration;
        // Catch up after a stall instead of pulling a burst of frames.
        if (const auto now = Clock::now(); next < now)
            next = now;
        // Returns early when stop is signalled. Example: the deadline is t+10 ms but the pull
        // ended at t+35 ms, so next becomes t+35, this wait returns at once, one frame is pulled,
        // and pacing resumes at t+45.
        m_wake.wait_until(lock, next, [this] { return !m_playing; });
    }
}

} // namespace parlino::voice::media::glue
