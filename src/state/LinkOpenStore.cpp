#include "state/LinkOpenStore.h"

#include "state/ReplaceIfDifferent.h"

namespace parlino::state {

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
