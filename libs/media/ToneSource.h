#pragma once

#include "media/AudioFrameSource.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace parlino::voice::media {

// A sine tone paced in real time, one frame every 10 ms: stands in for a microphone in tests
// and development builds.
class ToneSource final : public AudioFrameSource
{
public:
    explicit ToneSource(double frequencyHz = 440.0, float amplitude = 0.3F);
    ~ToneSource() override;
    ToneSource(const ToneSource&) = delete;
    ToneSource& operator=(const ToneSource&) = delete;

    void setSink(AudioFrameSink* sink) override;
    std::uint64_t framesDelivered() const { return m_delivered.load(); }

private:
    void run();

    const double m_frequencyHz;
    const float m_amplitude;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    AudioFrameSink* m_sink = nullptr;
    bool m_stopping = false;
    std::atomic<std::uint64_t> m_delivered{0};
    std::thread m_thread;
};

} // namespace parlino::voice::media
