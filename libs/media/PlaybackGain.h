#pragma once

#include <algorithm>
#include <cmath>
#include <span>

namespace parlino::voice::media {

// Per-participant playback volume: 0 silences, 1 leaves the signal as it is, 2 doubles it.
inline constexpr float kMaxPlaybackVolume = 2.0F;

// Out-of-range or non-finite volumes are clamped instead of amplifying without bound.
inline float clampPlaybackVolume(double volume)
{
    if (!std::isfinite(volume))
        return volume > 0 ? kMaxPlaybackVolume : 0.0F;
    return static_cast<float>(std::clamp(volume, 0.0, static_cast<double>(kMaxPlaybackVolume)));
}

// Scales in place; amplified samples saturate at full scale instead of wrapping.
inline void applyPlaybackGain(std::span<float> samples, float gain)
{
    if (gain == 1.0F)
        return;
    for (float& sample : samples)
        sample = std::clamp(sample * gain, -1.0F, 1.0F);
}

} // namespace parlino::voice::media
