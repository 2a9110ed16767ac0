#pragma once

namespace parlino::snapshot {

class SnapRegistry;

// Message text with mentions and links, link preview cards in their states, and a mention input
// with its suggestions open: mentions.
void registerMentionSnaps(SnapRegistry& registry);

} // namespace parlino::snapshot
