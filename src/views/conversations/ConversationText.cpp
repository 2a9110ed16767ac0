#include "views/conversations/ConversationText.h"

#include "i18n/Dictionary.h"
#include "i18n/Format.h"
#include "views/conversations/ContactSummary.h"

#include <QStringList>

namespace parlino::views {

using service::ConversationMember;
using service::ConversationSummary;

bool isGroup(const ConversationSummary& summary)
{
    return summary.type == QLatin1String("group");
}

QString conversationName(const ConversationSummary& summary, const QString& ownUserId)
{
    if (summary.name) {
        const QString name = summary.name->trimmed();
        if (!name.isEmpty())
            return name;
    }
    if (summary.type == QLatin1String("direct")) {
        for (const ConversationMember& member : summary.members) {
            if (member.userId != ownUserId)
                return member.displayName;
        }
        return summary.members.isEmpty() ? QString() : summary.members.constFirst().displayName;
    }
    if (isGroup(summary)) {
        QStringList names;
        for (const ConversationMember& member : summary.members.mid(0, 3)) {
            if (!member.displayName.isEmpty())
                names.append(member.displayName);
        }
        return names.join(QStringLiteral(", "));
    }
    return {};
}

QString inboxTitle(const ConversationSummary& summary, const QString& ownUserId)
{
    const QString name = conversationName(summary, ownUserId);
    if (!name.isEmpty())
        return name;
    return i18n::translate(isGroup(summary) ? QStringLiteral("social.inbox.groupFallback")
                                            : QStringLiteral("social.inbox.directFallback"));
}

QString collapseWhiteSpace(const QString& text)
{
    return text.simplified();
}

QString previewText(const QString& content)
{
    const QString line = collapseWhiteSpace(content);
    if (line.size() <= kPreviewLength)
        return line;
    QString cut = line.left(kPreviewLength - 1);
    while (!cut.isEmpty() && cut.back().isSpace())
        cut.chop(1);
    return cut + QStringLiteral("…");
}

QString lastMessageLine(const ConversationSummary& summary)
{
    if (!summary.lastMessage)
        return i18n::translate(QStringLiteral("social.inbox.noMessages"));
    return summary.lastMessage->authorDisplayName + QStringLiteral(": ") +
           previewText(summary.lastMessage->content);
}

std::optional<QString> inviteCode(const QString& content)
{
    const QString trimmed = content.trimmed();
    if (!trimmed.startsWith(kInvitePrefix))
        return std::nullopt;
    const QString code = trimmed.mid(kInvitePrefix.size()).trimmed();
    return code.isEmpty() ? std::nullopt : std::optional<QString>(code);
}

QString replyQuote(const service::ReplyPreview& reply)
{
    if (reply.isDeleted)
        return i18n::translate(QStringLiteral("chat.deletedMessage"));
    if (inviteCode(reply.content))
        return QString::fromUtf16(kInviteQuote);
    return collapseWhiteSpace(reply.content).left(kQuoteLength);
}

QString shortDateTime(const QString& iso)
{
    if (iso.isEmpty() || !i18n::parseDateValue(iso))
        return {};
    i18n::DateFormatOptions options;
    options.day = QStringLiteral("numeric");
    options.month = QStringLiteral("short");
    options.hour = QStringLiteral("2-digit");
    options.minute = QStringLiteral("2-digit");
    return i18n::formatDateTime(iso, options);
}

QString conversationTime(const ConversationSummary& summary)
{
    return shortDateTime(summary.lastMessageAt.value_or(summary.updatedAt));
}

QString conversationAvatarText(const ConversationSummary& summary, const QString& title)
{
    return isGroup(summary) ? QStringLiteral("GR") : initialOf(title);
}

} // namespace parlino::views
