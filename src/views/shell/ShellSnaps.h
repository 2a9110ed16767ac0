#pragma once

namespace parlino::views {

class SnapRegistry;

// The shell's snapshots: toasts.
void registerShellSnaps(SnapRegistry& registry);

} // namespace parlino::views
