/*
 * Keeps the profile card target as an optional and emits profileChanged only when opening or
 * closing really changes it, so opening the same target twice emits once.
 */
#include "stores/ProfileCardStore.h"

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

void ProfileCardStore::openProfile(const ProfileCardTarget& target)
{
    if (replaceIfDifferent(m_profile, std::optional(target)))
        emit profileChanged();
}

void ProfileCardStore::closeProfile()
{
    if (replaceIfDifferent(m_profile, {}))
        emit profileChanged();
}

} // namespace parlino::state
