#pragma once

#include "media/AudioFrame.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace parlino::voice {

// Turns capture blocks of any size into 480-sample frames, hands each frame to a denoise step and
// emits the frames in capture order. A frame whose denoising has not come back once more than two
// later frames are queued is emitted undenoised; with six frames awaiting denoising, new frames
// skip it; while disabled, frames skip it too. Pure and single-threaded: the owner decides where
// denoising runs (inline on the capture thread, or elsewhere and finished with complete()).
class FrameAccumulator
{
public:
    static constexpr std::uint64_t kTargetDelayFrames = 2;
    static constexpr std::size_t kMaxAwaiting = 6;

    // What the denoise step did with the frame it was given.
    enum class Handoff {
        Ready,   // the frame now holds what to emit
        Pending, // the step copied it and will call complete(); the frame stays as the fallback
    };

    // denoise(std::uint64_t id, FrameView frame) -> Handoff; sink(ConstFrameView frame).
    template <typename Denoise, typename Sink>
    void push(std::span<const float> block, Denoise&& denoise, Sink&& sink);

    // The denoised frame for id. False when it comes too late (its fallback was already emitted)
    // or names no frame awaiting denoising; the frame then is dropped.
    bool complete(std::uint64_t id, ConstFrameView denoised);

    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isEnabled() const { return m_enabled; }
    std::size_t awaiting() const { return m_awaiting; }
    // Samples of the frame being filled.
    std::size_t buffered() const { return m_fill; }
    std::uint64_t nextInputId() const { return m_nextInputId; }
    std::uint64_t nextOutputId() const { return m_nextOutputId; }

    void reset();

private:
    enum class SlotState { Empty, Filling, Fallback, Ready };
    struct Slot
    {
        std::uint64_t id = 0;
        SlotState state = SlotState::Empty;
        std::array<float, kFrameSize> samples{};
    };
    // At most kTargetDelayFrames + 2 frames are alive at once (see drain()).
    static constexpr std::size_t kSlots = 8;

    Slot& slotFor(std::uint64_t id) { return m_slots[id % kSlots]; }
    bool skipsDenoising() const { return !m_enabled || m_awaiting >= kMaxAwaiting; }
    template <typename Sink> void drain(Sink& sink);

    std::array<Slot, kSlots> m_slots{};
    std::size_t m_fill = 0;
    std::size_t m_awaiting = 0;
    std::uint64_t m_nextInputId = 0;
    std::uint64_t m_nextOutputId = 0;
    bool m_enabled = true;
};

template <typename Denoise, typename Sink>
void FrameAccumulator::push(std::span<const float> block, Denoise&& denoise, Sink&& sink)
{
    while (!block.empty()) {
        Slot& slot = slotFor(m_nextInputId);
        if (m_fill == 0) {
            slot.id = m_nextInputId;
            slot.state = SlotState::Filling;
        }
        const std::size_t take = std::min(block.size(), kFrameSize - m_fill);
        std::copy_n(block.begin(), take, slot.samples.begin() + m_fill);
        block = block.subspan(take);
        m_fill += take;
        if (m_fill < kFrameSize)
            break;

        m_fill = 0;
        ++m_nextInputId;
        if (skipsDenoising()) {
            slot.state = SlotState::Ready;
        } else if (denoise(slot.id, FrameView(slot.samples)) == Handoff::Ready) {
            slot.state = SlotState::Ready;
        } else {
            slot.state = SlotState::Fallback;
            ++m_awaiting;
        }
        drain(sink);
    }
    // Answers that came in since the last block go out on this one.
    drain(sink);
}

template <typename Sink> void FrameAccumulator::drain(Sink& sink)
{
    // Emits while the head is ready, or undenoised once more than kTargetDelayFrames frames were
    // queued after it. Afterwards at most kTargetDelayFrames frames wait, so with the one being
    // filled no more than kTargetDelayFrames + 2 slots are in use.
    while (m_nextOutputId < m_nextInputId) {
        Slot& head = slotFor(m_nextOutputId);
        const bool late = m_nextInputId - m_nextOutputId > kTargetDelayFrames;
        if (head.state != SlotState::Ready && !(head.state == SlotState::Fallback && late))
            return;
        head.state = SlotState::Empty;
        ++m_nextOutputId;
        sink(ConstFrameView(head.samples));
    }
}

} // namespace parlino::voice
