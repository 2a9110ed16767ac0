#include "views/reactions/ReactionText.h"

#include "i18n/Dictionary.h"

namespace parlino::views {

namespace {
QString emojiText(const service::ReactionSummary& entry)
{
    if (entry.kind == QLatin1String("custom"))
        return entry.customEmoji ? entry.customEmoji->name : QString();
    return entry.unicodeEmoji.value_or(QString());
}
} // namespace

QString reactionLabel(const service::ReactionSummary& entry)
{
    const QString text = emojiText(entry);
    return text.isEmpty() ? QStringLiteral("emoji") : text;
}

QString reactionName(const service::ReactionSummary& entry)
{
    const QString text = emojiText(entry);
    return text.isEmpty() ? i18n::translate(QStringLiteral("chat.reaction.emojiFallback")) : text;
}

QString reactionPillName(const service::ReactionSummary& entry)
{
    // One pass, so a "%2" inside the label stays as written.
    return QStringLiteral("%1 ile tepki verildi, %2 kişi")
        .arg(reactionLabel(entry), QString::number(entry.count));
}

QString reactionDetailsButtonName(const service::ReactionSummary& entry)
{
    return QStringLiteral("%1 tepkisini görüntüle").arg(reactionLabel(entry));
}

} // namespace parlino::views
