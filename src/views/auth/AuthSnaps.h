#pragma once

namespace parlino::views {

class SnapRegistry;

// The sign-in view's snapshots: signin, signin-error, register, register-errors, legal-document.
void registerAuthSnaps(SnapRegistry& registry);

} // namespace parlino::views
