#include "media/rtc/PacedAudioDevice.h"

#include "media/AudioFrame.h"

#include <array>
#include <chrono>

namespace parlino::voice::media::glue {

PacedAudioDevice::~PacedAudioDevice()
{
    StopPlayout();
}

int32_t PacedAudioDevice::ActiveAudioLayer(AudioLayer* audioLayer) const
{
    if (!audioLayer)
        return -1;
    *audioLayer = kDummyAudio;
    return 0;
}

int32_t PacedAudioDevice::PlayoutDeviceName(uint16_t index,
                                            char name[webrtc::kAdmMaxDeviceNameSize],
                                            char guid[webrtc::kAdmMaxGuidSize])
{
    return index == 0 ? describeAudioDevice("paced playout", "paced-playout", name, guid) : -1;
}

int32_t PacedAudioDevice::RecordingDeviceName(uint16_t index,
                                              char name[webrtc::kAdmMaxDeviceNameSize],
                                              char guid[webrtc::kAdmMaxGuidSize])
{
    return index == 0 ? describeAudioDevice("track sources", "track-sources", name, guid) : -1;
}

int32_t PacedAudioDevice::StartPlayout()
{
    std::lock_guard lock(m_mutex);
    if (m_playing)
        return 0;
    if (m_playoutThread.joinable())
        return -1;
    m_playing = true;
    m_playoutThread = std::thread([this] { runPlayout(); });
    return 0;
}

int32_t PacedAudioDevice::StopPlayout()
{
    std::thread thread;
    {
        std::lock_guard lock(m_mutex);
        m_playing = false;
        thread = std::move(m_playoutThread);
    }
    m_wake.notify_all();
    if (thread.joinable())
        thread.join();
    return 0;
}

void PacedAudioDevice::runPlayout()
{
    using Clock = std::chrono::steady_clock;
    constexpr auto kFrameDuration = std::chrono::milliseconds(10);
    std::array<int16_t, kFrameSize> buffer{};
    auto next = Clock::now();

    std::unique_lock lock(m_mutex);
    while (m_playing) {
        // The transport is only swapped under the mutex, and pulling is quick: decoding one frame.
        if (m_transport) {
            std::size_t samplesOut = 0;
            int64_t elapsedMs = 0;
            int64_t ntpMs = 0;
            m_transport->NeedMorePlayData(kFrameSize, sizeof(int16_t), 1, kSampleRate,
                                          buffer.data(), samplesOut, &elapsedMs, &ntpMs);
        }
        next += kFrameDuration;
        // Catch up after a stall instead of pulling a burst of frames.
        if (const auto now = Clock::now(); next < now)
            next = now;
        m_wake.wait_until(lock, next, [this] { return !m_playing; });
    }
}

} // namespace parlino::voice::media::glue
