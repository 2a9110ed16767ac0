#include "views/notifications/NotificationText.h"

#include "i18n/Dictionary.h"
#include "state/ServerStore.h"

#include <QHash>
#include <QTextBoundaryFinder>

namespace parlino::views {

using state::ClientNotification;

namespace {

// The trimmed text when it is not blank.
std::optional<QString> nonBlank(const std::optional<QString>& value)
{
    if (!value)
        return std::nullopt;
    QString trimmed = value->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

QString text(i18n::Language language, const char* key, const QVariantMap& values = {})
{
    return i18n::translateIn(language, QString::fromLatin1(key), values);
}

} // namespace

QString notificationKindKey(const QString& clientType)
{
    static const QHash<QString, QString> kKinds{
        {QStringLiteral("channelTag"), QStringLiteral("notifications.kind.tag")},
        {QStringLiteral("reply"), QStringLiteral("notifications.kind.reply")},
        {QStringLiteral("reaction"), QStringLiteral("notifications.kind.reaction")},
        {QStringLiteral("friendRequest"), QStringLiteral("notifications.kind.friend")},
        {QStringLiteral("friendAccepted"), QStringLiteral("notifications.kind.friend")},
        {QStringLiteral("conversation"), QStringLiteral("notifications.kind.conversation")},
        {QStringLiteral("conversationVoicePing"), QStringLiteral("notifications.kind.call")},
    };
    return kKinds.value(clientType, QStringLiteral("notifications.kind.default"));
}

QString notificationHeadline(const ClientNotification& n, i18n::Language language)
{
    if (const auto title = nonBlank(n.title))
        return *title;
    const auto actorName = nonBlank(n.actorDisplayName);
    const QVariantMap actor{
        {QStringLiteral("actor"),
         actorName ? *actorName : text(language, "notifications.actor.someone")}};
    static const QHash<QString, const char*> kActorHeadlines{
        {QStringLiteral("channelTag"), "notifications.headline.tag"},
        {QStringLiteral("reply"), "notifications.headline.reply"},
        {QStringLiteral("reaction"), "notifications.headline.reaction"},
        {QStringLiteral("friendRequest"), "notifications.headline.friendRequest"},
        {QStringLiteral("friendAccepted"), "notifications.headline.friendAccepted"},
    };
    if (const auto key = kActorHeadlines.constFind(n.type); key != kActorHeadlines.cend())
        return text(language, key.value(), actor);
    if (n.type == QLatin1String("conversation") ||
        n.type == QLatin1String("conversationVoicePing")) {
        // A non-blank title was taken above, so only the conversation name remains before the
        // default.
        if (const auto name = nonBlank(n.conversationName))
            return *name;
        return text(language, n.type == QLatin1String("conversation")
                                  ? "notifications.headline.conversationDefault"
                                  : "notifications.headline.callDefault");
    }
    return actorName ? *actorName : text(language, "notifications.headline.default");
}

QString notificationPreview(const ClientNotification& n, i18n::Language language,
                            const MentionDirectory& directory)
{
    if (const auto preview = nonBlank(n.preview))
        return readableMentions(*preview, directory);
    if (const auto body = nonBlank(n.body))
        return readableMentions(*body, directory);
    return text(language, n.type == QLatin1String("channelTag") ? "notifications.preview.tag"
                                                                : "notifications.preview.default");
}

QString notificationPlaceLabel(const ClientNotification& n, const NameLookup& names)
{
    if (const auto conversation = nonBlank(n.conversationName))
        return *conversation;
    if (const auto server = nonBlank(n.serverName))
        return *server;
    if (n.serverId && names.serverName) {
        if (const auto known = nonBlank(names.serverName(*n.serverId)))
            return *known;
    }
    return QString::fromUtf16(kUnknownServerLabel);
}

QString notificationChannelLabel(const ClientNotification& n, const NameLookup& names)
{
    if (const auto channel = nonBlank(n.channelName))
        return *channel;
    if (!n.serverId || !n.channelId || !names.channelName)
        return {};
    return nonBlank(names.channelName(*n.serverId, *n.channelId)).value_or(QString());
}

QString notificationAvatarInitial(const ClientNotification& n)
{
    std::optional<QString> source = nonBlank(n.actorDisplayName);
    if (!source)
        source = nonBlank(n.serverName);
    if (!source)
        source = nonBlank(n.channelName);
    if (!source)
        source = QStringLiteral("Parlino");
    // One whole grapheme, so an emoji or an accented letter is never cut in half.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, *source);
    const qsizetype end = graphemes.toNextBoundary();
    const QString first = source->left(end > 0 ? end : 1).toUpper();
    return first.trimmed().isEmpty() ? QStringLiteral("N") : first;
}

MentionDirectory notificationMentionDirectory(const state::ServerStore& servers,
                                              const std::optional<QString>& serverId)
{
    const auto held = [&servers](const QString& id) {
        return !servers.members(id).isEmpty() || !servers.roles(id).isEmpty();
    };
    std::optional<QString> source;
    if (serverId && held(*serverId))
        source = serverId;
    else if (const auto active = servers.activeServerId(); active && held(*active))
        source = active;
    if (!source)
        return {};
    return MentionDirectory(servers.members(*source), servers.roles(*source));
}

QString readableMentions(const QString& text, const MentionDirectory& directory)
{
    return holdsMentionTokens(text) ? decodeForEditing(text, directory).value : text;
}

NotificationTexts notificationTexts(const ClientNotification& n, i18n::Language language,
                                    const NameLookup& names)
{
    NotificationTexts texts;
    texts.kindLabel = i18n::translateIn(language, notificationKindKey(n.type));
    texts.kindIcon =
        n.type == QLatin1String("reaction") ? QStringLiteral("smile") : QStringLiteral("at");
    texts.headline = notificationHeadline(n, language);
    const QString rawPreview = nonBlank(n.preview).value_or(nonBlank(n.body).value_or(QString()));
    std::shared_ptr<const MentionDirectory> directory;
    if (holdsMentionTokens(rawPreview) && names.mentions)
        directory = names.mentions(n.serverId);
    texts.preview =
        directory ? notificationPreview(n, language, *directory) : notificationPreview(n, language);
    texts.placeLabel = notificationPlaceLabel(n, names);
    texts.channelLabel = notificationChannelLabel(n, names);
    texts.contextLine = texts.channelLabel.isEmpty()
                            ? texts.placeLabel
                            : texts.placeLabel + QStringLiteral(" • #") + texts.channelLabel;
    texts.avatarUrl = nonBlank(n.actorAvatarUrl).value_or(QString());
    texts.avatarInitial = notificationAvatarInitial(n);
    return texts;
}

} // namespace parlino::views
