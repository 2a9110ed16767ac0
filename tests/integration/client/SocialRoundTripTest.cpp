// userApi, friendsApi and conversationApi against the service, with two or more people on
// each side of a relationship.

#include "ClientHarness.h"
#include "service/rest/ConversationApi.h"
#include "service/rest/FriendsApi.h"
#include "service/rest/UserApi.h"

#include <QJsonObject>

namespace parlino::test {
namespace {

using namespace parlino::service;

class SocialRoundTripTest : public ServiceFixture
{
protected:
    template <typename T, typename Pred> static const T* find(const QList<T>& items, Pred pred)
    {
        const auto it = std::find_if(items.begin(), items.end(), pred);
        return it == items.end() ? nullptr : &*it;
    }
};

TEST_F(SocialRoundTripTest, OwnProfileAvatarAndNotesOnOthers)
{
    auto demo = signedIn("demo");
    auto ada = signedIn("ada");
    ApiClient& api = demo->api;

    userApi::ProfileUpdate update;
    update.displayName = QStringLiteral("Demo Person");
    update.status = QStringLiteral("dnd");
    update.allowDirectMessagesFromNonFriends = false;
    const CurrentUser changed = PARLINO_OK(sync(userApi::updateMe(api, update)));
    EXPECT_EQ(changed.id, demo->currentUserId());
    EXPECT_EQ(changed.username, "demo");
    EXPECT_EQ(changed.displayName, "Demo Person");
    EXPECT_EQ(changed.status, "dnd");
    EXPECT_FALSE(changed.allowDirectMessagesFromNonFriends);
    clearRecorded();
    userApi::ProfileUpdate statusOnly;
    statusOnly.status = QStringLiteral("online");
    EXPECT_EQ(PARLINO_OK(sync(userApi::updateMe(api, statusOnly))).displayName, "Demo Person");
    EXPECT_EQ(recorded().first().toObject().value("body").toObject(),
              QJsonObject({{"status", "online"}}))
        << "only the fields that are set are sent";

    const UploadSession avatar =
        PARLINO_OK(sync(userApi::createAvatarUploadSession(api, {"me.png", "image/png", 4})));
    ASSERT_LT(uploadToSession(demo->network, avatar, "\x89PNG", "me.png"), 300);
    const CurrentUser withAvatar =
        PARLINO_OK(sync(userApi::finalizeAvatarUpload(api, avatar.objectKey)));
    ASSERT_TRUE(withAvatar.avatarUrl.has_value());
    EXPECT_EQ(withAvatar.avatarUrl, avatar.publicUrl);
    EXPECT_FALSE(PARLINO_OK(sync(userApi::deleteAvatar(api))).avatarUrl.has_value());

    // Emoji usable in direct messages come from the user's servers, the lounge's and retro's.
    QStringList emojiNames;
    for (const CustomEmoji& emoji : PARLINO_OK(sync(userApi::getEmojis(api)))) {
        emojiNames << emoji.name;
        EXPECT_FALSE(emoji.isExternal) << "outside a server nothing is external";
        EXPECT_TRUE(emoji.imageUrl.startsWith(service->origin())) << emoji.imageUrl.toStdString();
    }
    emojiNames.sort();
    EXPECT_EQ(emojiNames, QStringList({"floppy", "lounge_wave", "ship_it"}));

    // Ada and Linus become friends, so Linus is a friend both share.
    const QString adaId = ada->currentUserId();
    auto linusClient = signedIn("linus");
    PARLINO_OK(sync(friendsApi::sendRequest(ada->api, linusClient->currentUserId())));
    const FriendsOverview linusSide = PARLINO_OK(sync(friendsApi::getOverview(linusClient->api)));
    ASSERT_EQ(linusSide.incomingRequests.size(), 1);
    PARLINO_OK(sync(
        friendsApi::acceptRequest(linusClient->api, linusSide.incomingRequests[0].friendshipId)));

    const ProfileSummary profile = PARLINO_OK(sync(userApi::getProfileSummary(api, adaId)));
    EXPECT_EQ(profile.userId, adaId);
    EXPECT_EQ(profile.username, "ada");
    EXPECT_EQ(profile.displayName, "Ada Lovelace");
    EXPECT_FALSE(profile.isCurrentUser);
    EXPECT_FALSE(profile.isBot);
    EXPECT_TRUE(profile.isFriend);
    EXPECT_TRUE(profile.friendsSince.has_value());
    EXPECT_TRUE(profile.directConversationId.has_value());
    QStringList mutualNames;
    for (const MutualServer& s : profile.mutualServers)
        mutualNames << s.name;
    mutualNames.sort();
    EXPECT_EQ(mutualNames, QStringList({"Parlino Lounge", "Retro Computing"}));
    const MutualFriend* linus =
        find(profile.mutualFriends, [](const MutualFriend& f) { return f.username == "linus"; });
    ASSERT_NE(linus, nullptr);
    EXPECT_EQ(linus->userId, linusClient->currentUserId());
    EXPECT_EQ(linus->displayName, "Linus");
    EXPECT_TRUE(
        PARLINO_OK(sync(userApi::getProfileSummary(api, demo->currentUserId()))).isCurrentUser);

    EXPECT_FALSE(PARLINO_OK(sync(userApi::getNote(api, adaId))).content.has_value());
    const UserNote saved = PARLINO_OK(sync(userApi::saveNote(api, adaId, "  met at the meetup  ")));
    EXPECT_EQ(saved.content, "met at the meetup");
    EXPECT_EQ(PARLINO_OK(sync(userApi::getNote(api, adaId))).content, "met at the meetup");
    // Notes are private to their writer.
    EXPECT_FALSE(
        PARLINO_OK(sync(userApi::getNote(ada->api, demo->currentUserId()))).content.has_value());
}

TEST_F(SocialRoundTripTest, RequestAcceptRemoveBlockBetweenTwoPeople)
{
    auto ada = signedIn("ada");
    auto grace = signedIn("grace");
    const QString adaId = ada->currentUserId();
    const QString graceId = grace->currentUserId();

    const QList<UserSearchResult> found = PARLINO_OK(sync(friendsApi::search(ada->api, "grace")));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].userId, graceId);
    EXPECT_EQ(found[0].displayName, "Grace Hopper");
    EXPECT_EQ(found[0].status, "dnd");
    EXPECT_EQ(found[0].relationshipState, "none");
    EXPECT_FALSE(found[0].friendshipId.has_value());

    PARLINO_OK(sync(friendsApi::sendRequest(ada->api, graceId)));
    const FriendsOverview adaSide = PARLINO_OK(sync(friendsApi::getOverview(ada->api)));
    const FriendRequest* outgoing = find(
        adaSide.outgoingRequests, [&](const FriendRequest& r) { return r.user.userId == graceId; });
    ASSERT_NE(outgoing, nullptr);
    EXPECT_FALSE(outgoing->friendshipId.isEmpty());
    EXPECT_EQ(outgoing->user.username, "grace");
    EXPECT_FALSE(outgoing->createdAt.isEmpty());
    const FriendsOverview graceSide = PARLINO_OK(sync(friendsApi::getOverview(grace->api)));
    const FriendRequest* incoming = find(
        graceSide.incomingRequests, [&](const FriendRequest& r) { return r.user.userId == adaId; });
    ASSERT_NE(incoming, nullptr);
    EXPECT_EQ(incoming->friendshipId, outgoing->friendshipId);
    const QList<UserSearchResult> pending =
        PARLINO_OK(sync(friendsApi::search(ada->api, "Hopper")));
    ASSERT_EQ(pending.size(), 1);
    EXPECT_EQ(pending[0].relationshipState, "outgoing");
    EXPECT_EQ(pending[0].friendshipId, outgoing->friendshipId);

    PARLINO_OK(sync(friendsApi::acceptRequest(grace->api, incoming->friendshipId)));
    const FriendsOverview accepted = PARLINO_OK(sync(friendsApi::getOverview(ada->api)));
    const Friend* friendGrace =
        find(accepted.friends, [&](const Friend& f) { return f.userId == graceId; });
    ASSERT_NE(friendGrace, nullptr);
    EXPECT_EQ(friendGrace->displayName, "Grace Hopper");
    EXPECT_FALSE(friendGrace->friendsSince.isEmpty());
    EXPECT_FALSE(friendGrace->directConversationId.has_value()) << "they never talked";
    EXPECT_TRUE(accepted.outgoingRequests.isEmpty());
    EXPECT_EQ(PARLINO_OK(sync(friendsApi::search(grace->api, "ada")))[0].relationshipState,
              "friends");

    PARLINO_OK(sync(friendsApi::removeFriend(grace->api, adaId)));
    EXPECT_EQ(find(PARLINO_OK(sync(friendsApi::getOverview(ada->api))).friends,
                   [&](const Friend& f) { return f.userId == graceId; }),
              nullptr);

    PARLINO_OK(sync(friendsApi::blockUser(grace->api, adaId)));
    const FriendsOverview blocker = PARLINO_OK(sync(friendsApi::getOverview(grace->api)));
    ASSERT_EQ(blocker.blockedUsers.size(), 1);
    EXPECT_EQ(blocker.blockedUsers[0].userId, adaId);
    EXPECT_EQ(blocker.blockedUsers[0].username, "ada");
    EXPECT_FALSE(blocker.blockedUsers[0].blockedAt.isEmpty());
    const FriendsOverview blocked = PARLINO_OK(sync(friendsApi::getOverview(ada->api)));
    ASSERT_EQ(blocked.blockedByUsers.size(), 1);
    EXPECT_EQ(blocked.blockedByUsers[0].userId, graceId);
    EXPECT_EQ(PARLINO_OK(sync(friendsApi::search(grace->api, "ada")))[0].relationshipState,
              "blocked");
    const auto refused = sync(conversationApi::createDirectConversation(ada->api, graceId));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().status, 403);
    EXPECT_FALSE(refused.error().signedOut);
    PARLINO_OK(sync(friendsApi::unblockUser(grace->api, adaId)));
    EXPECT_TRUE(PARLINO_OK(sync(friendsApi::getOverview(grace->api))).blockedUsers.isEmpty());

    // The demo account's seeded requests: Grace's is rejected, the one to Margaret withdrawn.
    auto demo = signedIn("demo");
    const auto usernames = [](const QList<FriendRequest>& requests) {
        QStringList names;
        for (const FriendRequest& request : requests)
            names << request.user.username;
        return names;
    };
    const FriendsOverview demoSide = PARLINO_OK(sync(friendsApi::getOverview(demo->api)));
    ASSERT_EQ(usernames(demoSide.incomingRequests), (QStringList{"grace", "theo"}));
    ASSERT_EQ(usernames(demoSide.outgoingRequests), (QStringList{"margaret", "june"}));
    EXPECT_EQ(demoSide.friends.size(), 5);
    PARLINO_OK(
        sync(friendsApi::rejectRequest(demo->api, demoSide.incomingRequests[0].friendshipId)));
    PARLINO_OK(
        sync(friendsApi::cancelRequest(demo->api, demoSide.outgoingRequests[0].friendshipId)));
    const FriendsOverview settled = PARLINO_OK(sync(friendsApi::getOverview(demo->api)));
    EXPECT_EQ(usernames(settled.incomingRequests), QStringList{"theo"});
    EXPECT_EQ(usernames(settled.outgoingRequests), QStringList{"june"});
}

TEST_F(SocialRoundTripTest, DirectAndGroupConversations)
{
    auto demo = signedIn("demo");
    auto ada = signedIn("ada");
    auto grace = signedIn("grace");
    ApiClient& api = demo->api;
    const QString me = demo->currentUserId();
    const QString adaId = ada->currentUserId();

    const QList<ConversationSummary> all = PARLINO_OK(sync(conversationApi::getAll(api)));
    ASSERT_EQ(all.size(), 7);
    const ConversationSummary* seededDirect = find(all, [&](const ConversationSummary& c) {
        return c.type == "direct" &&
               find(c.members, [&](const ConversationMember& m) { return m.userId == adaId; });
    });
    ASSERT_NE(seededDirect, nullptr);
    EXPECT_FALSE(seededDirect->name.has_value());
    ASSERT_TRUE(seededDirect->lastMessage.has_value());
    EXPECT_EQ(seededDirect->lastMessage->content, "Yes, see you there!");
    EXPECT_EQ(seededDirect->lastMessage->authorId, me);
    EXPECT_TRUE(seededDirect->lastMessageAt.has_value());

    // Opening a direct conversation with Ada gives the one that exists.
    const ConversationSummary direct =
        PARLINO_OK(sync(conversationApi::createDirectConversation(api, adaId)));
    EXPECT_EQ(direct.id, seededDirect->id);
    ASSERT_EQ(direct.members.size(), 2);
    const ConversationMember* adaMember =
        find(direct.members, [&](const ConversationMember& m) { return m.userId == adaId; });
    ASSERT_NE(adaMember, nullptr);
    EXPECT_EQ(adaMember->username, "ada");
    EXPECT_EQ(adaMember->displayName, "Ada Lovelace");

    const ConversationMessage sent = PARLINO_OK(sync(conversationApi::sendMessage(
        api, direct.id, {"Bring the slides https://example.com/", std::nullopt, true})));
    EXPECT_EQ(sent.conversationId, direct.id);
    EXPECT_EQ(sent.authorId, me);
    EXPECT_EQ(sent.authorUsername, "demo");
    EXPECT_EQ(sent.content, "Bring the slides https://example.com/");
    EXPECT_FALSE(sent.linkPreview.has_value()) << "the preview was dismissed";
    const ConversationMessagePage page =
        PARLINO_OK(sync(conversationApi::getMessages(ada->api, direct.id)));
    ASSERT_EQ(page.messages.size(), 3);
    EXPECT_EQ(page.messages.last().id, sent.id) << "oldest first";
    EXPECT_FALSE(page.hasMore);
    const ConversationMessagePage older =
        PARLINO_OK(sync(conversationApi::getMessages(ada->api, direct.id, sent.id, 1)));
    ASSERT_EQ(older.messages.size(), 1);
    EXPECT_TRUE(older.hasMore);
    EXPECT_EQ(older.oldestId, older.messages[0].id);

    // Ada reacts; both sides see it; the details name her.
    const QList<ReactionSummary> reacted =
        PARLINO_OK(sync(conversationApi::addReaction(ada->api, direct.id, sent.id,
                                                     ReactionKey::unicode("👍"))))
            .value_or(QList<ReactionSummary>());
    ASSERT_EQ(reacted.size(), 1);
    EXPECT_EQ(reacted[0].kind, "unicode");
    EXPECT_EQ(reacted[0].unicodeEmoji, "👍");
    EXPECT_EQ(reacted[0].count, 1);
    EXPECT_TRUE(reacted[0].reactedByCurrentUser);
    const ReactionDetails details = PARLINO_OK(sync(
        conversationApi::getReactionDetails(api, direct.id, sent.id, ReactionKey::unicode("👍"))));
    ASSERT_EQ(details.reactions.size(), 1);
    ASSERT_EQ(details.reactions[0].users.size(), 1);
    EXPECT_EQ(details.reactions[0].users[0].userId, adaId);
    EXPECT_FALSE(details.reactions[0].users[0].isCurrentUser);
    const ReactionsAnswer unreacted = PARLINO_OK(sync(
        conversationApi::removeReaction(ada->api, direct.id, sent.id, ReactionKey::unicode("👍"))));
    ASSERT_TRUE(unreacted.has_value());
    EXPECT_TRUE(unreacted->isEmpty());

    // Ada reports the message once; the second report is "already reported".
    PARLINO_OK(sync(conversationApi::reportMessage(ada->api, direct.id, sent.id, "spam")));
    const auto twice = sync(conversationApi::reportMessage(ada->api, direct.id, sent.id, "spam"));
    ASSERT_FALSE(twice.ok());
    EXPECT_EQ(twice.error().status, 409);

    // A group with a name, renamed, then a direct conversation grown into a group.
    const ConversationSummary group = PARLINO_OK(sync(
        conversationApi::createGroupConversation(api, {adaId, grace->currentUserId()}, "Plans")));
    EXPECT_EQ(group.type, "group");
    EXPECT_EQ(group.name, "Plans");
    ASSERT_EQ(group.members.size(), 3);
    const ConversationMember* owner =
        find(group.members, [&](const ConversationMember& m) { return m.isOwner; });
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(owner->userId, me);
    EXPECT_EQ(PARLINO_OK(sync(conversationApi::updateConversation(api, group.id, "Trip"))).name,
              "Trip");
    EXPECT_EQ(PARLINO_OK(sync(conversationApi::getConversation(grace->api, group.id))).name,
              "Trip");

    const ConversationSummary grown = PARLINO_OK(
        sync(conversationApi::addMembers(api, direct.id, {grace->currentUserId()}, "Meetup")));
    EXPECT_EQ(grown.type, "group");
    EXPECT_EQ(grown.name, "Meetup");
    EXPECT_EQ(grown.members.size(), 3);
    const ConversationMessagePage kept =
        PARLINO_OK(sync(conversationApi::getMessages(grace->api, grown.id)));
    EXPECT_EQ(kept.messages.size(), 3) << "the history is kept";
    // The group's owner (who grew it) clears the reactions of a message.
    PARLINO_OK(sync(
        conversationApi::addReaction(grace->api, grown.id, sent.id, ReactionKey::unicode("🎉"))));
    PARLINO_OK(sync(conversationApi::clearAllReactions(api, grown.id, sent.id)));
    EXPECT_TRUE(PARLINO_OK(sync(conversationApi::getMessages(api, grown.id)))
                    .messages.last()
                    .reactions.isEmpty());

    // The conversation's voice room.
    const VoiceJoinAnswer joined = PARLINO_OK(sync(conversationApi::joinVoice(api, group.id)));
    EXPECT_FALSE(joined.token.isEmpty());
    EXPECT_FALSE(joined.url.isEmpty());
    EXPECT_TRUE(joined.canPublishMicrophone);
    EXPECT_EQ(joined.canShareScreen, true) << "the service allows it here";
    const QList<VoiceParticipant> inRoom =
        PARLINO_OK(sync(conversationApi::getVoiceParticipants(ada->api, group.id)));
    ASSERT_EQ(inRoom.size(), 1);
    EXPECT_EQ(inRoom[0].userId, me);
    PARLINO_OK(sync(conversationApi::pingVoice(api, group.id)));
    PARLINO_OK(sync(conversationApi::leaveVoice(api, group.id)));
    EXPECT_TRUE(PARLINO_OK(sync(conversationApi::getVoiceParticipants(api, group.id))).isEmpty());
}

} // namespace
} // namespace parlino::test
