#include "realtime/notifications/SystemNotificationText.h"

#include "i18n/TextCut.h"

namespace parlino::realtime {

using state::ClientNotification;
namespace {

// The operating-system texts are fixed, like the host's own messages.
const QString kGenericBody = QStringLiteral("Yeni bildirim");
const QString kDefaultSource = QStringLiteral("Parlino");

QString trimmed(const std::optional<QString>& text)
{
    return text ? text->trimmed() : QString();
}

bool hasText(const std::optional<QString>& text)
{
    return text && !text->isEmpty();
}

} // namespace

QString shortenNotificationBody(const QString& text)
{
    const QString collapsed = text.simplified();
    if (collapsed.isEmpty())
        return kGenericBody;
    if (collapsed.size() <= kNotificationBodyLimit)
        return collapsed;
    QString cut = i18n::leftWhole(collapsed, kNotificationBodyLimit - 1);
    while (!cut.isEmpty() && cut.back().isSpace())
        cut.chop(1);
    return cut + QChar(0x2026);
}

SystemNotificationText composeSystemNotification(const ClientNotification& n,
                                                 const MentionReader& readMentions)
{
    QString source = trimmed(n.conversationName);
    if (source.isEmpty())
        source = trimmed(n.serverName);
    if (source.isEmpty())
        source = kDefaultSource;
    const QString actor = trimmed(n.actorDisplayName);

    SystemNotificationText text;
    text.title = actor.isEmpty() ? source : actor + QStringLiteral(" \u00b7 ") + source;

    QString prefix;
    if (hasText(n.channelName))
        prefix = QLatin1Char('#') + *n.channelName + QStringLiteral(": ");
    else if (hasText(n.conversationName))
        prefix = *n.conversationName + QStringLiteral(": ");
    QString content = kGenericBody;
    if (hasText(n.body))
        content = *n.body;
    else if (hasText(n.title))
        content = *n.title;
    // Before the cut: a token is far longer than the name it stands for.
    if (readMentions)
        content = readMentions(n, content);
    text.body = shortenNotificationBody(prefix + content);
    return text;
}

} // namespace parlino::realtime
