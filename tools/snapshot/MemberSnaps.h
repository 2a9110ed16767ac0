#pragma once

namespace parlino::snapshot {

class SnapRegistry;

// Adds the member list views to the snapshot tool; they start the local service with demo data.
void registerMemberSnaps(SnapRegistry& registry);

} // namespace parlino::snapshot
