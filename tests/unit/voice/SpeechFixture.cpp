/*
 * Synthesises the SpeechFixture recording at 48 kHz. make lays out a 1 s noise-only lead-in, then
 * four 0.6 s voiced segments, each followed by a 0.6 s gap. voice fills each voiced segment with
 * one vowel. The speech is scaled so its RMS over the voiced segments is speechRms. Seeded white
 * or pink noise is scaled so its RMS over the other segments is noiseRms, and the two are summed
 * into mixed.
 */
#include "SpeechFixture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <random>

namespace parlino::voice::test {

namespace {
constexpr double kRate = 48000.0;
constexpr double kPi = std::numbers::pi;

struct Vowel
{
    std::array<double, 3> formants;
    double pitch;
};

// Formant centres of a few vowels, each sung on its own base pitch.
constexpr std::array<Vowel, 4> kVowels{{
    {{730.0, 1090.0, 2440.0}, 140.0},
    {{270.0, 2290.0, 3010.0}, 120.0},
    {{300.0, 870.0, 2240.0}, 170.0},
    {{530.0, 1840.0, 2480.0}, 150.0},
}};

// Sums one peak per formant, weighted 1, 0.6 and 0.35, each falling as 1/(1+x²) away from its
// centre. For the first vowel's 730 Hz formant the width is 60 + 36.5 = 96.5 Hz, so a harmonic at
// 826.5 Hz gets half of that formant's weight.
double formantGain(const Vowel& vowel, double frequency)
{
    double gain = 0.0;
    const std::array<double, 3> level{1.0, 0.6, 0.35};
    for (std::size_t i = 0; i < vowel.formants.size(); ++i) {
        const double bandwidth = 60.0 + 0.05 * vowel.formants[i];
        const double x = (frequency - vowel.formants[i]) / bandwidth;
        gain += level[i] / (1.0 + x * x);
    }
    return gain;
}

void voice(std::vector<float>& out, std::size_t begin, std::size_t end, const Vowel& vowel)
{
    // Phase is accumulated sample by sample, so the gliding pitch changes frequency without jumps
    // in the waveform.
    double phase = 0.0;
    const double length = double(end - begin) / kRate;
    for (std::size_t n = begin; n < end; ++n) {
        const double t = double(n - begin) / kRate;
        // Pitch glides and wobbles the way a spoken vowel does.
        const double pitch =
            vowel.pitch * (1.0 + 0.08 * t / length) + 4.0 * std::sin(2 * kPi * 5 * t);
        // The pitch rises 8% across the segment and wobbles ±4 Hz at 5 Hz.
        phase += 2 * kPi * pitch / kRate;
        double sample = 0.0;
        // Harmonics stop below 4 kHz, each scaled by 1/k and by the formant gain at its frequency.
        // At a pitch of exactly 140 Hz that is 28 harmonics, since 29 × 140 = 4060.
        for (int k = 1; k * pitch < 4000.0; ++k)
            sample += formantGain(vowel, k * pitch) / k * std::sin(k * phase);
        // 40 ms raised-cosine edges and a 4 Hz syllable rhythm.
        const double edge = std::min({1.0, t / 0.04, (length - t) / 0.04});
        // edge runs from 0 to 1 over the first and last 40 ms, and the raised cosine turns it into
        // a smooth fade. syllable then swings the level between 0.3 and 1.0 four times a second.
        const double ramp = 0.5 - 0.5 * std::cos(kPi * edge);
        const double syllable = 0.65 + 0.35 * std::sin(2 * kPi * 4 * t);
        out[n] = float(sample * ramp * syllable);
    }
}

std::vector<float> makeNoise(NoiseColour colour, std::size_t length, std::uint32_t seed)
{
    std::mt19937 random(seed);
    // Box–Muller on the generator's raw output keeps the track identical on every library.
    auto uniform = [&random] { return (double(random()) + 0.5) / 4294967296.0; };
    std::vector<float> noise(length);
    std::array<double, 7> pink{};
    for (std::size_t n = 0; n < length; ++n) {
        // The + 0.5 keeps uniform strictly between 0 and 1, so the logarithm stays finite. The
        // result is a standard normal sample.
        const double white = std::sqrt(-2 * std::log(uniform())) * std::cos(2 * kPi * uniform());
        if (colour == NoiseColour::White) {
            noise[n] = float(white);
            continue;
        }
        // Paul Kellet's pink filter.
        pink[0] = 0.99886 * pink[0] + white * 0.0555179;
        pink[1] = 0.99332 * pink[1] + white * 0.0750759;
        pink[2] = 0.96900 * pink[2] + white * 0.1538520;
        pink[3] = 0.86650 * pink[3] + white * 0.3104856;
        pink[4] = 0.55000 * pink[4] + white * 0.5329522;
        pink[5] = -0.7616 * pink[5] - white * 0.0168980;
        noise[n] = float(pink[0] + pink[1] + pink[2] + pink[3] + pink[4] + pink[5] + pink[6] +
                         white * 0.5362);
        // pink[6] is set after the sum, so each output uses the previous sample's white *
        // 0.115926.
        pink[6] = white * 0.115926;
    }
    return noise;
}

// Measures RMS only over segments whose voiced flag matches, then multiplies the whole signal by
// one factor, so the shape outside those segments is kept at the same relative level.
void scaleToRms(std::vector<float>& signal, double rms,
                const std::vector<SpeechFixture::Segment>& over, bool voiced)
{
    double sum = 0.0;
    std::size_t count = 0;
    for (const auto& segment : over) {
        if (segment.voiced != voiced)
            continue;
        for (std::size_t n = segment.begin; n < segment.end; ++n)
            sum += double(signal[n]) * signal[n];
        count += segment.end - segment.begin;
    }
    const double factor = rms / std::sqrt(sum / double(count));
    for (float& sample : signal)
        sample = float(sample * factor);
}
} // namespace

SpeechFixture SpeechFixture::make(NoiseColour colour, double speechRms, double noiseRms,
                                  std::uint32_t seed)
{
    const auto samples = [](double seconds) { return std::size_t(seconds * kRate); };
    SpeechFixture fixture;
    std::size_t at = 0;
    fixture.segments.push_back({at, at + samples(1.0), false});
    at += samples(1.0);
    for (std::size_t i = 0; i < kVowels.size(); ++i) {
        fixture.segments.push_back({at, at + samples(0.6), true});
        at += samples(0.6);
        fixture.segments.push_back({at, at + samples(0.6), false});
        at += samples(0.6);
    }
    // With the layout above, the recording is 48000 + 4 × 57600 = 278400 samples, which is 5.8 s.
    fixture.clean.assign(at, 0.0f);
    std::size_t vowel = 0;
    // kVowels has one entry per voiced segment, so vowel++ walks the table once, in order.
    for (const Segment& segment : fixture.segments) {
        if (segment.voiced)
            voice(fixture.clean, segment.begin, segment.end, kVowels[vowel++]);
    }
    scaleToRms(fixture.clean, speechRms, fixture.segments, true);
    fixture.noise = makeNoise(colour, at, seed);
    // Noise is levelled over the gaps, where it is heard alone, but it is added everywhere, so the
    // voiced segments carry it too.
    scaleToRms(fixture.noise, noiseRms, fixture.segments, false);
    fixture.mixed.resize(at);
    for (std::size_t n = 0; n < at; ++n)
        fixture.mixed[n] = fixture.clean[n] + fixture.noise[n];
    return fixture;
}

} // namespace parlino::voice::test
