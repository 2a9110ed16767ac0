#pragma once

#include "service/records/ServerRecords.h"

#include <QStringList>

namespace parlino::test {

inline service::Role role(QString id, int position, QString name, bool hoisted = false,
                          std::optional<QString> color = std::nullopt, bool isDefault = false)
{
    service::Role r;
    r.id = std::move(id);
    r.name = std::move(name);
    r.position = position;
    r.displaySeparately = hoisted;
    r.colorHex = std::move(color);
    r.isSystemDefault = isDefault;
    return r;
}

inline service::Member member(QString userId, QStringList roleIds, QString status = "online",
                              QString displayName = {})
{
    service::Member m;
    m.userId = userId;
    m.displayName = displayName.isEmpty() ? userId : displayName;
    m.roleIds = std::move(roleIds);
    m.status = std::move(status);
    return m;
}

// A server owned by "owner" whose signed-in user holds the given permissions.
inline service::Server server(QStringList permissions)
{
    service::Server s;
    s.id = "s1";
    s.ownerId = "owner";
    s.currentUserPermissions = std::move(permissions);
    return s;
}

// The default role at 0, and ranks 2, 4, 5 and a second role at 5.
inline QList<service::Role> standardRoles()
{
    return {role("everyone", 0, "@everyone", false, std::nullopt, true),
            role("colour", 2, "Colour", false, QString("#112233")),
            role("helpers", 4, "Helpers", true), role("mods", 5, "Mods", true, QString("#AABBCC")),
            role("peers", 5, "Peers")};
}

} // namespace parlino::test
