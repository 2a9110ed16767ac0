#pragma once

// The sections of a server's member list: hoisted roles first, then online, then offline.

#include "state/permissions/Permission.h"
#include "state/permissions/RoleRanking.h"

#include <QList>
#include <QString>

namespace parlino::state {

struct MemberGroup
{
    QString key;      // "role:<id>", "online" or "offline"
    QString title;    // the role's name, or the translated section title
    QString titleKey; // dictionary key of the online and offline titles; empty for roles
    QList<Member> members;
};

// A status the list counts as offline: "offline" and values it does not know. A member without
// any status is not offline.
bool countsAsOffline(const QString& status);

QList<MemberGroup> groupMembers(const QList<Member>& members, const QList<Role>& roles,
                                const Translate& translate,
                                const TextCompare& compare = displayTextCompare());

} // namespace parlino::state
