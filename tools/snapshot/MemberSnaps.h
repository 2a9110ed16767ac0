#pragma once

namespace parlino::snapshot {

class SnapRegistry;
void registerMemberSnaps(SnapRegistry& registry);

} // namespace parlino::snapshot
