#pragma once

// What the member popout and the profile card share: a member looked up in a server, their
// roles as chips, the presence shown for them, and where a popout goes beside its anchor.

#include "service/records/ServerRecords.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariantList>
#include <optional>

namespace parlino::state {
class AppState;
}

namespace parlino::views {

inline constexpr double kPopoutMargin = 16;
inline constexpr double kPopoutGap = 18;
inline constexpr double kPopoutRaise = 24;

// The member list entry, else the directory's.
std::optional<service::Member> findMember(const state::AppState& state, const QString& serverId,
                                          const QString& userId);
// The member's roles without the server's default role, highest first, then by name.
QList<service::Role> memberRoles(const service::Member& member, const QList<service::Role>& roles);
// Each role as {id, name, color}; a role without a colour gets `fallback`.
QVariantList roleChips(const QList<service::Role>& roles, const QString& fallback);
// The presence shown for a user: the user's own published one, else the status given
// (normalised).
QString shownPresence(const state::AppState& state, const QString& userId, const QString& status);
// Top-left corner of a popout of `card` size beside `anchor`, in window coordinates: to the
// right when it fits, else to the left, always inside the window's margins.
QPointF popoutPosition(const QRectF& anchor, const QSizeF& card, const QSizeF& window);
// A nickname is worth showing when it is not blank and differs from the name other than in
// letter case or accents.
bool showsNickname(const std::optional<QString>& nickname, const QString& displayName);

} // namespace parlino::views
