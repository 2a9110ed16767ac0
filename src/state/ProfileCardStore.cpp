#include "state/ProfileCardStore.h"

#include "state/ReplaceIfDifferent.h"

namespace parlino::state {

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
