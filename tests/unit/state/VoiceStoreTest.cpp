/*
 * Tests VoiceStore: its active room, which is either a channel or a direct conversation, the
 * participants model, and the per-room rosters kept in step with it. It also covers screen shares
 * and the two reset levels. member builds a VoiceMember whose name falls back to its id, with the
 * other fields empty or false, and ids reduces a member list to user ids for order checks.
 */
#include "state/VoiceStore.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using parlino::state::VoiceMember;
using parlino::state::VoiceMemberList;
using parlino::state::VoiceStore;

namespace {

// An empty name falls back to the id, so member("a") is named "a".
VoiceMember member(const char* id, const char* name = "")
{
    return VoiceMember{id, QString::fromUtf8(*name ? name : id), std::nullopt, false, false};
}

QStringList ids(const QList<VoiceMember>& members)
{
    QStringList out;
    for (const auto& m : members)
        out << m.userId;
    return out;
}

} // namespace

// The spies are created after setParticipants, so they count only the updates. One flag flip on b
// gives exactly one dataChanged at row 1 in the participants model and one in the c1 roster, with
// no reset or removal.
TEST(VoiceStore, ASpeakingFlipIsOneRowChangeInTheRoomAndItsRoster)
{
    VoiceStore store;
    store.setActiveChannel(QString("c1"));
    store.setParticipants({member("a"), member("b"), member("c")});
    VoiceMemberList& roster = store.channelRoster("c1");
    QSignalSpy changed(&store.participants(), &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&store.participants(), &QAbstractItemModel::modelReset);
    QSignalSpy rosterChanged(&roster, &QAbstractItemModel::dataChanged);
    QSignalSpy removed(&store.participants(), &QAbstractItemModel::rowsRemoved);

    store.updateParticipant("b", {.isSpeaking = true});
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.first().at(0).toModelIndex().row(), 1);
    EXPECT_EQ(rosterChanged.count(), 1);
    EXPECT_TRUE(store.participants().find("b")->isSpeaking);
    // The same flag again is no change at all.
    store.updateParticipant("b", {.isSpeaking = true});
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(removed.count(), 0);
}

TEST(VoiceStore, JoinedRoomEditsReachItsRosterAndOnlyIt)
{
    VoiceStore store;
    // The c2 snapshot sets up a roster outside the joined room, so the test can check that edits
    // never reach it.
    store.setChannelParticipantsSnapshot({"c1", "c2"}, {{"c2", {member("z")}}});
    store.setActiveChannel(QString("c1"));
    store.setParticipants({member("a"), member("b")});
    EXPECT_EQ(ids(store.channelParticipants("c1")), QStringList({"a", "b"}));
    // Adding someone already there replaces them at the end.
    store.addParticipant(member("a", "Ada"));
    EXPECT_EQ(ids(store.participants().members()), QStringList({"b", "a"}));
    EXPECT_EQ(store.channelParticipants("c1").last().displayName, "Ada");
    store.removeParticipant("b");
    EXPECT_EQ(ids(store.channelParticipants("c1")), QStringList{"a"});
    EXPECT_EQ(ids(store.channelParticipants("c2")), QStringList{"z"});

    // A conversation clears the channel, and the other way round.
    store.setActiveConversation(QString("d1"));
    EXPECT_FALSE(store.activeChannelId());
    EXPECT_EQ(store.activeConversationId(), "d1");
    // Its roster did not exist: an update makes it from the participants.
    store.updateParticipant("a", {.isMuted = true});
    EXPECT_EQ(ids(store.conversationParticipants("d1")), QStringList{"a"});

    // The profile update renames a in the c1 roster, but its isMuted is ignored for room flags, so
    // the earlier mute stays.
    store.updateUserProfile("a", {.displayName = QString("Ada L."), .isMuted = false});
    EXPECT_EQ(store.channelParticipants("c1").first().displayName, "Ada L.");
    // A profile change carries no room flags.
    EXPECT_TRUE(store.participants().find("a")->isMuted);

    store.setMuted(true);
    store.setDeafened(true);
    store.setConnectionQuality("poor");
    // resetConnection clears the active room, the participants, mute, deafen and quality, but
    // keeps the channel rosters. Only resetAll empties them.
    store.resetConnection();
    EXPECT_FALSE(store.activeScope());
    EXPECT_EQ(store.participants().count(), 0);
    EXPECT_FALSE(store.isMuted());
    EXPECT_FALSE(store.isDeafened());
    EXPECT_EQ(store.connectionQuality(), "unknown");
    EXPECT_EQ(ids(store.channelParticipants("c1")), QStringList{"a"});
    store.resetAll();
    EXPECT_TRUE(store.channelParticipants("c1").isEmpty());
    EXPECT_TRUE(store.channelParticipants("c2").isEmpty());
}

// When a participant leaves, they drop out of the share list and the active share clears if it was
// theirs. Replacing the shares with an empty list also clears the active share.
TEST(VoiceStore, ScreenSharesForgetWhoLeft)
{
    VoiceStore store;
    store.setActiveChannel(QString("c1"));
    store.setParticipants({member("a"), member("b")});
    store.setScreenShares({"a", "b"});
    store.setActiveScreenShare(QString("a"));
    store.removeParticipant("a");
    EXPECT_EQ(store.screenShares(), QStringList{"b"});
    EXPECT_FALSE(store.activeScreenShareUserId());
    store.setActiveScreenShare(QString("b"));
    store.setScreenShares({});
    EXPECT_FALSE(store.activeScreenShareUserId());
}
