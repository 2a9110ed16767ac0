#pragma once

#include <cstddef>
#include <span>

namespace parlino::voice {

// The capture path works in 10 ms mono frames at 48 kHz: RNNoise's frame and libwebrtc's.
inline constexpr int kSampleRate = 48000;
inline constexpr std::size_t kFrameSize = 480;

using FrameView = std::span<float, kFrameSize>;
using ConstFrameView = std::span<const float, kFrameSize>;

} // namespace parlino::voice
