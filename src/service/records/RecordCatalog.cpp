#include "service/records/RecordCatalog.h"

#include "service/records/MessageRecords.h"
#include "service/records/MiscRecords.h"
#include "service/records/ServerRecords.h"
#include "service/records/SocialRecords.h"
#include "service/records/UserRecords.h"
#include "service/records/VoiceRecords.h"

namespace parlino::service {

namespace {
template <typename T> RecordEntry entry(const char* name)
{
    return {QString::fromLatin1(name), [](const QJsonValue& v) { return T::fromJson(v).toJson(); },
            [](const QJsonValue& v) {
                const T parsed = T::fromJson(v);
                return T::fromJson(parsed.toJson()) == parsed;
            }};
}
} // namespace

const QList<RecordEntry>& recordCatalog()
{
    static const QList<RecordEntry> catalog{
        entry<CurrentUser>("CurrentUser"),
        entry<SessionResponse>("SessionResponse"),
        entry<UserNote>("UserNote"),
        entry<MutualServer>("MutualServer"),
        entry<MutualFriend>("MutualFriend"),
        entry<ProfileSummary>("ProfileSummary"),
        entry<Server>("Server"),
        entry<Category>("Category"),
        entry<Channel>("Channel"),
        entry<Member>("Member"),
        entry<MemberDirectoryPage>("MemberDirectoryPage"),
        entry<Role>("Role"),
        entry<PermissionOverride>("PermissionOverride"),
        entry<ChannelReadState>("ChannelReadState"),
        entry<MentionPreference>("MentionPreference"),
        entry<ServerInvite>("ServerInvite"),
        entry<InvitePreview>("InvitePreview"),
        entry<DirectInviteAnswer>("DirectInviteAnswer"),
        entry<Ban>("Ban"),
        entry<ModerationLog>("ModerationLog"),
        entry<LinkPreview>("LinkPreview"),
        entry<ReplyPreview>("ReplyPreview"),
        entry<Attachment>("Attachment"),
        entry<ReactionCustomEmoji>("ReactionCustomEmoji"),
        entry<ReactionSummary>("ReactionSummary"),
        entry<ReactionList>("ReactionList"),
        entry<ReactionUser>("ReactionUser"),
        entry<ReactionDetailsEntry>("ReactionDetailsEntry"),
        entry<ReactionDetails>("ReactionDetails"),
        entry<ReactionKey>("ReactionKey"),
        entry<AttachmentAccess>("AttachmentAccess"),
        entry<ChannelMessage>("ChannelMessage"),
        entry<ConversationMessage>("ConversationMessage"),
        entry<ChannelMessagePage>("ChannelMessagePage"),
        entry<ConversationMessagePage>("ConversationMessagePage"),
        entry<MessageContext>("MessageContext"),
        entry<PinList>("PinList"),
        entry<MessageSearchHit>("MessageSearchHit"),
        entry<MessageSearchPage>("MessageSearchPage"),
        entry<ConversationMember>("ConversationMember"),
        entry<ConversationLastMessage>("ConversationLastMessage"),
        entry<ConversationSummary>("ConversationSummary"),
        entry<Friend>("Friend"),
        entry<FriendRequestUser>("FriendRequestUser"),
        entry<FriendRequest>("FriendRequest"),
        entry<BlockedUser>("BlockedUser"),
        entry<FriendsOverview>("FriendsOverview"),
        entry<UserSearchResult>("UserSearchResult"),
        entry<VoiceParticipant>("VoiceParticipant"),
        entry<VoiceChannelPresence>("VoiceChannelPresence"),
        entry<VoiceJoinAnswer>("VoiceJoinAnswer"),
        entry<SlashCommandOption>("SlashCommandOption"),
        entry<SlashCommand>("SlashCommand"),
        entry<CustomEmoji>("CustomEmoji"),
        entry<UploadSession>("UploadSession"),
        entry<AcceptedLegalDocument>("AcceptedLegalDocument"),
        entry<LegalCatalog>("LegalCatalog"),
    };
    return catalog;
}

const RecordEntry* findRecord(const QString& name)
{
    for (const RecordEntry& e : recordCatalog()) {
        if (e.name == name)
            return &e;
    }
    return nullptr;
}

} // namespace parlino::service
