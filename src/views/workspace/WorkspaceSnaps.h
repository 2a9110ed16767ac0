#pragma once

namespace parlino::views {

// Adds the workspace views to the snapshot tool; they start the local service with demo data.
bool registerWorkspaceSnaps();

} // namespace parlino::views
