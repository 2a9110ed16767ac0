#include "core/Core.h"
#include "core/Permissions.h"

#include <climits>

namespace ls {

namespace {
QSet<QString> toSet(const QJsonValue& list)
{
    QSet<QString> out;
    for (const QJsonValue& v : list.toArray())
        out.insert(v.toString());
    return out;
}

QSet<QString> everything()
{
    const QStringList& names = permissions::all();
    return QSet<QString>(names.begin(), names.end());
}

// One layer of rules (a category's or a channel's): everyone, then roles, then the member.
void applyRules(QSet<QString>& granted, const QJsonArray& rules, const QSet<QString>& roleIds,
                const QString& defaultRoleId, const QString& userId)
{
    QSet<QString> roleAllow;
    QSet<QString> roleDeny;
    for (const QJsonValue& value : rules) {
        const QJsonObject rule = value.toObject();
        const QString type = rule.value("targetType").toString();
        const bool everyone =
            type == "Everyone" ||
            (type == "Role" && rule.value("targetRoleId").toString() == defaultRoleId);
        if (everyone) {
            granted.subtract(toSet(rule.value("denyPermissions")));
            granted.unite(toSet(rule.value("allowPermissions")));
        } else if (type == "Role" && roleIds.contains(rule.value("targetRoleId").toString())) {
            roleAllow.unite(toSet(rule.value("allowPermissions")));
            roleDeny.unite(toSet(rule.value("denyPermissions")));
        }
    }
    granted.subtract(roleDeny);
    granted.unite(roleAllow);
    for (const QJsonValue& value : rules) {
        const QJsonObject rule = value.toObject();
        if (rule.value("targetType").toString() == "Member" &&
            rule.value("targetUserId").toString() == userId) {
            granted.subtract(toSet(rule.value("denyPermissions")));
            granted.unite(toSet(rule.value("allowPermissions")));
        }
    }
}
} // namespace

QSet<QString> Core::serverPermissions(const QString& serverId, const QString& userId) const
{
    const QJsonObject* s = server(serverId);
    const QJsonObject* m = member(serverId, userId);
    if (!s || !m)
        return {};
    if (s->value("ownerId").toString() == userId)
        return everything();
    QSet<QString> granted;
    const QSet<QString> roleIds = toSet(m->value("roleIds"));
    for (const QJsonObject& role : rolesOf(serverId)) {
        if (role.value("isSystemDefault").toBool() || roleIds.contains(role.value("id").toString()))
            granted.unite(toSet(role.value("permissions")));
    }
    if (granted.contains("Administrator"))
        return everything();
    return granted;
}

QSet<QString> Core::channelPermissions(const QString& channelId, const QString& userId) const
{
    const QJsonObject* c = channel(channelId);
    if (!c)
        return {};
    const QString serverId = c->value("serverId").toString();
    QSet<QString> granted = serverPermissions(serverId, userId);
    if (granted.isEmpty() || granted.contains("Administrator"))
        return granted;
    const QSet<QString> roleIds = toSet(member(serverId, userId)->value("roleIds"));
    const QString defaultRole = defaultRoleId(serverId);
    const QString categoryId = c->value("categoryId").toString();
    if (!categoryId.isEmpty()) {
        applyRules(granted,
                   store.overrides.value("category/" + categoryId).value("overrides").toArray(),
                   roleIds, defaultRole, userId);
    }
    applyRules(granted, store.overrides.value("channel/" + channelId).value("overrides").toArray(),
               roleIds, defaultRole, userId);
    return granted;
}

bool Core::hasServerPermission(const QString& serverId, const QString& userId,
                               const QString& permission) const
{
    return serverPermissions(serverId, userId).contains(permission);
}

bool Core::hasChannelPermission(const QString& channelId, const QString& userId,
                                const QString& permission) const
{
    return channelPermissions(channelId, userId).contains(permission);
}

int Core::rank(const QString& serverId, const QString& userId) const
{
    const QJsonObject* s = server(serverId);
    const QJsonObject* m = member(serverId, userId);
    if (!s || !m)
        return -1;
    if (s->value("ownerId").toString() == userId)
        return INT_MAX;
    const QSet<QString> roleIds = toSet(m->value("roleIds"));
    int best = 0;
    for (const QJsonObject& role : rolesOf(serverId)) {
        if (!role.value("isSystemDefault").toBool() &&
            roleIds.contains(role.value("id").toString()))
            best = std::max(best, role.value("position").toInt());
    }
    return best;
}

bool Core::outranks(const QString& serverId, const QString& actorId, const QString& targetId) const
{
    if (actorId == targetId)
        return false;
    const QJsonObject* s = server(serverId);
    if (!s || s->value("ownerId").toString() == targetId)
        return false;
    return rank(serverId, actorId) > rank(serverId, targetId);
}

} // namespace ls
