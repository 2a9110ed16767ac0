#pragma once

// The title and body of the operating-system notification shown for a client notification.

#include "state/notifications/ClientNotification.h"

namespace parlino::realtime {

using state::ClientNotification;

struct SystemNotificationText
{
    QString title;
    QString body;

    friend bool operator==(const SystemNotificationText&, const SystemNotificationText&) = default;
};

inline constexpr qsizetype kNotificationBodyLimit = 180;

SystemNotificationText composeSystemNotification(const ClientNotification& notification);
// White space collapsed and trimmed, at most kNotificationBodyLimit characters ending in "…"
// when cut; an empty result becomes the generic text.
QString shortenNotificationBody(const QString& text);

} // namespace parlino::realtime
