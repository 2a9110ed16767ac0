/*
 * Generates a sine tone on its own thread, started in the constructor, and hands one frame to the
 * current sink every 10 ms. The sink pointer and the stop flag share one mutex. The thread holds
 * that mutex while computing and delivering a frame and releases it only while waiting.
 */
#include "media/ToneSource.h"

#include "media/AudioFrameSink.h"

#include <array>
#include <chrono>
#include <cmath>
#include <numbers>

namespace parlino::voice::media {

// m_thread is declared last, so every other member is initialized before run starts.
ToneSource::ToneSource(double frequencyHz, float amplitude)
    : m_frequencyHz(frequencyHz)
    , m_amplitude(amplitude)
    , m_thread([this] { run(); })
{}

ToneSource::~ToneSource()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void ToneSource::setSink(AudioFrameSink* sink)
{
    // Delivery holds the mutex, so after this returns the old sink is no longer in use.
    std::lock_guard lock(m_mutex);
    m_sink = sink;
}

void ToneSource::run()
{
    using Clock = std::chrono::steady_clock;
    constexpr auto kFrameDuration = std::chrono::milliseconds(10);
    std::array<float, kFrameSize> frame{};
    std::uint64_t sampleIndex = 0;
    const double step = 2.0 * std::numbers::pi * m_frequencyHz / kSampleRate;
    auto next = Clock::now();

    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        for (auto& sample : frame) {
            sample =
                m_amplitude * static_cast<float>(std::sin(step * static_cast<double>(sampleIndex)));
            ++sampleIndex;
        }
        if (m_sink) {
            m_sink->onAudioFrame(ConstFrameView(frame));
            m_delivered.fetch_add(1);
        }
        // Deadlines step exactly 10 ms from the start, so a late wake-up does not shift later
        // frames.
        next += kFrameDuration;
        m_wake.wait_until(lock, next, [this] { return m_stopping; });
    }
}

} // namespace parlino::voice::media
