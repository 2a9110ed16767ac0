#pragma once

// The texts the conversation views derive from summaries and messages: titles, the list's
// last-message line, reply quotes, invite codes and the time stamps.

#include "service/records/MessageRecords.h"
#include "service/records/SocialRecords.h"

#include <QString>
#include <optional>

namespace parlino::views {

// Fixed Turkish text of a reply that quotes a server invite, shown in either display language.
inline constexpr char16_t kInviteQuote[] = u"Sunucu daveti";
inline constexpr QStringView kInvitePrefix = u"parlino-invite:";

inline constexpr int kPreviewLength = 56;
inline constexpr int kQuoteLength = 72;

// A trimmed non-empty name; a direct conversation's other member; a group's first three member
// names (empty ones skipped). Empty when none of these gives a name.
QString conversationName(const service::ConversationSummary& summary, const QString& ownUserId);
// The name, else "Direct conversation" or "Group conversation".
QString inboxTitle(const service::ConversationSummary& summary, const QString& ownUserId);
bool isGroup(const service::ConversationSummary& summary);

// Runs of white space as one blank, trimmed.
QString collapseWhiteSpace(const QString& text);
// Up to 56 characters whole, else the first 55 with trailing blanks removed and "…".
QString previewText(const QString& content);
// "author: preview", or "No messages yet".
QString lastMessageLine(const service::ConversationSummary& summary);

// The code of an invite message ("parlino-invite:" and the code); nothing for other messages
// and for an empty code.
std::optional<QString> inviteCode(const QString& content);
// "Deleted message", "Sunucu daveti" for an invite, else the content on one line, cut to 72.
QString replyQuote(const service::ReplyPreview& reply);

// Day, short month, hour and minute in the display language; empty when it does not parse.
QString shortDateTime(const QString& iso);
// lastMessageAt, else updatedAt, as above.
QString conversationTime(const service::ConversationSummary& summary);

// "GR" for a group, else the title's first letter in upper case.
QString conversationAvatarText(const service::ConversationSummary& summary, const QString& title);

} // namespace parlino::views
