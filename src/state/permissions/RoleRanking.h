#pragma once

// Role order and the rank, colour and name a member shows, over the server's role list. Roles a
// member holds that the list does not know, and the server's default role, never count.

#include "i18n/Language.h"
#include "service/records/ServerRecords.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace parlino::state {

using service::Member;
using service::Role;

// Negative, zero or positive like QString::compare; names compare in the display language.
using TextCompare = std::function<int(const QString&, const QString&)>;

// i18n::compareText in the given display language, by default the one shown when this is called
// (never the system's locale): case and accents ignored, digit runs as numbers.
TextCompare displayTextCompare(std::optional<i18n::Language> language = std::nullopt);

// By position, highest first; equal positions by name.
QList<Role> sortRoles(QList<Role> roles, const TextCompare& compare = displayTextCompare());

// The nickname when there is one, else the shown name.
QString memberDisplayName(const Member& member);

std::optional<Role> highestRole(const Member& member, const QList<Role>& roles,
                                const TextCompare& compare = displayTextCompare());
// Position of the top role; 0 without one.
int highestPosition(const Member& member, const QList<Role>& roles);
// Top role among those shown separately in the member list.
std::optional<Role> hoistedRole(const Member& member, const QList<Role>& roles,
                                const TextCompare& compare = displayTextCompare());
// Colour of the top role that has one.
std::optional<QString> memberColor(const Member& member, const QList<Role>& roles,
                                   const TextCompare& compare = displayTextCompare());

} // namespace parlino::state
