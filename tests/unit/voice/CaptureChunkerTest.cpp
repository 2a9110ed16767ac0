/*
 * Checks CaptureChunker, which takes interleaved 16-bit capture bytes in chunks of any size and
 * calls back once for each whole mono frame of kFrameSize floats, scaled by 1/32768. A partial
 * frame stays buffered until later bytes complete it. When one push brings more whole frames than
 * maxBacklog, the oldest are dropped and counted. From the cases a frame is 480 samples: 4800 mono
 * samples give 10 frames.
 */
#include "voice/device/CaptureChunker.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

using namespace parlino::voice;
using namespace parlino::voice::device;

namespace {

// Sample n of the stream carries n (mod 30000) in every channel, so a frame's samples name their
// position and any split, skip or reorder shows.
std::vector<std::byte> stream(std::size_t samples, int channels, std::size_t from = 0)
{
    std::vector<std::byte> out;
    for (std::size_t n = from; n < from + samples; ++n) {
        // Kept under 30000 so every value fits in an int16.
        const auto value = std::int16_t(n % 30000);
        for (int c = 0; c < channels; ++c) {
            std::byte bytes[2];
            // Copied in host byte order, the same way the chunker reads the samples back.
            std::memcpy(bytes, &value, 2);
            out.insert(out.end(), bytes, bytes + 2);
        }
    }
    return out;
}

struct Case
{
    const char* name;
    int channels;
    std::size_t samples;
    std::vector<std::size_t> chunks; // repeated until the stream is used up
    std::size_t maxBacklog;
    // Frames expected from the whole stream.
    std::size_t expectedFrames;
    std::size_t expectedFirstSample; // of the first frame emitted
    std::uint64_t expectedDropped;
};

class Chunking : public ::testing::TestWithParam<Case>
{
};

TEST_P(Chunking, EmitsWholeFramesInOrderAndDropsOnlyBacklog)
{
    const Case& c = GetParam();
    CaptureChunker chunker(c.channels, c.maxBacklog);
    const std::vector<std::byte> bytes = stream(c.samples, c.channels);
    std::vector<std::size_t> firstSamples;
    std::size_t at = 0;
    std::size_t chunk = 0;
    while (at < bytes.size()) {
        // Chunk sizes cycle through the list; the last push is cut to the bytes that remain.
        const std::size_t size = std::min(c.chunks[chunk++ % c.chunks.size()], bytes.size() - at);
        chunker.push(std::span<const std::byte>(bytes).subspan(at, size), [&](ConstFrameView f) {
            // lround recovers the integer sample value from its scaled float.
            const auto first = std::size_t(std::lround(f[0] * 32768.0f));
            for (std::size_t i = 0; i < kFrameSize; ++i)
                ASSERT_FLOAT_EQ(f[i] * 32768.0f, float((first + i) % 30000)) << "sample " << i;
            firstSamples.push_back(first);
        });
        at += size;
    }
    ASSERT_EQ(firstSamples.size(), c.expectedFrames);
    if (!firstSamples.empty()) {
        EXPECT_EQ(firstSamples.front(), c.expectedFirstSample);
        for (std::size_t i = 1; i < firstSamples.size(); ++i)
            EXPECT_EQ(firstSamples[i], firstSamples[i - 1] + kFrameSize) << "frame " << i;
    }
    EXPECT_EQ(chunker.droppedFrames(), c.expectedDropped);
    // Whatever does not fill a frame stays buffered; for example, mono 1000 samples are 2000
    // bytes, which make 2 frames of 960 bytes with 80 bytes left over.
    EXPECT_EQ(chunker.bufferedBytes(),
              (c.samples * std::size_t(c.channels) * 2) % chunker.frameBytes());
}

// Backlog case: 7200 samples in one 14400-byte push are 15 frames; with room for 10, the first
// emitted frame starts at 5 × 480 = 2400. Buffered-partial case: pushes of 240 and 4800 bytes hold
// 2520 samples, or 5 frames plus 120 samples. With room for 4, one frame is dropped, output starts
// at 480, and 240 samples stay buffered at the end.
INSTANTIATE_TEST_SUITE_P(
    CaptureChunker, Chunking,
    ::testing::Values(
        Case{"MonoExactFrames", 1, 4800, {960}, 10, 10, 0, 0},
        Case{"MonoOddByteChunksSplitSamples", 1, 4800, {7}, 10, 10, 0, 0},
        Case{"MonoOneByteAtATime", 1, 1440, {1}, 10, 3, 0, 0},
        Case{"MonoPartialTailStaysBuffered", 1, 1000, {333}, 10, 2, 0, 0},
        Case{"StereoMixedChunks", 2, 4800, {1001, 3, 4096}, 10, 10, 0, 0},
        Case{"StereoSplitInsideAFrame", 2, 2400, {1919, 1}, 10, 5, 0, 0},
        // One delivery of 15 frames with room for 10: the oldest 5 go.
        Case{"BacklogDropsOldestWholeFrames", 1, 7200, {14400}, 10, 10, 2400, 5},
        // A partial frame already buffered is counted into the backlog and dropped first.
        Case{"BacklogCountsBufferedPartialFrame", 1, 2640, {240, 2400 * 2}, 4, 4, 480, 1}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(CaptureChunker, StereoIsDownmixedByAveraging)
{
    // Two channels, with the default backlog.
    CaptureChunker chunker(2);
    std::vector<std::int16_t> samples;
    for (std::size_t i = 0; i < kFrameSize; ++i) {
        samples.push_back(16384);
        samples.push_back(-8192);
    }
    std::vector<float> out;
    chunker.push(std::as_bytes(std::span(samples)),
                 [&](ConstFrameView f) { out.assign(f.begin(), f.end()); });
    ASSERT_EQ(out.size(), kFrameSize);
    for (const float s : out)
        EXPECT_FLOAT_EQ(s, (0.5f - 0.25f) / 2);
}

} // namespace
