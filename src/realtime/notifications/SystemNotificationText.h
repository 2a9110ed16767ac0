#pragma once

// The title and body of the operating-system notification shown for a client notification.

#include "state/notifications/ClientNotification.h"

#include <functional>

namespace parlino::realtime {

using state::ClientNotification;

struct SystemNotificationText
{
    QString title;
    QString body;

    friend bool operator==(const SystemNotificationText&, const SystemNotificationText&) = default;
};

inline constexpr qsizetype kNotificationBodyLimit = 180;

// Turns the mention tokens of a notification's text into readable names; the interface knows
// the members and roles, this layer does not.
using MentionReader =
    std::function<QString(const ClientNotification& notification, const QString& text)>;

// Without a reader the text is taken as it came.
SystemNotificationText composeSystemNotification(const ClientNotification& notification,
                                                 const MentionReader& readMentions = {});
// White space collapsed and trimmed, at most kNotificationBodyLimit characters ending in "…"
// when cut; an empty result becomes the generic text.
QString shortenNotificationBody(const QString& text);

} // namespace parlino::realtime
