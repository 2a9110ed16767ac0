/*
 * Sums squared samples into 480-sample windows that may span several blocks. When a window's RMS
 * is above the threshold, it stores that block's arrival time, and isSpeaking compares this time
 * with now.
 */
#include "voice/processing/SpeakingDetector.h"

#include <cmath>

namespace parlino::voice {

void SpeakingDetector::addSamples(std::span<const float> samples, Clock::time_point now)
{
    for (float sample : samples) {
        m_sumSquares += double(sample) * double(sample);
        if (++m_count < kFrameSize)
            continue;
        // For example, a steady amplitude of 0.02 gives an RMS of 0.02, which is above 0.018 and
        // marks voice; an amplitude of 0.01 does not.
        if (std::sqrt(m_sumSquares / double(kFrameSize)) > kRmsThreshold) {
            m_lastVoiceNs.store(
                std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch())
                    .count(),
                std::memory_order_relaxed);
        }
        m_sumSquares = 0.0;
        m_count = 0;
    }
}

bool SpeakingDetector::isSpeaking(Clock::time_point now, bool muted) const
{
    const std::int64_t last = m_lastVoiceNs.load(std::memory_order_relaxed);
    // Returning here first keeps the INT64_MIN marker out of the time subtraction.
    if (muted || last == kNever)
        return false;
    const auto since = now - Clock::time_point(std::chrono::nanoseconds(last));
    // For example, voice marked at t still counts when asked at t+179 ms, but not at t+180 ms.
    return since < kHold;
}

void SpeakingDetector::reset()
{
    m_sumSquares = 0.0;
    m_count = 0;
    m_lastVoiceNs.store(kNever, std::memory_order_relaxed);
}

} // namespace parlino::voice
