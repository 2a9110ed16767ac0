/*
 * Holds at most one link waiting to be opened: a request replaces it, clearing empties it, and
 * pendingLinkChanged fires only on a real change.
 */
#include "stores/LinkOpenStore.h"

namespace parlino::state {

namespace {

// Returns whether the slot changed; T needs ==.
template <typename T> bool replaceIfDifferent(std::optional<T>& slot, const std::optional<T>& value)
{
    if (slot == value)
        return false;
    slot = value;
    return true;
}

} // namespace

void LinkOpenStore::requestLinkOpen(const PendingLink& link)
{
    if (replaceIfDifferent(m_pendingLink, std::optional(link)))
        emit pendingLinkChanged();
}

void LinkOpenStore::clearPendingLink()
{
    if (replaceIfDifferent(m_pendingLink, {}))
        emit pendingLinkChanged();
}

} // namespace parlino::state
