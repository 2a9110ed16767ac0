#pragma once

namespace parlino::snapshot {

class SnapRegistry;

// Adds the friends panel's views to the snapshot tool; they start the local service with demo
// data.
void registerSocialSnaps(SnapRegistry& registry);

} // namespace parlino::snapshot
