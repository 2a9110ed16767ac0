#pragma once

// How a reaction is named to the user.

#include "service/records/MessageRecords.h"

#include <QString>

namespace parlino::views {

// A custom emoji's name, a Unicode entry's emoji, else "emoji": tooltips and accessible names.
QString reactionLabel(const service::ReactionSummary& entry);
// The same, with the dictionary's "Emoji" when there is neither: the details summary.
QString reactionName(const service::ReactionSummary& entry);
// "{label} ile tepki verildi, {count} kişi"
QString reactionPillName(const service::ReactionSummary& entry);
// "{label} tepkisini görüntüle"
QString reactionDetailsButtonName(const service::ReactionSummary& entry);

} // namespace parlino::views
