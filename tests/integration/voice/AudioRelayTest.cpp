// The media server's fan-out of one published track to its receivers.

#include "livekit/AudioRelay.h"

#include <array>
#include <gtest/gtest.h>

using namespace ls;
using parlino::voice::ConstFrameView;
using parlino::voice::kFrameSize;

namespace {

// Counts delivered frames and keeps the first sample of the latest one, which is enough because
// constantFrame puts the same value in every sample.
class CountingSink final : public parlino::voice::media::AudioFrameSink
{
public:
    void onAudioFrame(ConstFrameView frame) override
    {
        ++frames;
        last = frame[0];
    }
    int frames = 0;
    float last = 0.0F;
};

std::array<float, kFrameSize> constantFrame(float value)
{
    std::array<float, kFrameSize> frame{};
    frame.fill(value);
    return frame;
}

TEST(AudioRelayTest, EveryAttachedOutputGetsEachFrameUntilDetached)
{
    AudioRelay relay;
    auto first = relay.addOutput();
    auto second = relay.addOutput();
    // Never given a sink, so each fan-out below also passes over an output that has nothing
    // attached.
    auto unattached = relay.addOutput();
    CountingSink a;
    CountingSink b;
    first->setSink(&a);
    second->setSink(&b);

    const auto frame = constantFrame(0.25F);
    relay.onAudioFrame(ConstFrameView(frame));
    EXPECT_EQ(a.frames, 1);
    EXPECT_EQ(b.frames, 1);
    EXPECT_FLOAT_EQ(a.last, 0.25F);

    // A null sink detaches the output: a keeps counting while b stays at one.
    second->setSink(nullptr);
    relay.onAudioFrame(ConstFrameView(frame));
    EXPECT_EQ(a.frames, 2);
    EXPECT_EQ(b.frames, 1);

    // A destroyed output is detached too, and a new sink replaces the old one.
    CountingSink c;
    first->setSink(&c);
    relay.onAudioFrame(ConstFrameView(frame));
    EXPECT_EQ(a.frames, 2);
    EXPECT_EQ(c.frames, 1);
    // Dropping the handle destroys the output, so c must not see the next frame.
    first.reset();
    relay.onAudioFrame(ConstFrameView(frame));
    EXPECT_EQ(c.frames, 1);
}

TEST(AudioRelayTest, LevelRisesAtOnceAndFallsGradually)
{
    AudioRelay relay;
    EXPECT_EQ(relay.level(), 0.0F);
    const auto loud = constantFrame(0.5F);
    relay.onAudioFrame(ConstFrameView(loud));
    // Level jumps straight to the 0.5 amplitude of the first loud frame.
    EXPECT_NEAR(relay.level(), 0.5F, 1e-4);
    const auto silence = constantFrame(0.0F);
    relay.onAudioFrame(ConstFrameView(silence));
    // One quiet frame does not end speech...
    EXPECT_GT(relay.level(), 0.4F);
    for (int i = 0; i < 100; ++i)
        relay.onAudioFrame(ConstFrameView(silence));
    // ...a second of silence does.
    EXPECT_LT(relay.level(), 0.01F);
}

TEST(AudioRelayTest, OutputMayOutliveItsRelay)
{
    auto relay = std::make_unique<AudioRelay>();
    auto output = relay->addOutput();
    CountingSink sink;
    output->setSink(&sink);
    // The relay is destroyed while the output still has a sink; setSink on the orphaned output
    // must then still work, and no frame ever reaches the sink.
    relay.reset();
    output->setSink(nullptr);
    EXPECT_EQ(sink.frames, 0);
}

} // namespace
