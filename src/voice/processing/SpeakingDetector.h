#pragma once

#include "media/AudioFrame.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <span>

namespace parlino::voice {

// Level-based speaking detection for one stream: a 480-sample window whose RMS exceeds 0.018
// marks voice; the user counts as speaking, unless muted, for less than 180 ms after the last
// voiced window. The audio thread feeds samples; any thread may ask.
class SpeakingDetector
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr double kRmsThreshold = 0.018;
    static constexpr std::chrono::milliseconds kHold{180};

    // Audio thread: blocks of any size; `now` is when the block arrived.
    void addSamples(std::span<const float> samples, Clock::time_point now);

    bool isSpeaking(Clock::time_point now, bool muted) const;
    void reset();

private:
    static constexpr std::int64_t kNever = INT64_MIN;

    double m_sumSquares = 0.0;
    std::size_t m_count = 0;
    std::atomic<std::int64_t> m_lastVoiceNs{kNever};
};

} // namespace parlino::voice
