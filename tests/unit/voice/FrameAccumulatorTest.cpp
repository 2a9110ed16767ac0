#include "voice/processing/FrameAccumulator.h"

#include <gtest/gtest.h>
#include <map>
#include <random>

using namespace parlino::voice;
using Handoff = FrameAccumulator::Handoff;

namespace {

// Input sample n carries the value n + 1, so a frame's first sample names its id and position;
// "denoising" negates a frame, so the sign tells which version was emitted.
std::vector<float> ramp(std::size_t from, std::size_t count)
{
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < count; ++i)
        samples[i] = float(from + i + 1);
    return samples;
}

struct Emitted
{
    std::uint64_t id;
    bool denoised;
};

// Feeds blocks and checks every emitted frame is one whole, unmixed input frame.
class Harness
{
public:
    FrameAccumulator frames;
    std::vector<Emitted> emitted;
    std::size_t pushed = 0;

    template <typename Denoise> void push(std::size_t count, Denoise&& denoise)
    {
        const std::vector<float> block = ramp(pushed, count);
        pushed += count;
        frames.push(block, denoise, [this](ConstFrameView frame) { record(frame); });
    }
    void pushFrames(std::size_t count, Handoff handoff)
    {
        push(count * kFrameSize, [handoff](std::uint64_t, FrameView frame) {
            if (handoff == Handoff::Ready)
                negate(frame);
            return handoff;
        });
    }
    static void negate(FrameView frame)
    {
        for (float& s : frame)
            s = -s;
    }
    static std::array<float, kFrameSize> denoisedFrame(std::uint64_t id)
    {
        std::array<float, kFrameSize> frame;
        for (std::size_t i = 0; i < kFrameSize; ++i)
            frame[i] = -float(id * kFrameSize + i + 1);
        return frame;
    }

private:
    void record(ConstFrameView frame)
    {
        const bool denoised = frame[0] < 0;
        const auto first = std::size_t(std::abs(frame[0])) - 1;
        ASSERT_EQ(first % kFrameSize, 0u) << "frame does not start on a frame boundary";
        for (std::size_t i = 0; i < kFrameSize; ++i)
            ASSERT_EQ(std::abs(frame[i]), float(first + i + 1)) << "sample " << i;
        emitted.push_back({first / kFrameSize, denoised});
    }
};

class BlockSizes : public ::testing::TestWithParam<std::size_t>
{
};

TEST_P(BlockSizes, InlineDenoisingEmitsEveryFrameInOrderAsSoonAsItIsFull)
{
    Harness h;
    std::size_t calls = 0;
    for (int block = 0; block < 40; ++block) {
        h.push(GetParam(), [&calls](std::uint64_t id, FrameView frame) {
            EXPECT_EQ(id, calls++);
            Harness::negate(frame);
            return Handoff::Ready;
        });
        // No frame is held back beyond the one still filling.
        ASSERT_EQ(h.emitted.size(), h.pushed / kFrameSize);
        ASSERT_EQ(h.frames.buffered(), h.pushed % kFrameSize);
    }
    for (std::size_t i = 0; i < h.emitted.size(); ++i) {
        EXPECT_EQ(h.emitted[i].id, i);
        EXPECT_TRUE(h.emitted[i].denoised);
    }
}

INSTANTIATE_TEST_SUITE_P(Device, BlockSizes, ::testing::Values(1, 128, 441, 480, 512, 960, 4096));

TEST(FrameAccumulator, LaggingDenoiseFallsBackToTheRawFrameAfterTwoFrames)
{
    Harness h;
    h.pushFrames(2, Handoff::Pending);
    EXPECT_TRUE(h.emitted.empty()); // still within the target delay
    h.pushFrames(1, Handoff::Pending);
    ASSERT_EQ(h.emitted.size(), 1u);
    EXPECT_EQ(h.emitted[0].id, 0u);
    EXPECT_FALSE(h.emitted[0].denoised);
    h.pushFrames(2, Handoff::Pending);
    ASSERT_EQ(h.emitted.size(), 3u);
    EXPECT_EQ(h.emitted[2].id, 2u);
}

TEST(FrameAccumulator, CompletionInTimeReplacesTheFallback)
{
    Harness h;
    h.pushFrames(2, Handoff::Pending);
    // Frame 1 comes back before frame 0: it waits so that order holds.
    EXPECT_TRUE(h.frames.complete(1, Harness::denoisedFrame(1)));
    EXPECT_TRUE(h.frames.complete(0, Harness::denoisedFrame(0)));
    EXPECT_EQ(h.frames.awaiting(), 0u);
    EXPECT_TRUE(h.emitted.empty()); // emitted on the capture clock, at the next push
    h.push(1, [](std::uint64_t, FrameView) { return Handoff::Pending; });
    ASSERT_EQ(h.emitted.size(), 2u);
    EXPECT_EQ(h.emitted[0].id, 0u);
    EXPECT_TRUE(h.emitted[0].denoised);
    EXPECT_EQ(h.emitted[1].id, 1u);
    EXPECT_TRUE(h.emitted[1].denoised);
}

TEST(FrameAccumulator, LateOrUnknownCompletionIsDroppedAndNeverEmittedTwice)
{
    Harness h;
    h.pushFrames(3, Handoff::Pending); // frame 0 went out raw
    ASSERT_EQ(h.emitted.size(), 1u);
    EXPECT_FALSE(h.frames.complete(0, Harness::denoisedFrame(0)));
    EXPECT_FALSE(h.frames.complete(7, Harness::denoisedFrame(7))); // never queued
    EXPECT_EQ(h.frames.awaiting(), 1u);                            // never below zero either
    EXPECT_FALSE(h.frames.complete(9, Harness::denoisedFrame(9)));
    EXPECT_FALSE(h.frames.complete(9, Harness::denoisedFrame(9)));
    EXPECT_EQ(h.frames.awaiting(), 0u);
    // Frames 1 and 2 still wait for their answers, ahead of the ready frames 3 and 4.
    h.pushFrames(2, Handoff::Ready);
    ASSERT_EQ(h.emitted.size(), 5u);
    for (std::uint64_t id = 0; id < 5; ++id) {
        EXPECT_EQ(h.emitted[id].id, id);
        EXPECT_EQ(h.emitted[id].denoised, id >= 3);
    }
}

TEST(FrameAccumulator, SixFramesAwaitingDenoisingMakeNewFramesSkipIt)
{
    Harness h;
    std::size_t calls = 0;
    auto pending = [&calls](std::uint64_t, FrameView) {
        ++calls;
        return Handoff::Pending;
    };
    h.push(10 * kFrameSize, pending);
    EXPECT_EQ(calls, FrameAccumulator::kMaxAwaiting);
    EXPECT_EQ(h.frames.awaiting(), FrameAccumulator::kMaxAwaiting);
    // Frames 6..9 went straight to ready, so nothing waits behind the raw fallbacks.
    ASSERT_EQ(h.emitted.size(), 10u);
    for (std::uint64_t id = 0; id < 10; ++id)
        EXPECT_EQ(h.emitted[id].id, id);

    // One late answer frees a place: the next frame is handed to denoising again.
    EXPECT_FALSE(h.frames.complete(0, Harness::denoisedFrame(0)));
    h.push(kFrameSize, pending);
    EXPECT_EQ(calls, FrameAccumulator::kMaxAwaiting + 1);
}

TEST(FrameAccumulator, DisabledFramesSkipDenoisingUntilEnabled)
{
    Harness h;
    std::size_t calls = 0;
    auto denoise = [&calls](std::uint64_t, FrameView frame) {
        ++calls;
        Harness::negate(frame);
        return Handoff::Ready;
    };
    h.frames.setEnabled(false);
    h.push(2 * kFrameSize, denoise);
    EXPECT_EQ(calls, 0u);
    ASSERT_EQ(h.emitted.size(), 2u);
    EXPECT_FALSE(h.emitted[1].denoised);
    h.frames.setEnabled(true);
    h.push(kFrameSize, denoise);
    EXPECT_EQ(calls, 1u);
    EXPECT_TRUE(h.emitted.back().denoised);
}

TEST(FrameAccumulator, AnyScheduleKeepsCaptureOrderAndTheDelayBound)
{
    // Random block sizes, inline or deferred denoising, answers after random delays, some
    // never: every frame comes out exactly once, in order, at most two frames behind.
    std::mt19937 random(7);
    Harness h;
    std::multimap<std::size_t, std::uint64_t> answers; // due at frame count -> id
    for (int step = 0; step < 3000; ++step) {
        const std::size_t block = 1 + random() % 1500;
        h.push(block, [&](std::uint64_t id, FrameView frame) {
            switch (random() % 4) {
            case 0:
                Harness::negate(frame);
                return Handoff::Ready;
            case 3:
                return Handoff::Pending; // lost
            default:
                answers.emplace(id + random() % 5, id);
                return Handoff::Pending;
            }
        });
        const std::size_t queued = h.pushed / kFrameSize;
        for (auto it = answers.begin(); it != answers.end() && it->first < queued;) {
            h.frames.complete(it->second, Harness::denoisedFrame(it->second));
            it = answers.erase(it);
        }
        ASSERT_LE(queued - h.emitted.size(), FrameAccumulator::kTargetDelayFrames);
    }
    for (std::size_t i = 0; i < h.emitted.size(); ++i)
        ASSERT_EQ(h.emitted[i].id, i);
}

TEST(FrameAccumulator, ResetStartsOverAtFrameZero)
{
    Harness h;
    h.pushFrames(2, Handoff::Pending);
    h.push(100, [](std::uint64_t, FrameView) { return Handoff::Ready; });
    h.frames.reset();
    EXPECT_EQ(h.frames.buffered(), 0u);
    EXPECT_EQ(h.frames.awaiting(), 0u);
    EXPECT_EQ(h.frames.nextInputId(), 0u);
    std::vector<std::uint64_t> ids;
    const std::vector<float> block(kFrameSize, 0.5f);
    h.frames.push(
        block,
        [&ids](std::uint64_t id, FrameView) {
            ids.push_back(id);
            return Handoff::Ready;
        },
        [](ConstFrameView frame) { EXPECT_EQ(frame[0], 0.5f); });
    EXPECT_EQ(ids, std::vector<std::uint64_t>{0});
}

} // namespace
