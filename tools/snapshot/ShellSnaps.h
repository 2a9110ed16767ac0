#pragma once

namespace parlino::snapshot {

class SnapRegistry;

// The shell's snapshots: toasts.
void registerShellSnaps(SnapRegistry& registry);

} // namespace parlino::snapshot
