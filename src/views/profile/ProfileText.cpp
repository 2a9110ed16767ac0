#include "views/profile/ProfileText.h"

#include "i18n/TextCompare.h"
#include "state/AppState.h"
#include "state/permissions/RoleRanking.h"
#include "state/settings/Presence.h"
#include "state/settings/PresenceStore.h"

#include <QVariantMap>
#include <algorithm>

namespace parlino::views {

std::optional<service::Member> findMember(const state::AppState& state, const QString& serverId,
                                          const QString& userId)
{
    for (const QList<service::Member>& list :
         {state.servers.members(serverId), state.servers.memberDirectory(serverId)}) {
        const auto it = std::find_if(list.begin(), list.end(),
                                     [&](const service::Member& m) { return m.userId == userId; });
        if (it != list.end())
            return *it;
    }
    return std::nullopt;
}

QList<service::Role> memberRoles(const service::Member& member, const QList<service::Role>& roles)
{
    QList<service::Role> held;
    for (const service::Role& role : roles) {
        if (!role.isSystemDefault && member.roleIds.contains(role.id))
            held.append(role);
    }
    return state::sortRoles(held);
}

QVariantList roleChips(const QList<service::Role>& roles, const QString& fallback)
{
    QVariantList chips;
    for (const service::Role& role : roles) {
        const QString color =
            role.colorHex && !role.colorHex->isEmpty() ? *role.colorHex : fallback;
        chips.append(QVariantMap{{QStringLiteral("id"), role.id},
                                 {QStringLiteral("name"), role.name},
                                 {QStringLiteral("color"), color}});
    }
    return chips;
}

QString shownPresence(const state::AppState& state, const QString& userId, const QString& status)
{
    const auto& user = state.auth.user();
    if (user && user->id == userId)
        return state::effectivePresence(state::PresenceStore::shared().preference(),
                                        state.realtime.status());
    return state::normalizePresence(status);
}

QPointF popoutPosition(const QRectF& anchor, const QSizeF& card, const QSizeF& window)
{
    const double top =
        std::clamp(anchor.top() - kPopoutRaise, kPopoutMargin,
                   std::max(kPopoutMargin, window.height() - card.height() - kPopoutMargin));
    const double right = anchor.right() + kPopoutGap;
    if (right + card.width() <= window.width() - kPopoutMargin)
        return {right, top};
    const double left =
        std::clamp(anchor.left() - card.width() - kPopoutGap, kPopoutMargin,
                   std::max(kPopoutMargin, window.width() - card.width() - kPopoutMargin));
    return {left, top};
}

bool showsNickname(const std::optional<QString>& nickname, const QString& displayName)
{
    if (!nickname || nickname->trimmed().isEmpty())
        return false;
    i18n::CollationOptions base;
    base.sensitivity = QStringLiteral("base");
    return i18n::compareText(nickname->trimmed(), displayName.trimmed(), std::nullopt, base) != 0;
}

} // namespace parlino::views
