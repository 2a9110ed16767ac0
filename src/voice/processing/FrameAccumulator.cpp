/*
 * Takes late denoise answers into the ring of slots and empties the ring.
 */
#include "voice/processing/FrameAccumulator.h"

#include <algorithm>

namespace parlino::voice {

bool FrameAccumulator::complete(std::uint64_t id, ConstFrameView denoised)
{
    // The count drops before any checks, so a rejected answer still frees its awaiting place.
    if (m_awaiting > 0)
        --m_awaiting;
    if (id < m_nextOutputId || id >= m_nextInputId)
        return false;
    Slot& slot = slotFor(id);
    // This rejects the answer when the slot now holds a later frame or the frame was already
    // emitted.
    if (slot.id != id || slot.state != SlotState::Fallback)
        return false;
    std::copy(denoised.begin(), denoised.end(), slot.samples.begin());
    slot.state = SlotState::Ready;
    return true;
}

void FrameAccumulator::reset()
{
    for (Slot& slot : m_slots)
        slot.state = SlotState::Empty;
    m_fill = 0;
    m_awaiting = 0;
    m_nextInputId = 0;
    m_nextOutputId = 0;
}

} // namespace parlino::voice
