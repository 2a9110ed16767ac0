#pragma once

namespace parlino::snapshot {

class SnapRegistry;

// The sign-in view's snapshots: signin, signin-error, register, register-errors, legal-document.
void registerAuthSnaps(SnapRegistry& registry);

} // namespace parlino::snapshot
