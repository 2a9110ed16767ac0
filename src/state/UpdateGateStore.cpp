/*
 * Holds the gate, emitting changed only when a field differs.
 */
#include "state/UpdateGateStore.h"

namespace parlino::state {

void UpdateGateStore::setGate(const UpdateGate& gate)
{
    if (m_gate == gate)
        return;
    m_gate = gate;
    emit changed();
}

} // namespace parlino::state
