#pragma once

// The texts an entry of the notification center shows, derived from one client notification:
// kind label, headline, preview, place and channel labels, avatar. Kept apart from the list
// model so the fallback rules can be checked case by case.

#include "i18n/Language.h"
#include "state/notifications/ClientNotification.h"

#include <QString>
#include <functional>

namespace parlino::views {

using state::ClientNotification;

// Names the client already knows, for records that carry ids without names.
struct NameLookup
{
    std::function<std::optional<QString>(const QString& serverId)> serverName;
    std::function<std::optional<QString>(const QString& serverId, const QString& channelId)>
        channelName;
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
QString notificationPreview(const state::ClientNotification& notification, i18n::Language language);
QString notificationPlaceLabel(const state::ClientNotification& notification,
                               const NameLookup& names);
QString notificationChannelLabel(const state::ClientNotification& notification,
                                 const NameLookup& names);
// The first character (a whole grapheme), upper-cased, of the first non-blank name.
QString notificationAvatarInitial(const state::ClientNotification& notification);

NotificationTexts notificationTexts(const state::ClientNotification& notification,
                                    i18n::Language language, const NameLookup& names);

} // namespace parlino::views
