/*
 * Checks that PlayoutBuffer::read fills byte requests of any size from the mixer's mono 16-bit
 * frames. Each sample is copied to every channel, a frame cut by one read is finished in the next,
 * and a frame the mixer cannot supply is played as zeros and counted as an underrun. The number of
 * new frames pulled per read is capped. Mixer yields a ramp, so each sample's expected value
 * follows from its position in the stream. Each Case gives the requests, the expected bytes
 * written per read and the expected pull count.
 */
#include "voice/device/PlayoutBuffer.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

using namespace parlino::voice;
using namespace parlino::voice::device;

namespace {

// Pulls frames whose sample n of the stream is n (mod 30000); frames listed in `missing` (by
// pull count) have nothing to play.
struct Mixer
{
    // Counts pulls, including those that return false.
    std::size_t pulls = 0;
    std::vector<std::size_t> missing;

    bool operator()(std::span<std::int16_t, kFrameSize> frame)
    {
        // The pull number is taken before the increment, so missing holds 0-based pull numbers.
        const std::size_t index = pulls++;
        if (std::find(missing.begin(), missing.end(), index) != missing.end())
            return false;
        for (std::size_t i = 0; i < kFrameSize; ++i)
            frame[i] = std::int16_t((index * kFrameSize + i) % 30000);
        return true;
    }
};

struct Case
{
    const char* name;
    int channels;
    // Fields in order: the request sizes in bytes, then the cap passed to the buffer, the 0-based
    // pulls that fail, the bytes expected back from each read, and the total pulls expected.
    std::vector<std::size_t> requests; // bytes asked per read
    std::size_t maxFramesPerRead;
    std::vector<std::size_t> missing;
    std::vector<std::size_t> expectedWritten;
    std::size_t expectedPulls;
};

class Reading : public ::testing::TestWithParam<Case>
{
};

TEST_P(Reading, WritesTheMixerStreamContinuouslyWithSilenceForMissingFrames)
{
    const Case& c = GetParam();
    PlayoutBuffer buffer(c.channels, c.maxFramesPerRead);
    Mixer mixer{.missing = c.missing};
    std::vector<std::byte> played;
    std::vector<std::size_t> written;
    for (const std::size_t request : c.requests) {
        // Prefilled with 0x55 so a silent frame must really be written as zeros. Only the first n
        // bytes are kept in played.
        std::vector<std::byte> out(request, std::byte{0x55});
        const std::size_t n = buffer.read(out, mixer);
        written.push_back(n);
        played.insert(played.end(), out.begin(), out.begin() + std::ptrdiff_t(n));
    }
    EXPECT_EQ(written, c.expectedWritten);
    EXPECT_EQ(mixer.pulls, c.expectedPulls);
    // Each failed pull must count as exactly one underrun.
    EXPECT_EQ(buffer.underruns(), c.missing.size());

    // This is the byte size of one sample across all channels (2 bytes per channel), not a mixer
    // frame.
    const std::size_t frameSize = 2 * std::size_t(c.channels);
    ASSERT_EQ(played.size() % 2, 0u);
    for (std::size_t at = 0; at + frameSize <= played.size(); at += frameSize) {
        const std::size_t n = at / frameSize;
        // Maps a sample index back to the pull that produced it, so samples from a missing pull
        // are expected to be zero.
        const std::size_t frame = n / kFrameSize;
        const bool silent = std::find(c.missing.begin(), c.missing.end(), frame) != c.missing.end();
        const auto expected = silent ? std::int16_t(0) : std::int16_t(n % 30000);
        for (int ch = 0; ch < c.channels; ++ch) {
            std::int16_t sample;
            std::memcpy(&sample, played.data() + at + std::size_t(ch) * 2, 2);
            ASSERT_EQ(sample, expected) << "sample " << n << " channel " << ch;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    PlayoutBuffer, Reading,
    ::testing::Values(
        Case{"MonoWholeFrames", 1, {960, 960}, 20, {}, {960, 960}, 2},
        Case{"MonoOddRequestsContinueInsideAFrame", 1, {7, 1000, 913}, 20, {}, {7, 1000, 913}, 2},
        Case{"StereoDuplicatesEachSample", 2, {3000, 840}, 20, {}, {3000, 840}, 2},
        Case{"MissingFramePlaysSilenceAndCounts", 1, {960 * 3}, 20, {1}, {960 * 3}, 3},
        // A huge request is cut at the per-read limit; the next read goes on from there.
        Case{"LargeRequestIsCappedPerRead", 1, {960 * 10, 960 * 10}, 4, {}, {960 * 4, 960 * 4}, 8},
        Case{"CapKeepsTheRestOfAStartedFrame", 1, {100, 960 * 3}, 2, {}, {100, 860 + 960 * 2}, 3}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

} // namespace
