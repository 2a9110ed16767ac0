#pragma once

namespace parlino::snapshot {

class SnapRegistry;

// The questions links ask: the external link dialog, an invite link's preview and a sign-in
// hand-off over a signed-in account.
void registerLinkSnaps(SnapRegistry& registry);

} // namespace parlino::snapshot
