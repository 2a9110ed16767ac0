#pragma once

// What the open conversation shows around its messages, derived from its summary or the draft
// contact: the header, its chips, the summary block, the lead block and the composer's
// placeholder.

#include "service/records/SocialRecords.h"
#include "state/WorkspaceStore.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace parlino::views {

struct ConversationHeaderInput
{
    // The conversation shown, when there is one (its summary may not be known yet).
    std::optional<QString> conversationId;
    std::optional<service::ConversationSummary> summary;
    std::optional<state::ContactRecord> draft;
    QString ownUserId;
};

struct ConversationHeader
{
    bool group = false;
    QString title;
    QString kicker;
    QString subtitle;
    QString avatarText;
    QString avatarUrl;
    // "Group" or "Direct" with a summary, else empty.
    QString typeChip;
    // "Last message: …" when the summary has a last message time, else empty.
    QString lastMessageChip;
    QString summaryText;
    // Member names (the owner's with " / owner"); empty for a draft.
    QStringList memberPills;
    // The draft contact's shared-server label; empty unless a draft is shown.
    QString draftServers;
    QString leadLabel;
    QString leadText;
    QString placeholder;
    // The group's name for the dialogs; empty for a direct conversation.
    QString groupName;

    friend bool operator==(const ConversationHeader&, const ConversationHeader&) = default;
};

ConversationHeader conversationHeader(const ConversationHeaderInput& input);

} // namespace parlino::views
