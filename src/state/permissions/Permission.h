#pragma once

// The server permission names, in the role editor's display order, and their dictionary keys.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace parlino::state {

enum class Permission {
    Administrator,
    ManageServerSettings,
    CreateInvites,
    ManageInvites,
    CreateChannels,
    EditChannels,
    DeleteChannels,
    ManageChannelOrder,
    ManageRoles,
    KickMembers,
    MuteMembers,
    MoveMembers,
    ManageMessages,
    AddReactions,
    ManageReactions,
    ManageCustomEmoji,
    UseExternalEmoji,
    BanMembers,
    TimeoutMembers,
    ViewChannel,
    SendMessages,
    ReadMessageHistory,
    Connect,
    Speak,
    Stream,
};

using Translate = std::function<QString(const QString& key)>;

// Every permission in display order.
const QList<Permission>& allPermissions();
// The wire name, e.g. "ManageRoles".
QString permissionName(Permission permission);
std::optional<Permission> permissionFromName(const QString& name);
// "serverPermissions.manageRoles.label" and "... .description".
QString permissionLabelKey(Permission permission);
QString permissionDescriptionKey(Permission permission);

// True when the wire list holds the permission.
bool holds(const QStringList& names, Permission permission);

struct PermissionOption
{
    Permission permission;
    QString value; // wire name
    QString label;
    QString description;
};

QList<PermissionOption> permissionOptions(const Translate& translate);

// A section of the rule editors: its title and body keys and its permissions, in order.
struct PermissionSection
{
    QString titleKey;
    QString bodyKey;
    QList<Permission> permissions;
};

const QList<PermissionSection>& permissionSections();

} // namespace parlino::state
