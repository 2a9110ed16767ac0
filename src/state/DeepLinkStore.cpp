#include "state/DeepLinkStore.h"

#include "state/ReplaceIfDifferent.h"

namespace parlino::state {

void DeepLinkStore::setPendingInvite(std::optional<QString> code)
{
    if (replaceIfDifferent(m_pendingInvite, std::move(code)))
        emit changed();
}

void DeepLinkStore::setInvitePreview(std::optional<QString> code)
{
    if (replaceIfDifferent(m_invitePreview, std::move(code)))
        emit changed();
}

void DeepLinkStore::setPendingHandoff(std::optional<PendingHandoff> handoff)
{
    if (replaceIfDifferent(m_pendingHandoff, std::move(handoff)))
        emit changed();
}

void DeepLinkStore::setBusy(bool busy)
{
    if (std::exchange(m_busy, busy) != busy)
        emit changed();
}

void DeepLinkStore::reset()
{
    m_pendingInvite.reset();
    m_invitePreview.reset();
    m_pendingHandoff.reset();
    m_busy = false;
    emit changed();
}

} // namespace parlino::state
