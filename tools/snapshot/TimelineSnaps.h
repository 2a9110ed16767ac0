#pragma once

namespace parlino::snapshot {

class SnapRegistry;
void registerTimelineSnaps(SnapRegistry& registry);

} // namespace parlino::snapshot
