#pragma once

namespace parlino::snapshot {

class SnapRegistry;
void registerSearchSnaps(SnapRegistry& registry);

} // namespace parlino::snapshot
