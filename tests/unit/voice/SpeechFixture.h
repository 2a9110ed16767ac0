#pragma once

#include <cstdint>
#include <vector>

namespace parlino::voice::test {

enum class NoiseColour { White, Pink };

// A deterministic speech-like recording at 48 kHz: a noise-only lead-in, then voiced segments
// (harmonics of a gliding pitch under vowel formants, with syllable-rate level changes)
// alternating with noise-only gaps, all over one noise track from a fixed seed.
struct SpeechFixture
{
    struct Segment
    {
        std::size_t begin = 0;
        std::size_t end = 0;
        bool voiced = false;
    };

    std::vector<float> clean; // the voiced signal alone
    std::vector<float> noise; // the noise alone
    std::vector<float> mixed; // clean + noise, what the microphone hears
    std::vector<Segment> segments;

    static SpeechFixture make(NoiseColour colour, double speechRms, double noiseRms,
                              std::uint32_t seed);
};

} // namespace parlino::voice::test
