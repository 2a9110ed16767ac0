#include "state/permissions/MemberGroups.h"

#include <QHash>
#include <algorithm>

namespace parlino::state {

bool countsAsOffline(const QString& status)
{
    if (status.isEmpty())
        return false;
    return status != QLatin1String("online") && status != QLatin1String("idle") &&
           status != QLatin1String("dnd");
}

QList<MemberGroup> groupMembers(const QList<Member>& members, const QList<Role>& roles,
                                const Translate& translate, const TextCompare& compare)
{
    QHash<QString, QList<Member>> byRole;
    QList<Role> hoisted;
    QList<Member> online;
    QList<Member> offline;
    for (const Member& member : members) {
        if (countsAsOffline(member.status)) {
            offline.append(member);
            continue;
        }
        const auto role = hoistedRole(member, roles, compare);
        if (!role) {
            online.append(member);
            continue;
        }
        if (!byRole.contains(role->id))
            hoisted.append(*role);
        byRole[role->id].append(member);
    }

    const auto byName = [&](const Member& a, const Member& b) {
        return compare(memberDisplayName(a), memberDisplayName(b)) < 0;
    };

    QList<MemberGroup> groups;
    for (const Role& role : sortRoles(hoisted, compare)) {
        QList<Member> list = byRole.value(role.id);
        std::stable_sort(list.begin(), list.end(), byName);
        groups.append({QStringLiteral("role:") + role.id, role.name, QString(), std::move(list)});
    }
    if (!online.isEmpty()) {
        std::stable_sort(online.begin(), online.end(), byName);
        const QString key = QStringLiteral("members.group.online");
        groups.append({QStringLiteral("online"), translate(key), key, std::move(online)});
    }
    if (!offline.isEmpty()) {
        std::stable_sort(offline.begin(), offline.end(), [&](const Member& a, const Member& b) {
            const int ra = highestPosition(a, roles);
            const int rb = highestPosition(b, roles);
            if (ra != rb)
                return ra > rb;
            return byName(a, b);
        });
        const QString key = QStringLiteral("members.group.offline");
        groups.append({QStringLiteral("offline"), translate(key), key, std::move(offline)});
    }
    return groups;
}

} // namespace parlino::state
