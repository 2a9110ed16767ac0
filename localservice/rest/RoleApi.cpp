#include "core/Core.h"
#include "core/Permissions.h"
#include "rest/Guards.h"
#include "rest/Modules.h"
#include "rest/Router.h"

#include <QRegularExpression>

namespace ls {

namespace {
constexpr int kRoleNameMax = 64;

void rolesChanged(Core& core, const QString& serverId)
{
    core.toServer(serverId, "ServerRolesChanged", QJsonObject{{"serverId", serverId}});
}

bool isOwner(const Core& core, const QString& serverId, const QString& userId)
{
    return core.server(serverId)->value("ownerId").toString() == userId;
}

// Editing a role: the owner always; others need ManageRoles and a rank above the role (the
// default role only needs some rank).
std::optional<Reply> canEditRole(const Core& core, const Request& r, const QJsonObject& role)
{
    const QString serverId = r.param("serverId");
    if (auto e = guards::permission(core, serverId, r.userId, "ManageRoles"))
        return e;
    if (isOwner(core, serverId, r.userId))
        return std::nullopt;
    const int rank = core.rank(serverId, r.userId);
    const bool allowed =
        role.value("isSystemDefault").toBool() ? rank > 0 : role.value("position").toInt() < rank;
    if (!allowed)
        return errors::forbidden("ManageRoles");
    return std::nullopt;
}

std::optional<Reply> findRole(const Core& core, const Request& r, QJsonObject& role)
{
    role = core.store.roles.value(r.param("roleId"));
    if (role.value("serverId").toString() != r.param("serverId"))
        return errors::notFound("roles.not_found", "Role not found.");
    return std::nullopt;
}
} // namespace

void registerRoleRoutes(Router& api, Core& core)
{
    api.add("GET", "/servers/{serverId}/roles", [&core](Request& r) {
        if (auto e = guards::member(core, r.param("serverId"), r.userId))
            return *e;
        QJsonArray out;
        for (const QJsonObject& role : core.rolesOf(r.param("serverId")))
            out.append(core.roleJson(role));
        return Reply::json(out);
    });
    api.add("POST", "/servers/{serverId}/roles", [&core](Request& r) {
        const QString serverId = r.param("serverId");
        if (auto e = guards::permission(core, serverId, r.userId, "ManageRoles"))
            return *e;
        const bool owner = isOwner(core, serverId, r.userId);
        const int rank = core.rank(serverId, r.userId);
        if (!owner && rank <= 0)
            return errors::forbidden("ManageRoles");
        // The new role goes on top of the others, but below the creator's own rank.
        int top = 0;
        for (const QJsonObject& role : core.rolesOf(serverId))
            top = std::max(top, role.value("position").toInt());
        int position = top + 1;
        if (!owner) {
            position = rank;
            for (auto it = core.store.roles.begin(); it != core.store.roles.end(); ++it) {
                QJsonObject& role = it.value();
                if (role.value("serverId").toString() == serverId &&
                    !role.value("isSystemDefault").toBool() &&
                    role.value("position").toInt() >= position)
                    role.insert("position", role.value("position").toInt() + 1);
            }
        }
        const QString id = core.store.newId();
        const QJsonObject role{{"id", id},
                               {"serverId", serverId},
                               {"name", "new role"},
                               {"permissions", QJsonArray()},
                               {"position", position},
                               {"displaySeparately", false},
                               {"mentionable", false},
                               {"isSystemDefault", false},
                               {"seq", double(core.store.nextSeq())}};
        core.store.roles.insert(id, role);
        rolesChanged(core, serverId);
        return Reply::json(core.roleJson(role), 201);
    });
    api.add("PATCH", "/servers/{serverId}/roles/{roleId}", [&core](Request& r) {
        QJsonObject role;
        if (auto e = findRole(core, r, role))
            return *e;
        if (auto e = canEditRole(core, r, role))
            return *e;
        BodyReader in(r.body);
        const auto name =
            in.has("name") ? std::optional(in.text("name", kRoleNameMax)) : std::nullopt;
        const auto color = in.optionalText("colorHex", 7);
        const QStringList granted = in.textList("permissions", false);
        const auto separate = in.optionalBoolean("displaySeparately");
        const auto mentionable = in.optionalBoolean("mentionable");
        if (in.failed())
            return in.error();
        static const QRegularExpression kColor("^#[0-9A-Fa-f]{6}$");
        if (color && !color->isEmpty() && !kColor.match(*color).hasMatch())
            return errors::badField("colorHex", "must be # and six hexadecimal digits");
        for (const QString& p : granted) {
            if (!permissions::isKnown(p))
                return errors::badField("permissions", "unknown permission " + p);
        }
        const QString serverId = r.param("serverId");
        // Nobody but the owner hands out what they do not hold.
        if (!isOwner(core, serverId, r.userId)) {
            const QSet<QString> own = core.serverPermissions(serverId, r.userId);
            for (const QString& p : granted) {
                if (!own.contains(p))
                    return errors::forbidden(p);
            }
        }
        QJsonObject& stored = core.store.roles[role.value("id").toString()];
        if (name && !role.value("isSystemDefault").toBool())
            stored.insert("name", *name);
        if (in.has("colorHex")) {
            if (color && !color->isEmpty())
                stored.insert("colorHex", color->toUpper());
            else
                stored.remove("colorHex");
        }
        if (in.has("permissions")) {
            const QSet<QString> set(granted.begin(), granted.end());
            stored.insert("permissions", QJsonArray::fromStringList(permissions::ordered(set)));
        }
        if (separate)
            stored.insert("displaySeparately", *separate);
        if (mentionable)
            stored.insert("mentionable", *mentionable);
        rolesChanged(core, serverId);
        return Reply::json(core.roleJson(stored));
    });
    api.add("DELETE", "/servers/{serverId}/roles/{roleId}", [&core](Request& r) {
        QJsonObject role;
        if (auto e = findRole(core, r, role))
            return *e;
        if (auto e = canEditRole(core, r, role))
            return *e;
        if (role.value("isSystemDefault").toBool())
            return errors::badField("roleId", "the default role cannot be deleted");
        const QString roleId = role.value("id").toString();
        core.store.roles.remove(roleId);
        for (auto it = core.store.members.begin(); it != core.store.members.end(); ++it) {
            QJsonArray ids = it.value().value("roleIds").toArray();
            for (qsizetype i = ids.size() - 1; i >= 0; --i) {
                if (ids[i].toString() == roleId)
                    ids.removeAt(i);
            }
            it.value().insert("roleIds", ids);
        }
        rolesChanged(core, r.param("serverId"));
        return Reply::none();
    });
    api.add("PUT", "/servers/{serverId}/roles/order", [&core](Request& r) {
        const QString serverId = r.param("serverId");
        if (auto e = guards::permission(core, serverId, r.userId, "ManageRoles"))
            return *e;
        BodyReader in(r.body);
        const QStringList order = in.textList("roleIds", true);
        if (in.failed())
            return in.error();
        QStringList existing;
        for (const QJsonObject& role : core.rolesOf(serverId)) {
            if (!role.value("isSystemDefault").toBool())
                existing << role.value("id").toString();
        }
        if (QSet<QString>(order.begin(), order.end()) !=
                QSet<QString>(existing.begin(), existing.end()) ||
            order.size() != existing.size())
            return errors::badField("roleIds", "must list every non-default role once");
        const bool owner = isOwner(core, serverId, r.userId);
        const int rank = core.rank(serverId, r.userId);
        // Roles at or above the actor's rank must keep their place.
        for (qsizetype i = 0; i < order.size(); ++i) {
            const QJsonObject role = core.store.roles.value(order[i]);
            const int newPosition = int(order.size() - i);
            if (!owner && (role.value("position").toInt() >= rank || newPosition >= rank) &&
                role.value("position").toInt() != newPosition)
                return errors::forbidden("ManageRoles");
        }
        for (qsizetype i = 0; i < order.size(); ++i)
            core.store.roles[order[i]].insert("position", int(order.size() - i));
        rolesChanged(core, serverId);
        return Reply::none();
    });
}

} // namespace ls
