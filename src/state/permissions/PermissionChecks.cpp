/*
 * Decides what the signed-in user may be offered in a server, from the permission lists on the
 * server and channel records and from role ranks. Three rules recur: the owner passes most checks
 * outright, Administrator in a list stands for every permission, and acting on another member or a
 * role needs a strictly higher top role position than the target's. All the moderation checks
 * funnel into canModerate, and the role checks share an owner, actor and ManageRoles gate.
 * inviteTargetServers filters the server list, and canInviteToServer only asks whether that result
 * is empty.
 */
#include "state/permissions/PermissionChecks.h"

#include <algorithm>

namespace parlino::state {

namespace {
// Administrator in the list grants every permission, so a list holding only "Administrator" passes
// any check.
bool grants(const QStringList& names, Permission permission)
{
    return holds(names, Permission::Administrator) || holds(names, permission);
}

// An empty user id never matches, so a signed-in user without an id is never taken for the target.
bool isSelf(const Member& target, const QString& userId)
{
    return !userId.isEmpty() && target.userId == userId;
}

bool canModerate(Permission permission, const Server* server, const QString& userId,
                 const Member* actor, const Member& target, const QList<Role>& roles)
{
    if (!server)
        return false;
    // The owner skips the permission and rank tests, and needs no actor, but still cannot act on
    // themselves.
    if (isServerOwner(server, userId))
        return !isSelf(target, userId);
    // Anyone else needs an acting member, a target who is neither themselves nor the owner, and
    // the permission itself.
    if (!actor || isSelf(target, userId) || !hasServerPermission(server, permission, userId) ||
        target.userId == server->ownerId)
        return false;
    // The actor must rank strictly higher: 5 over 3 passes, but 5 over 5 fails. A member with no
    // counted roles ranks 0, so they can act on no one ranked 0 or above.
    return highestPosition(target, roles) < highestPosition(*actor, roles);
}
} // namespace

bool isServerOwner(const Server* server, const QString& userId)
{
    // An empty id on either side must not make everyone the owner.
    return server && !userId.isEmpty() && server->ownerId == userId;
}

bool hasServerPermission(const Server* server, Permission permission, const QString& userId)
{
    if (!server)
        return false;
    // Ownership counts on its own; otherwise only the server's currentUserPermissions decide.
    return isServerOwner(server, userId) || grants(server->currentUserPermissions, permission);
}

bool hasChannelPermission(const Server* server, const Channel* channel, Permission permission,
                          const QString& userId)
{
    if (!server || !channel)
        return false;
    // Besides ownership, only the channel's effectivePermissions are read; the server-wide list
    // plays no part here.
    return isServerOwner(server, userId) || grants(channel->effectivePermissions, permission);
}

bool canManageMessagesIn(const Server* server, const Channel* channel)
{
    // Either list is enough. A null channel or server simply skips that side, and ownership is not
    // consulted, unlike the checks above.
    return (channel && grants(channel->currentUserPermissions, Permission::ManageMessages)) ||
           (server && grants(server->currentUserPermissions, Permission::ManageMessages));
}

bool canCreateRoles(const Server* server, const QString& userId, const Member* actor,
                    const QList<Role>& roles)
{
    if (isServerOwner(server, userId))
        return true;
    if (!actor || !hasServerPermission(server, Permission::ManageRoles, userId))
        return false;
    // Requires a counted role above position 0. A role manager holding only the default role, or
    // no role at all, ranks 0 and may not create roles.
    return highestPosition(*actor, roles) > 0;
}

bool canEditRole(const Server* server, const QString& userId, const Member* actor, const Role& role,
                 const QList<Role>& roles)
{
    if (isServerOwner(server, userId))
        return true;
    if (!actor || !hasServerPermission(server, Permission::ManageRoles, userId))
        return false;
    const int own = highestPosition(*actor, roles);
    // The default role is editable by anyone ranked above 0. Any other role is editable only when
    // strictly below the user's top: a top of 4 allows a role at 3 but not one at 4.
    return role.isSystemDefault ? own > 0 : role.position < own;
}

QList<Role> assignableRoles(const Server* server, const QString& userId, const Member* actor,
                            const QList<Role>& roles, const TextCompare& compare)
{
    QList<Role> allowed;
    for (const Role& role : roles) {
        // The default role is never assignable, even for the owner. Every other role goes through
        // canEditRole, and the result comes back in rank order.
        if (!role.isSystemDefault && canEditRole(server, userId, actor, role, roles))
            allowed.append(role);
    }
    return sortRoles(std::move(allowed), compare);
}

bool canEditMemberRoles(const Server* server, const QString& userId, const Member* actor,
                        const Member& target, const QList<Role>& roles)
{
    if (isServerOwner(server, userId))
        return true;
    if (!actor || !hasServerPermission(server, Permission::ManageRoles, userId))
        return false;
    // Once ManageRoles is held, the user may edit their own roles without any rank test.
    if (isSelf(target, userId))
        return true;
    // server is non-null here, because hasServerPermission returned true and it returns false for
    // a null server.
    if (target.userId == server->ownerId)
        return false;
    // Same strict rule as moderation: the target must rank below the actor.
    return highestPosition(target, roles) < highestPosition(*actor, roles);
}

bool canKick(const Server* server, const QString& userId, const Member* actor, const Member& target,
             const QList<Role>& roles)
{
    // The moderation checks differ only in which permission they pass to canModerate.
    return canModerate(Permission::KickMembers, server, userId, actor, target, roles);
}

bool canMute(const Server* server, const QString& userId, const Member* actor, const Member& target,
             const QList<Role>& roles)
{
    return canModerate(Permission::MuteMembers, server, userId, actor, target, roles);
}

bool canBan(const Server* server, const QString& userId, const Member* actor, const Member& target,
            const QList<Role>& roles)
{
    return canModerate(Permission::BanMembers, server, userId, actor, target, roles);
}

bool canTimeout(const Server* server, const QString& userId, const Member* actor,
                const Member& target, const QList<Role>& roles)
{
    return canModerate(Permission::TimeoutMembers, server, userId, actor, target, roles);
}

bool canMove(const Server* server, const QString& userId, const Member* actor, const Member& target,
             const QList<Role>& roles)
{
    // Moving oneself skips the actor and rank tests; hasServerPermission still lets the owner
    // through.
    if (isSelf(target, userId))
        return hasServerPermission(server, Permission::MoveMembers, userId);
    return canModerate(Permission::MoveMembers, server, userId, actor, target, roles);
}

QList<Server> inviteTargetServers(const QString& targetUserId, bool targetIsBot,
                                  const QString& userId, const QList<Server>& servers,
                                  const QHash<QString, QList<Member>>& memberLists)
{
    QList<Server> offered;
    // Bots, an empty target id and oneself are never offered any server.
    if (targetIsBot || targetUserId.isEmpty() || targetUserId == userId)
        return offered;
    for (const Server& server : servers) {
        if (!hasServerPermission(&server, Permission::CreateInvites, userId))
            continue;
        // A server whose member list is not loaded is skipped rather than assumed to lack the
        // target.
        const auto list = memberLists.constFind(server.id);
        if (list == memberLists.constEnd())
            continue;
        const bool present = std::any_of(list->begin(), list->end(),
                                         [&](const Member& m) { return m.userId == targetUserId; });
        // Offered servers keep the order of the input list.
        if (!present)
            offered.append(server);
    }
    return offered;
}

bool canInviteToServer(const QString& targetUserId, bool targetIsBot, const QString& userId,
                       const QList<Server>& servers,
                       const QHash<QString, QList<Member>>& memberLists)
{
    // Builds the whole list only to test whether it holds at least one server.
    return !inviteTargetServers(targetUserId, targetIsBot, userId, servers, memberLists).isEmpty();
}

} // namespace parlino::state
