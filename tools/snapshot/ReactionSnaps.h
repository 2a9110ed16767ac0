#pragma once

namespace parlino::snapshot {

class SnapRegistry;
void registerReactionSnaps(SnapRegistry& registry);

} // namespace parlino::snapshot
