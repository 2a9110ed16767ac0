#pragma once

#include "media/AudioFrameSink.h"

#include <api/media_stream_interface.h>
#include <array>
#include <atomic>
#include <common_audio/resampler/include/push_resampler.h>
#include <mutex>
#include <vector>

namespace parlino::voice::media::glue {

// Receives decoded audio of one remote track, folds it to mono 48 kHz, applies the playback
// volume and passes whole 10 ms frames to the owner's sink.
class RemoteSinkAdapter final : public webrtc::AudioTrackSinkInterface
{
public:
    void setSink(AudioFrameSink* sink);
    // Gets each frame before the playback volume (level measurement of the sender's voice).
    void setTap(AudioFrameSink* tap);
    void setVolume(float volume) { m_volume.store(volume); }
    float volume() const { return m_volume.load(); }

    void OnData(const void* audioData, int bitsPerSample, int sampleRate,
                std::size_t numberOfChannels, std::size_t numberOfFrames) override;

private:
    void deliver(const float* samples, std::size_t count);

    std::mutex m_mutex;
    AudioFrameSink* m_sink = nullptr;
    AudioFrameSink* m_tap = nullptr;
    std::atomic<float> m_volume{1.0F};
    webrtc::PushResampler<float> m_resampler;
    std::vector<float> m_mono;
    std::vector<float> m_resampled;
    std::array<float, kFrameSize> m_frame{};
    std::size_t m_filled = 0;
};

} // namespace parlino::voice::media::glue
