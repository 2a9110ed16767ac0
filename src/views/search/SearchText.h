#pragma once

// What a search result or a pinned message shows: its text (the excerpt or the snippet) and its
// time. Mention tokens read as names before the cut, so a cut never leaves half a token.

#include "i18n/Language.h"
#include "service/records/MessageRecords.h"
#include "views/mentions/MentionCodec.h"

#include <QString>
#include <optional>

namespace parlino::views {

inline constexpr qsizetype kExcerptLimit = 180;
inline constexpr qsizetype kExcerptKeep = 177;
inline constexpr qsizetype kSnippetLimit = 160;
inline constexpr qsizetype kSnippetKeep = 157;

// The service's excerpt when it is not blank, else the message's content cut to the excerpt
// length, else the attachment count text, else the no-content text.
QString searchExcerpt(const service::MessageSearchHit& hit, const MentionDirectory& directory,
                      std::optional<i18n::Language> language = std::nullopt);
// The content cut to the snippet length, else the attachment count text, else the no-content
// text.
QString pinSnippet(const service::ChannelMessage& message, const MentionDirectory& directory,
                   std::optional<i18n::Language> language = std::nullopt);
// Day, short month, hours and minutes in the language; empty when the text is no time.
QString entryTime(const QString& iso, std::optional<i18n::Language> language = std::nullopt);
// The pinned time, else the creation time, as entryTime; "Just now" when neither formats.
QString pinTime(const service::ChannelMessage& message,
                std::optional<i18n::Language> language = std::nullopt);

} // namespace parlino::views
