/*
 * Ranks a member's roles against the server's role list and picks from them the top role, the top
 * position, the hoisted role and the colour the member shows, and also gives the shown name. Each
 * picker filters with rankedRoles, sorts by position and then name with sortRoles, and takes the
 * first result. highestPosition skips the sort, since it needs only the number.
 */
#include "state/permissions/RoleRanking.h"

#include "i18n/TextCompare.h"

#include <algorithm>

namespace parlino::state {

namespace {
// The member's roles known to the server, default role left out, in rank order.
QList<Role> rankedRoles(const Member& member, const QList<Role>& roles,
                        const std::function<bool(const Role&)>& keep, const TextCompare& compare)
{
    QList<Role> held;
    // Walking the server's list, not member.roleIds, drops ids the list does not know and keeps
    // each known role at most once.
    for (const Role& role : roles) {
        if (!role.isSystemDefault && member.roleIds.contains(role.id) && keep(role))
            held.append(role);
    }
    return sortRoles(std::move(held), compare);
}

std::optional<Role> topOf(const QList<Role>& ranked)
{
    if (ranked.isEmpty())
        return std::nullopt;
    return ranked.first();
}
} // namespace

TextCompare displayTextCompare(std::optional<i18n::Language> language)
{
    // Taken once: a sort compares many pairs, all in the same language.
    const i18n::Language shown = language.value_or(i18n::currentLocale());
    return [shown](const QString& a, const QString& b) { return i18n::compareText(a, b, shown); };
}

QList<Role> sortRoles(QList<Role> roles, const TextCompare& compare)
{
    // The sort is stable, so roles with equal position and equal names keep their input order.
    std::stable_sort(roles.begin(), roles.end(), [&](const Role& a, const Role& b) {
        if (a.position != b.position)
            return a.position > b.position;
        return compare(a.name, b.name) < 0;
    });
    return roles;
}

QString memberDisplayName(const Member& member)
{
    // A blank nickname would show an empty name; treat it as none.
    if (member.nickname && !member.nickname->trimmed().isEmpty())
        return *member.nickname;
    return member.displayName;
}

std::optional<Role> highestRole(const Member& member, const QList<Role>& roles,
                                const TextCompare& compare)
{
    return topOf(rankedRoles(
        member, roles, [](const Role&) { return true; }, compare));
}

int highestPosition(const Member& member, const QList<Role>& roles)
{
    // Only the position matters here, so no names need comparing.
    std::optional<int> best;
    for (const Role& role : roles) {
        if (!role.isSystemDefault && member.roleIds.contains(role.id))
            best = std::max(best.value_or(role.position), role.position);
    }
    return best.value_or(0);
}

std::optional<Role> hoistedRole(const Member& member, const QList<Role>& roles,
                                const TextCompare& compare)
{
    return topOf(rankedRoles(
        member, roles, [](const Role& r) { return r.displaySeparately; }, compare));
}

std::optional<QString> memberColor(const Member& member, const QList<Role>& roles,
                                   const TextCompare& compare)
{
    // Roles with no colour or an empty one are skipped, so a colourless top role does not hide the
    // colour of a lower role.
    const auto top = topOf(rankedRoles(
        member, roles, [](const Role& r) { return r.colorHex && !r.colorHex->isEmpty(); },
        compare));
    if (!top)
        return std::nullopt;
    return top->colorHex;
}

} // namespace parlino::state
