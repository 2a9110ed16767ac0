/*
 * Maps each Permission to its wire name through one ordered table, and derives from that name the
 * dictionary keys, the option list and the editor sections the views show. The table's order is
 * the display order that allPermissions returns and permissionOptions follows. Lookups in both
 * directions scan the table linearly.
 */
#include "state/permissions/Permission.h"

#include <array>
#include <utility>

namespace parlino::state {

namespace {
using P = Permission;

// One row per enumerator, 25 in all. The array size is fixed at 25, so a new permission needs both
// a new row and a larger size here, and a place in a section below for the editor to show it.
constexpr std::array<std::pair<Permission, const char*>, 25> kNames{{
    {P::Administrator, "Administrator"},
    {P::ManageServerSettings, "ManageServerSettings"},
    {P::CreateInvites, "CreateInvites"},
    {P::ManageInvites, "ManageInvites"},
    {P::CreateChannels, "CreateChannels"},
    {P::EditChannels, "EditChannels"},
    {P::DeleteChannels, "DeleteChannels"},
    {P::ManageChannelOrder, "ManageChannelOrder"},
    {P::ManageRoles, "ManageRoles"},
    {P::KickMembers, "KickMembers"},
    {P::MuteMembers, "MuteMembers"},
    {P::MoveMembers, "MoveMembers"},
    {P::ManageMessages, "ManageMessages"},
    {P::AddReactions, "AddReactions"},
    {P::ManageReactions, "ManageReactions"},
    {P::ManageCustomEmoji, "ManageCustomEmoji"},
    {P::UseExternalEmoji, "UseExternalEmoji"},
    {P::BanMembers, "BanMembers"},
    {P::TimeoutMembers, "TimeoutMembers"},
    {P::ViewChannel, "ViewChannel"},
    {P::SendMessages, "SendMessages"},
    {P::ReadMessageHistory, "ReadMessageHistory"},
    {P::Connect, "Connect"},
    {P::Speak, "Speak"},
    {P::Stream, "Stream"},
}};

// Lowercases only the first letter of the wire name, so ManageRoles gives
// "serverPermissions.manageRoles". Callers then append ".label" or ".description".
QString keyStem(Permission permission)
{
    QString name = permissionName(permission);
    name[0] = name[0].toLower();
    return QStringLiteral("serverPermissions.") + name;
}
} // namespace

const QList<Permission>& allPermissions()
{
    // Built once on first call from the table, so it keeps the table's order and every caller
    // shares the same list.
    static const QList<Permission> all = [] {
        QList<Permission> list;
        for (const auto& [permission, name] : kNames)
            list.append(permission);
        return list;
    }();
    return all;
}

QString permissionName(Permission permission)
{
    // Linear scan over the table; a value that has no row yields an empty string.
    for (const auto& [p, name] : kNames) {
        if (p == permission)
            return QString::fromLatin1(name);
    }
    return {};
}

std::optional<Permission> permissionFromName(const QString& name)
{
    // Exact, case-sensitive match against the wire names: "ManageRoles" gives ManageRoles, but
    // "manageRoles" gives nullopt.
    for (const auto& [p, wire] : kNames) {
        if (name == QLatin1String(wire))
            return p;
    }
    return std::nullopt;
}

QString permissionLabelKey(Permission permission)
{
    return keyStem(permission) + QStringLiteral(".label");
}

QString permissionDescriptionKey(Permission permission)
{
    return keyStem(permission) + QStringLiteral(".description");
}

bool holds(const QStringList& names, Permission permission)
{
    // Matches the exact wire name only. Administrator implies nothing here; grants in the
    // permission checks adds that rule.
    return names.contains(permissionName(permission));
}

QList<PermissionOption> permissionOptions(const Translate& translate)
{
    QList<PermissionOption> options;
    // One option per permission in display order. translate runs twice per permission on every
    // call, so the labels follow whatever language is current at that moment.
    for (Permission p : allPermissions()) {
        options.append({p, permissionName(p), translate(permissionLabelKey(p)),
                        translate(permissionDescriptionKey(p))});
    }
    return options;
}

const QList<PermissionSection>& permissionSections()
{
    // Built once. Each of the 25 permissions appears in exactly one section. Within a section, the
    // order listed here, not the table's order, is the order the editor shows.
    static const QList<PermissionSection> sections = [] {
        // Builds keys of the form "serverSettings.permissions.group.<id>.title" and ".body", for
        // example "serverSettings.permissions.group.invites.title".
        const auto section = [](const char* id, QList<Permission> permissions) {
            const QString stem =
                QStringLiteral("serverSettings.permissions.group.") + QString::fromLatin1(id);
            return PermissionSection{stem + QStringLiteral(".title"),
                                     stem + QStringLiteral(".body"), std::move(permissions)};
        };
        return QList<PermissionSection>{
            section("server",
                    {P::Administrator, P::ManageServerSettings, P::CreateChannels, P::EditChannels,
                     P::DeleteChannels, P::ManageChannelOrder, P::ManageRoles}),
            section("invites", {P::CreateInvites, P::ManageInvites}),
            section("moderation", {P::KickMembers, P::MuteMembers, P::BanMembers, P::TimeoutMembers,
                                   P::ManageMessages, P::MoveMembers}),
            section("reactions", {P::AddReactions, P::ManageReactions, P::ManageCustomEmoji,
                                  P::UseExternalEmoji}),
            section("channel", {P::ViewChannel, P::SendMessages, P::ReadMessageHistory, P::Connect,
                                P::Speak, P::Stream}),
        };
    }();
    return sections;
}

} // namespace parlino::state
