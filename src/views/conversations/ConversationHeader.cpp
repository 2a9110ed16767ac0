#include "views/conversations/ConversationHeader.h"

#include "actions/Contacts.h"
#include "i18n/Dictionary.h"
#include "views/conversations/ContactSummary.h"
#include "views/conversations/ConversationText.h"

namespace parlino::views {

namespace {

QString t(const char* key, const QVariantMap& values = {})
{
    return i18n::translate(QString::fromLatin1(key), values);
}

} // namespace

ConversationHeader conversationHeader(const ConversationHeaderInput& input)
{
    ConversationHeader header;
    const service::ConversationSummary* summary = input.summary ? &*input.summary : nullptr;
    // A draft is shown only while no summary is.
    const state::ContactRecord* draft = !summary && input.draft ? &*input.draft : nullptr;
    const service::ConversationMember* other =
        summary && !isGroup(*summary) ? actions::otherMember(*summary, input.ownUserId) : nullptr;
    header.group = summary && isGroup(*summary);

    const QString name = summary ? conversationName(*summary, input.ownUserId) : QString();
    if (!name.isEmpty())
        header.title = name;
    else if (header.group)
        header.title = t("social.conversationCenter.groupConversation");
    else if (input.draft && !input.draft->displayName.isEmpty())
        header.title = input.draft->displayName;
    else if (summary || input.conversationId)
        header.title = t("social.conversationCenter.directConversation");
    else
        header.title = t("social.conversationCenter.newConversation");

    header.kicker = header.group ? t("social.conversationCenter.groupConversation")
                                 : t("social.conversationCenter.directMessage");
    if (header.group)
        header.subtitle = t("social.conversationCenter.groupSubtitle",
                            {{QStringLiteral("count"), int(summary->members.size())}});
    else if (other)
        header.subtitle = t("social.conversationCenter.directSubtitle",
                            {{QStringLiteral("username"), other->username}});
    else if (draft)
        header.subtitle = t("social.conversationCenter.newSubtitle",
                            {{QStringLiteral("username"), draft->username}});
    else
        header.subtitle = t("social.conversationCenter.defaultSubtitle");

    if (header.group) {
        header.avatarText = QStringLiteral("GR");
    } else {
        header.avatarText = initialOf(header.title);
        if (draft)
            header.avatarUrl = draft->avatarUrl.value_or(QString());
        else if (other)
            header.avatarUrl = other->avatarUrl.value_or(QString());
    }

    if (summary) {
        header.typeChip = header.group ? t("social.conversationCenter.groupTypeChip")
                                       : t("social.conversationCenter.directTypeChip");
        if (summary->lastMessageAt) {
            const QString when = shortDateTime(*summary->lastMessageAt);
            if (!when.isEmpty())
                header.lastMessageChip =
                    t("social.friendsCenter.lastMessageAt", {{QStringLiteral("value"), when}});
        }
        const QString owner = t("social.conversationCenter.ownerSuffix");
        for (const service::ConversationMember& member : summary->members)
            header.memberPills.append(member.displayName + (member.isOwner ? owner : QString()));
    }

    const bool isDraft = !summary && !input.conversationId && draft;
    if (header.group)
        header.summaryText = t("social.conversationCenter.summary.group");
    else if (isDraft)
        header.summaryText = t("social.conversationCenter.summary.new");
    else
        header.summaryText = t("social.conversationCenter.summary.direct");
    if (isDraft)
        header.draftServers = draft->sharedServerLabel;

    if (header.group) {
        header.leadLabel =
            t("common.membersCount", {{QStringLiteral("count"), int(summary->members.size())}});
        header.leadText = t("social.conversationCenter.lead.group");
    } else if (isDraft) {
        header.leadLabel = draft->username.isEmpty() ? t("social.conversationCenter.newLeadLabel")
                                                     : QStringLiteral("@") + draft->username;
        header.leadText = t("social.conversationCenter.lead.new");
    } else {
        header.leadLabel = other && !other->username.isEmpty()
                               ? QStringLiteral("@") + other->username
                               : t("social.conversationCenter.directLeadLabel");
        header.leadText = t("social.conversationCenter.lead.direct");
    }

    if (header.group)
        header.placeholder = t("social.conversationCenter.composer.group",
                               {{QStringLiteral("title"), header.title}});
    else if (other)
        header.placeholder = t("social.conversationCenter.composer.direct",
                               {{QStringLiteral("username"), other->username}});
    else if (draft)
        header.placeholder = t("social.conversationCenter.composer.new",
                               {{QStringLiteral("username"), draft->username}});
    else
        header.placeholder = t("social.conversationCenter.composer.default");

    if (header.group && summary->name)
        header.groupName = summary->name->trimmed();
    return header;
}

} // namespace parlino::views
