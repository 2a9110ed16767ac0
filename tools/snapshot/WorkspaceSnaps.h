#pragma once

namespace parlino::snapshot {

class SnapRegistry;

// Adds the workspace views to the snapshot tool; they start the local service with demo data.
void registerWorkspaceSnaps(SnapRegistry& registry);

} // namespace parlino::snapshot
