/*
 * Checks how social hub events change the stores the hub-events fixture provides: server member
 * lists, the friend list, the message cache, the signed-in user and the voice side. The
 * constructor seeds two servers that both list Ada and the signed-in user, and a friend overview
 * with Ada and Linus, so every test starts from the same state. Each test applies recorded events
 * through apply() and reads the stores back, with statusIn and friendStatus finding one user's
 * status. Re-reads answer from the reads object: its overview and summaries set what comes back,
 * and its log records which re-reads were asked for, in order.
 */
#include "HubEventsFixture.h"

namespace parlino::test {
namespace {

// Builds a member whose user name is the display name lower-cased, so "Ada" gets user name "ada",
// the value the empty-user-name test expects to survive; status starts as "online" so presence
// events can visibly change it.
service::Member memberOf(const QString& userId, const QString& name)
{
    service::Member m;
    m.userId = userId;
    m.username = name.toLower();
    m.displayName = name;
    m.avatarUrl = QStringLiteral("https://cdn.invalid/%1.png").arg(name.toLower());
    m.status = QStringLiteral("online");
    return m;
}

// Same shape as memberOf for a friend record, without an avatar; status starts as "online".
service::Friend friendOf(const QString& userId, const QString& name)
{
    service::Friend f;
    f.userId = userId;
    f.username = name.toLower();
    f.displayName = name;
    f.status = QStringLiteral("online");
    return f;
}

class SocialEventsTest : public HubEventsTest
{
protected:
    // Each server lists Ada first and the signed-in user second, which is why later tests read
    // members by position with at(0) and at(1).
    SocialEventsTest()
    {
        servers.setServers({serverRecord("s-lounge"), serverRecord("s-lab")});
        for (const char* serverId : {"s-lounge", "s-lab"})
            servers.setMembers(serverId, {memberOf("u-ada", "Ada"), memberOf(kOwnId, "Me")});
        service::FriendsOverview overview;
        overview.friends = {friendOf("u-ada", "Ada"), friendOf("u-linus", "Linus")};
        friends.applyOverview(overview);
    }

    // Gives an empty string when the user is not listed in that server, so a missing member fails
    // the comparison instead of throwing.
    QString statusIn(const char* serverId, const QString& userId)
    {
        for (const auto& m : servers.members(serverId)) {
            if (m.userId == userId)
                return m.status;
        }
        return {};
    }
    QString friendStatus(const QString& userId)
    {
        for (const auto& f : friends.friends()) {
            if (f.userId == userId)
                return f.status;
        }
        return {};
    }
};

// Each case names the event and Ada's expected status in both servers and in the friend list.
// PresenceChanged leaves the friend status at "online", while FriendPresenceChanged updates
// members and friends alike; unknown, wrongly typed or missing status values read as "offline",
// and a missing user id changes nothing.
TEST_F(SocialEventsTest, PresenceEventsUpdateMembersEverywhereAndFriends)
{
    struct Case
    {
        const char* name;
        RecordedEvent event;
        QString memberStatus; // in both servers
        QString friendStatus;
    };
    const Case cases[] = {
        {"presence reaches every server", recorded("PresenceChanged"), "dnd", "online"},
        {"friend presence reaches friends and members", recorded("FriendPresenceChanged"), "idle",
         "idle"},
        {"an unknown status reads as offline",
         recordedWith("PresenceChanged", {{"status", "away-ish"}}), "offline", "online"},
        {"an unknown friend status reads as offline",
         recordedWith("FriendPresenceChanged", {{"status", "away-ish"}}), "offline", "offline"},
        {"a status of the wrong type reads as offline",
         recordedWith("FriendPresenceChanged", {{"status", 3}}), "offline", "offline"},
        {"a missing status reads as offline",
         recordedWith("PresenceChanged", {{"status", kAbsent}}), "offline", "online"},
        {"no user id", recordedWith("FriendPresenceChanged", {{"userId", kAbsent}}), "online",
         "online"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts Ada back to "online" in both stores before each case, so one case's result cannot
        // leak into the next.
        servers.updateMemberStatus("u-ada", "online");
        friends.updateFriendStatus("u-ada", "online");
        apply(c.event);
        EXPECT_EQ(statusIn("s-lounge", "u-ada"), c.memberStatus);
        EXPECT_EQ(statusIn("s-lab", "u-ada"), c.memberStatus);
        EXPECT_EQ(friendStatus("u-ada"), c.friendStatus);
    }
}

TEST_F(SocialEventsTest, ProfileUpdateOfAnotherUserReachesEveryStoreButTheSignedInUser)
{
    // Seeds one message written by Ada so the profile update can be seen rewriting the author
    // fields of cached messages.
    service::ChannelMessage m;
    m.id = "m1";
    m.channelId = "c-general";
    m.authorId = "u-ada";
    m.authorDisplayName = "Ada";
    messages.setMessages("c-general", {m}, false, std::nullopt);

    apply(recorded("UserProfileUpdated.ada"));

    const auto members = servers.members("s-lab");
    EXPECT_EQ(members.at(0).displayName, "Ada L.");
    EXPECT_EQ(members.at(0).username, "ada_l");
    EXPECT_EQ(members.at(0).avatarUrl, QStringLiteral("https://cdn.invalid/ada2.png"));
    EXPECT_EQ(messages.message("c-general", "m1")->authorDisplayName, "Ada L.");
    EXPECT_EQ(messages.message("c-general", "m1")->authorUsername, QStringLiteral("ada_l"));
    EXPECT_EQ(friends.friends().at(0).displayName, "Ada L.");
    // The signed-in user keeps the name "Me" because the update names another user.
    EXPECT_EQ(auth.user()->displayName, "Me");
    // The voice side takes name and avatar, never the user name.
    EXPECT_EQ(voice.log, QStringList{"profile u-ada Ada L. https://cdn.invalid/ada2.png -"});
}

// The signed-in user is the second member of each server, hence at(1); the stored user text must
// carry the new name, and an avatar sent as null empties the member's avatar.
TEST_F(SocialEventsTest, OwnProfileUpdateRewritesTheSignedInUserAndItsStoredRecord)
{
    apply(recorded("UserProfileUpdated.own"));
    EXPECT_EQ(auth.user()->displayName, "Me Renamed");
    EXPECT_EQ(auth.user()->username, "me2");
    ASSERT_TRUE(storedUser);
    EXPECT_TRUE(storedUser->contains("Me Renamed"));
    EXPECT_EQ(servers.members("s-lounge").at(1).displayName, "Me Renamed");
    EXPECT_EQ(servers.members("s-lounge").at(1).avatarUrl, std::nullopt) << "null clears";
}

// An empty user name keeps "ada" from memberOf, while the display name in the same update still
// changes.
TEST_F(SocialEventsTest, AnEmptyUserNameInAProfileUpdateKeepsTheStoredOne)
{
    apply(recordedWith("UserProfileUpdated.ada", {{"username", ""}}));
    EXPECT_EQ(servers.members("s-lounge").at(0).username, "ada");
    EXPECT_EQ(servers.members("s-lounge").at(0).displayName, "Ada L.");
}

// The fresh overview replaces the whole friend list, so Ada and Linus give way to Grace alone. A
// FriendshipUpdated event asks for the friend overview first and then the direct conversation, and
// the summary it gets is stored in the conversation store.
TEST_F(SocialEventsTest, FriendshipEventsRefreshTheOverviewAndTheDirectConversation)
{
    service::FriendsOverview fresh;
    fresh.friends = {friendOf("u-grace", "Grace")};
    reads.overview = fresh;
    service::ConversationSummary summary;
    summary.id = "conv-ada";
    summary.type = "direct";
    reads.summaries.insert("conv-ada", summary);

    apply(recorded("FriendshipUpdated"));
    EXPECT_EQ(reads.log, (QStringList{"friends", "conversation:conv-ada"}));
    ASSERT_EQ(friends.friends().size(), 1);
    EXPECT_EQ(friends.friends().at(0).userId, "u-grace");
    EXPECT_TRUE(conversations.summary("conv-ada"));

    // Three events yield two friend re-reads and only one conversation re-read, so a null
    // directConversationId leaves out the conversation re-read.
    reads.log.clear();
    apply(recordedWith("FriendshipUpdated", {{"directConversationId", QJsonValue::Null}}));
    apply(recorded("UserBlockUpdated"));
    apply(recorded("ConversationUpdated"));
    EXPECT_EQ(reads.log, (QStringList{"friends", "friends", "conversation:conv-ada"}));
}

// With no overview to return, the friend re-read fails, yet Ada is still removed locally and only
// Linus remains.
TEST_F(SocialEventsTest, FriendshipRemovedDropsTheFriendEvenWhenTheRefreshFails)
{
    reads.overview.reset();
    apply(recorded("FriendshipRemoved"));
    ASSERT_EQ(friends.friends().size(), 1);
    EXPECT_EQ(friends.friends().at(0).userId, "u-linus");
    EXPECT_EQ(reads.log, QStringList{"friends"});
}

// Both re-reads fail here, so the friend list keeps its two seeded friends and the stored summary
// keeps its name "kept".
TEST_F(SocialEventsTest, FailedReReadsLeaveTheStoresAsTheyWere)
{
    service::ConversationSummary summary;
    summary.id = "conv-ada";
    summary.name = "kept";
    conversations.upsertConversationSummary(summary);
    reads.overview.reset();
    reads.summaries.clear();

    apply(recorded("FriendshipUpdated"));
    apply(recorded("ConversationUpdated"));
    EXPECT_EQ(friends.friends().size(), 2);
    EXPECT_EQ(conversations.summary("conv-ada")->name, QStringLiteral("kept"));
}

} // namespace
} // namespace parlino::test
