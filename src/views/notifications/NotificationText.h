#pragma once

// The texts an entry of the notification center shows, derived from one client notification:
// kind label, headline, preview, place and channel labels, avatar. Kept apart from the list
// model so the fallback rules can be checked case by case.

#include "i18n/Language.h"
#include "state/notifications/ClientNotification.h"
#include "views/mentions/MentionCodec.h"

#include <QString>
#include <functional>
#include <memory>

namespace parlino::state {
class ServerStore;
}

namespace parlino::views {

using state::ClientNotification;

// Names the client already knows, for records that carry ids without names.
struct NameLookup
{
    std::function<std::optional<QString>(const QString& serverId)> serverName;
    std::function<std::optional<QString>(const QString& serverId, const QString& channelId)>
        channelName;
    // The members and roles that mention tokens in the notification's text are read with.
    std::function<std::shared_ptr<const MentionDirectory>(const std::optional<QString>& serverId)>
        mentions;
};

struct NotificationTexts
{
    QString kindLabel;
    QString kindIcon; // "smile" for reactions, "at" otherwise
    QString headline;
    QString preview;
    QString placeLabel;
    QString channelLabel; // empty when there is none
    QString contextLine;  // place label, then " • #" and the channel label when there is one
    QString avatarUrl;    // empty when the actor has no picture
    QString avatarInitial;

    friend bool operator==(const NotificationTexts&, const NotificationTexts&) = default;
};

// Fixed Turkish texts that do not follow the display language.
inline constexpr char16_t kUnknownServerLabel[] = u"Bilinmeyen sunucu";
inline constexpr char16_t kOpenNotificationsLabel[] = u"Bildirimleri aç";

QString notificationKindKey(const QString& clientType);
QString notificationHeadline(const state::ClientNotification& notification,
                             i18n::Language language);
// Mention tokens read as "@" + label, found in `directory` or else the fallback labels.
QString notificationPreview(const state::ClientNotification& notification, i18n::Language language,
                            const MentionDirectory& directory = MentionDirectory());
QString notificationPlaceLabel(const state::ClientNotification& notification,
                               const NameLookup& names);
QString notificationChannelLabel(const state::ClientNotification& notification,
                                 const NameLookup& names);
// The first character (a whole grapheme), upper-cased, of the first non-blank name.
QString notificationAvatarInitial(const state::ClientNotification& notification);

// The lists mention tokens of a notification of `serverId` are read with: that server's when the
// client holds them, else the active server's (user ids are the same everywhere), else none.
MentionDirectory notificationMentionDirectory(const state::ServerStore& servers,
                                              const std::optional<QString>& serverId);
// The text with every mention token as "@" + label; text without tokens comes back as it is.
QString readableMentions(const QString& text, const MentionDirectory& directory);
inline bool holdsMentionTokens(const QString& text)
{
    return text.contains(QLatin1String("<@"));
}

NotificationTexts notificationTexts(const state::ClientNotification& notification,
                                    i18n::Language language, const NameLookup& names);

} // namespace parlino::views
