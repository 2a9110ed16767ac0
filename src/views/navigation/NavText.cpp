#include "views/navigation/NavText.h"

#include <QRegularExpression>

namespace parlino::views {

QString serverInitials(const QString& name)
{
    QString initials;
    for (const QString& word : name.split(QLatin1Char(' '))) {
        if (word.isEmpty())
            continue;
        initials += word.front();
        if (initials.size() == 2)
            break;
    }
    return initials.toUpper();
}

QString inviteInitials(const QString& name)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QString initials;
    for (const QString& word : name.split(blanks, Qt::SkipEmptyParts)) {
        initials += word.front();
        if (initials.size() == 2)
            break;
    }
    return initials.toUpper();
}

QString countBadge(int count)
{
    if (count <= 0)
        return {};
    return count > 99 ? QStringLiteral("99+") : QString::number(count);
}

int homeBadgeCount(int unreadNotifications, const QList<int>& channelCounts)
{
    int total = std::max(0, unreadNotifications);
    for (int count : channelCounts)
        total += std::max(0, count);
    return total;
}

std::optional<QString> inviteCodeInMessage(const QString& content)
{
    static const QLatin1String prefix("parlino-invite:");
    const QString trimmed = content.trimmed();
    if (!trimmed.startsWith(prefix))
        return std::nullopt;
    const QString code = trimmed.mid(prefix.size()).trimmed();
    if (code.isEmpty())
        return std::nullopt;
    return code;
}

InviteState inviteState(const service::InvitePreview& invite, const QDateTime& now)
{
    std::optional<QDateTime> expiresAt;
    if (invite.expiresAt)
        expiresAt = QDateTime::fromString(*invite.expiresAt, Qt::ISODateWithMs);
    // An expiry that cannot be read is treated as passed: the invite cannot be trusted to work.
    if (expiresAt && (!expiresAt->isValid() || *expiresAt <= now))
        return InviteState::Expired;
    if (invite.maxUses && *invite.maxUses != 0 && invite.useCount >= *invite.maxUses)
        return InviteState::UsedUp;
    return expiresAt ? InviteState::Temporary : InviteState::Permanent;
}

QString inviteStateKey(InviteState state)
{
    switch (state) {
    case InviteState::Expired:
        return QStringLiteral("social.inviteCard.expired");
    case InviteState::UsedUp:
        return QStringLiteral("social.inviteCard.maxUsesReached");
    case InviteState::Temporary:
        return QStringLiteral("social.inviteCard.temporary");
    case InviteState::Permanent:
        break;
    }
    return QStringLiteral("social.inviteCard.permanent");
}

} // namespace parlino::views
