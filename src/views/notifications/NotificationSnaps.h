#pragma once

namespace parlino::views {

// The notification center's snapshots over the demo workspace: notifications (the panel open
// with mentions, a reply and a reaction from other members) and notifications-empty.
bool registerNotificationSnaps();

} // namespace parlino::views
