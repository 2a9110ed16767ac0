#pragma once

namespace parlino::snapshot {

class SnapRegistry;
void registerConversationSnaps(SnapRegistry& registry);

} // namespace parlino::snapshot
