// Live notifications and count snapshots.

#include "realtime/events/EventPayload.h"
#include "realtime/events/HubEventRouter.h"
#include "state/notifications/NotificationStore.h"

namespace parlino::realtime {

using state::ClientNotification;
using state::normalizeChannelTagCounts;
using state::NotificationStore;
using state::unreadCountFrom;
namespace {

void onNotificationCreated(HubEventRouter& router, const EventPayload& p)
{
    // fromRecord may reject the record; only records it accepts that carry a non-empty id go on to
    // the router's filtering.
    const std::optional<ClientNotification> notification =
        ClientNotification::fromRecord(p.object());
    // Without an id it could never be marked read or replaced.
    if (notification && !notification->id.isEmpty())
        router.incomingNotification(*notification);
}

void onNotificationCountsUpdated(HubEventRouter& router, const EventPayload& p)
{
    // The counts replace the store's as one snapshot. The payload is not checked for the fields
    // first; each value goes through its normalizer as is, even when absent.
    router.context().notifications.applyCountsSnapshot(
        unreadCountFrom(p.object().value(QLatin1String("unreadCount"))),
        normalizeChannelTagCounts(p.object().value(QLatin1String("channelTagCounts"))));
}

} // namespace

void addNotificationHandlers(EventHandlerTable& table)
{
    // Both entries need an object payload; anything else is dropped before the handlers run.
    table.insert(QStringLiteral("NotificationCreated"), {&onNotificationCreated});
    table.insert(QStringLiteral("NotificationCountsUpdated"), {&onNotificationCountsUpdated});
}

} // namespace parlino::realtime
