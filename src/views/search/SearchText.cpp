#include "views/search/SearchText.h"

#include "i18n/Dictionary.h"
#include "i18n/Format.h"
#include "i18n/TextCut.h"

namespace parlino::views {

namespace {

const QString kDots = QStringLiteral("...");

QString translated(std::optional<i18n::Language> language, const QString& key,
                   const QVariantMap& values = {})
{
    return language ? i18n::translateIn(*language, key, values) : i18n::translate(key, values);
}

QString readable(const QString& content, const MentionDirectory& directory)
{
    return decodeForEditing(content, directory).value.trimmed();
}

// The content cut to `limit` (keeping `keep`), else what stands in for it.
QString messageText(const service::MessageFields& message, const MentionDirectory& directory,
                    qsizetype limit, qsizetype keep, std::optional<i18n::Language> language)
{
    const QString content = readable(message.content, directory);
    if (!content.isEmpty())
        return i18n::shortened(content, limit, keep, kDots);
    if (!message.attachments.isEmpty())
        return translated(language, QStringLiteral("chat.attachmentCount"),
                          {{QStringLiteral("count"), int(message.attachments.size())}});
    return translated(language, QStringLiteral("chat.contentUnavailable"));
}

} // namespace

QString searchExcerpt(const service::MessageSearchHit& hit, const MentionDirectory& directory,
                      std::optional<i18n::Language> language)
{
    if (hit.excerpt && !hit.excerpt->trimmed().isEmpty())
        return readable(*hit.excerpt, directory);
    return messageText(hit.message, directory, kExcerptLimit, kExcerptKeep, language);
}

QString pinSnippet(const service::ChannelMessage& message, const MentionDirectory& directory,
                   std::optional<i18n::Language> language)
{
    return messageText(message, directory, kSnippetLimit, kSnippetKeep, language);
}

QString entryTime(const QString& iso, std::optional<i18n::Language> language)
{
    if (iso.trimmed().isEmpty() || !i18n::parseDateValue(iso))
        return {};
    i18n::DateFormatOptions options;
    options.day = QStringLiteral("numeric");
    options.month = QStringLiteral("short");
    options.hour = QStringLiteral("2-digit");
    options.minute = QStringLiteral("2-digit");
    return i18n::formatDateTime(iso, options, language);
}

QString pinTime(const service::ChannelMessage& message, std::optional<i18n::Language> language)
{
    QString time = entryTime(message.pinnedAt.value_or(QString()), language);
    if (time.isEmpty())
        time = entryTime(message.createdAt, language);
    if (time.isEmpty())
        time = translated(language, QStringLiteral("notifications.time.justNow"));
    return time;
}

} // namespace parlino::views
