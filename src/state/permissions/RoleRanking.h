#pragma once

// Role order and the rank, colour and name a member shows, over the server's role list. Roles a
// member holds that the list does not know, and the server's default role, never count.

#include "service/records/ServerRecords.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <functional>
#include <optional>

namespace parlino::state {

using service::Member;
using service::Role;

// Negative, zero or positive like QString::compare; names compare in the display language.
using TextCompare = std::function<int(const QString&, const QString&)>;

// Case-insensitive, numeric-aware collation in the given locale (so "anna" equals "Anna").
TextCompare localeTextCompare(const QLocale& locale = QLocale());

// By position, highest first; equal positions by name.
QList<Role> sortRoles(QList<Role> roles, const TextCompare& compare = localeTextCompare());

// The nickname when there is one, else the shown name.
QString memberDisplayName(const Member& member);

std::optional<Role> highestRole(const Member& member, const QList<Role>& roles,
                                const TextCompare& compare = localeTextCompare());
// Position of the top role; 0 without one.
int highestPosition(const Member& member, const QList<Role>& roles);
// Top role among those shown separately in the member list.
std::optional<Role> hoistedRole(const Member& member, const QList<Role>& roles,
                                const TextCompare& compare = localeTextCompare());
// Colour of the top role that has one.
std::optional<QString> memberColor(const Member& member, const QList<Role>& roles,
                                   const TextCompare& compare = localeTextCompare());

} // namespace parlino::state
