#pragma once

// What the signed-in user may do in a server, read from the permission lists the service sends
// and the role ranks. The service enforces every permission itself; these checks only decide
// what the interface offers. Absent inputs (no server, no acting member) never grant anything.

#include "service/records/ServerRecords.h"
#include "state/permissions/Permission.h"
#include "state/permissions/RoleRanking.h"

#include <QHash>
#include <QList>
#include <QString>

namespace parlino::state {

using service::Channel;
using service::Server;

bool isServerOwner(const Server* server, const QString& userId);

// Owner, or the server's list holds Administrator or the permission.
bool hasServerPermission(const Server* server, Permission permission, const QString& userId);
// Owner, or the channel's effectivePermissions hold Administrator or the permission.
bool hasChannelPermission(const Server* server, const Channel* channel, Permission permission,
                          const QString& userId);
// The channel's or the server's list holds Administrator or ManageMessages; ownership alone
// does not count here.
bool canManageMessagesIn(const Server* server, const Channel* channel);

bool canCreateRoles(const Server* server, const QString& userId, const Member* actor,
                    const QList<Role>& roles);
// Edit, delete, reorder or assign the role.
bool canEditRole(const Server* server, const QString& userId, const Member* actor, const Role& role,
                 const QList<Role>& roles);
// The non-default roles the user may assign, in rank order.
QList<Role> assignableRoles(const Server* server, const QString& userId, const Member* actor,
                            const QList<Role>& roles,
                            const TextCompare& compare = displayTextCompare());
bool canEditMemberRoles(const Server* server, const QString& userId, const Member* actor,
                        const Member& target, const QList<Role>& roles);

// Moderation of a target member: the owner acts on everyone but themselves; anyone else needs
// the permission and a strictly higher rank than the target, and never acts on the owner.
bool canKick(const Server* server, const QString& userId, const Member* actor, const Member& target,
             const QList<Role>& roles);
bool canMute(const Server* server, const QString& userId, const Member* actor, const Member& target,
             const QList<Role>& roles);
bool canBan(const Server* server, const QString& userId, const Member* actor, const Member& target,
            const QList<Role>& roles);
bool canTimeout(const Server* server, const QString& userId, const Member* actor,
                const Member& target, const QList<Role>& roles);
// Moving oneself needs only MoveMembers.
bool canMove(const Server* server, const QString& userId, const Member* actor, const Member& target,
             const QList<Role>& roles);

// Servers a user could be invited to: those where the signed-in user may create invites and
// whose loaded member list does not hold the target. Servers without a loaded list are left out.
QList<Server> inviteTargetServers(const QString& targetUserId, bool targetIsBot,
                                  const QString& userId, const QList<Server>& servers,
                                  const QHash<QString, QList<Member>>& memberLists);
bool canInviteToServer(const QString& targetUserId, bool targetIsBot, const QString& userId,
                       const QList<Server>& servers,
                       const QHash<QString, QList<Member>>& memberLists);

} // namespace parlino::state
