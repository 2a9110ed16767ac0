/*
 * Keeps the member popout target as an optional and emits popoutChanged only when opening or
 * closing actually changes it, so repeated calls stay silent.
 */
#include "stores/MemberPopoutStore.h"

namespace parlino::state {

namespace {

template <typename T> bool replaceIfDifferent(std::optional<T>& slot, const std::optional<T>& value)
{
    if (slot == value)
        return false;
    slot = value;
    return true;
}

} // namespace

void MemberPopoutStore::openPopout(const MemberPopout& target)
{
    if (replaceIfDifferent(m_popout, std::optional(target)))
        emit popoutChanged();
}

void MemberPopoutStore::closePopout()
{
    if (replaceIfDifferent(m_popout, {}))
        emit popoutChanged();
}

} // namespace parlino::state
