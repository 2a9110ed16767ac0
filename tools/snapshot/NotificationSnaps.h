#pragma once

namespace parlino::snapshot {

class SnapRegistry;

// The notification center's snapshots over the demo workspace: notifications (the panel open
// with mentions, a reply and a reaction from other members) and notifications-empty.
void registerNotificationSnaps(SnapRegistry& registry);

} // namespace parlino::snapshot
