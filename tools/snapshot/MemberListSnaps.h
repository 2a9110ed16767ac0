#pragma once

namespace parlino::snapshot {

class SnapRegistry;

// Adds the member list views to the snapshot tool; they start the local service with demo data.
void registerMemberListSnaps(SnapRegistry& registry);

} // namespace parlino::snapshot
