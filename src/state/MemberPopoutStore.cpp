#include "state/MemberPopoutStore.h"

#include "state/ReplaceIfDifferent.h"

namespace parlino::state {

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
