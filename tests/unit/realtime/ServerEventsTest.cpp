#include "HubEventsFixture.h"

namespace parlino::test {
namespace {

class ServerEventsTest : public HubEventsTest
{
protected:
    ServerEventsTest()
    {
        servers.setServers({serverRecord("s-lounge"), serverRecord("s-lab")});
        servers.setChannels("s-lounge", loungeChannels());
        servers.setChannels("s-lab", {channelRecord("c-lab", "s-lab")});
        service::Member me;
        me.userId = kOwnId;
        service::Member ada;
        ada.userId = "u-ada";
        servers.setMembers("s-lounge", {me, ada});
    }

    static QList<service::Channel> loungeChannels()
    {
        return {channelRecord("v-lobby", "s-lounge", "voice"),
                channelRecord("c-general", "s-lounge"), channelRecord("c-random", "s-lounge")};
    }

    const service::Member& memberIn(const char* serverId, const QString& userId)
    {
        static service::Member none;
        m_members = servers.members(serverId);
        for (const auto& m : m_members) {
            if (m.userId == userId)
                return m;
        }
        return none;
    }

private:
    QList<service::Member> m_members;
};

TEST_F(ServerEventsTest, StructureEventsReloadTheServerAndRepairOnlyTheActiveSelection)
{
    struct Case
    {
        const char* name;
        RecordedEvent event;
        QString activeServer;
        QString activeText;
        QString activeChannel;
        std::optional<QList<service::Channel>> reloaded;
        QString expectText;
        QString expectChannel;
    };
    const QList<service::Channel> withoutRandom = {channelRecord("v-lobby", "s-lounge", "voice"),
                                                   channelRecord("c-general", "s-lounge")};
    const QList<service::Channel> onlyVoice = {channelRecord("v-lobby", "s-lounge", "voice")};
    const Case cases[] = {
        {"active server loses the active channels", recorded("ChannelLayoutChanged"), "s-lounge",
         "c-random", "c-random", withoutRandom, "c-general", "c-general"},
        {"voice channel stays active when still there", recorded("ServerRolesChanged"), "s-lounge",
         "c-random", "v-lobby", withoutRandom, "c-general", "v-lobby"},
        {"no text channel left", recorded("ServerMembersChanged"), "s-lounge", "c-general",
         "c-general", onlyVoice, "", ""},
        {"another server keeps the user's channel", recorded("ServerUpdated"), "s-lab", "c-lab",
         "c-lab", withoutRandom, "c-lab", "c-lab"},
        {"a failed reload changes nothing", recorded("ServerUpdated"), "s-lounge", "c-random",
         "c-random", std::nullopt, "c-random", "c-random"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        servers.setChannels("s-lounge", loungeChannels());
        servers.setActiveServer(c.activeServer);
        servers.setActiveTextChannel(c.activeText);
        servers.setActiveChannel(c.activeChannel);
        reads.snapshots.clear();
        reads.log.clear();
        if (c.reloaded)
            reads.snapshots.insert("s-lounge", *c.reloaded);

        apply(c.event);
        EXPECT_EQ(reads.log, QStringList{"server:s-lounge"});
        EXPECT_EQ(servers.activeTextChannelId().value_or(""), c.expectText);
        EXPECT_EQ(servers.activeChannelId().value_or(""), c.expectChannel);
        EXPECT_EQ(servers.activeServerId(), c.activeServer);
    }
}

TEST_F(ServerEventsTest, ABurstOfMemberEventsRunsOneReloadAndOneAfterItInOrder)
{
    const QList<service::Channel> older = {channelRecord("c-general", "s-lounge")};
    const QList<service::Channel> newer = {channelRecord("c-general", "s-lounge"),
                                           channelRecord("c-new", "s-lounge")};
    servers.setActiveServer("s-lounge");
    reads.holdSnapshots = true;
    reads.snapshots.insert("s-lounge", older);

    // The first event reloads at once; the rest of the burst wait behind it as one.
    for (int i = 0; i < 100; ++i) {
        apply(recorded("ServerMembersChanged"));
        timers.advance(10);
    }
    EXPECT_EQ(reads.log, QStringList{"server:s-lounge"});
    EXPECT_TRUE(router.reloadPending("s-lounge"));

    // The service changed again while the first read was out; the queued reload sees that, and
    // starts when the first has landed and the events have paused.
    reads.snapshots.insert("s-lounge", newer);
    ASSERT_EQ(reads.heldSnapshots.size(), 1);
    reads.heldSnapshots.at(0)->finish();
    ASSERT_TRUE(waitUntil([&] { return servers.channels("s-lounge") == older; }));
    EXPECT_EQ(reads.heldSnapshots.size(), 1);
    timers.advance(kReloadSettleMs - 10);
    ASSERT_EQ(reads.heldSnapshots.size(), 2);
    reads.heldSnapshots.at(1)->finish();
    ASSERT_TRUE(waitUntil([&] { return !router.reloadPending("s-lounge"); }));
    EXPECT_EQ(reads.log.size(), 2);
    EXPECT_EQ(servers.channels("s-lounge"), newer);

    // Idle again: the next event starts a fresh reload at once.
    reads.holdSnapshots = false;
    apply(recorded("ServerMembersChanged"));
    EXPECT_EQ(reads.log.size(), 3);
    EXPECT_FALSE(router.reloadPending("s-lounge"));
}

TEST_F(ServerEventsTest, AQueuedReloadWhoseEventsHavePausedStartsAsTheFirstLands)
{
    reads.holdSnapshots = true;
    apply(recorded("ServerMembersChanged"));
    apply(recorded("ServerMembersChanged"));
    timers.advance(kReloadSettleMs);
    EXPECT_EQ(reads.log.size(), 1);
    reads.heldSnapshots.at(0)->finish();
    ASSERT_TRUE(waitUntil([&] { return reads.heldSnapshots.size() == 2; }));
    // An event while the second is out queues a third. These reads fail (the fake has no
    // snapshot of the server), which ends their turn all the same.
    apply(recorded("ServerMembersChanged"));
    reads.heldSnapshots.at(1)->finish();
    timers.advance(kReloadSettleMs);
    ASSERT_TRUE(waitUntil([&] { return reads.heldSnapshots.size() == 3; }));
    reads.heldSnapshots.at(2)->finish();
    ASSERT_TRUE(waitUntil([&] { return !router.reloadPending("s-lounge"); }));
    EXPECT_EQ(reads.log.size(), 3);
}

TEST_F(ServerEventsTest, ReloadsOfDifferentServersRunSideBySide)
{
    reads.holdSnapshots = true;
    apply(recorded("ServerMembersChanged"));
    router.reloadServer("s-lab");
    router.reloadServer("s-lab");
    EXPECT_EQ(reads.log, (QStringList{"server:s-lounge", "server:s-lab"}));
    timers.advance(kReloadSettleMs);
    for (const auto& gate : reads.heldSnapshots)
        gate->finish();
    ASSERT_TRUE(waitUntil([&] { return reads.heldSnapshots.size() == 3; }));
    EXPECT_EQ(reads.log.last(), "server:s-lab");
    reads.heldSnapshots.last()->finish();
    ASSERT_TRUE(waitUntil([&] { return !router.reloadPending("s-lab"); }));
    EXPECT_FALSE(router.reloadPending("s-lounge"));
}

TEST_F(ServerEventsTest, RemovingTheServerOfTheVoiceRoomLeavesEverythingInOrder)
{
    servers.setActiveServer("s-lounge");
    servers.setActiveTextChannel("c-general");
    servers.setActiveChannel("c-general");
    voice.activeChannel = "v-lobby";

    apply(recorded("ServerRemoved"));
    EXPECT_EQ(voice.log, QStringList{"leave"});
    EXPECT_EQ(hubLeaves, (QStringList{"channel:c-general", "server:s-lounge"}));
    EXPECT_EQ(servers.server("s-lounge"), nullptr);
    EXPECT_TRUE(servers.channels("s-lounge").isEmpty());
    EXPECT_EQ(servers.activeServerId(), std::nullopt);
    EXPECT_EQ(servers.activeChannelId(), std::nullopt);
}

TEST_F(ServerEventsTest, RemovingAServerTheUserIsNotInLeavesOnlyItsGroup)
{
    servers.setActiveServer("s-lab");
    servers.setActiveChannel("c-lab");
    voice.activeChannel = "v-elsewhere";
    apply(recorded("ServerRemoved"));
    EXPECT_TRUE(voice.log.isEmpty());
    EXPECT_EQ(hubLeaves, QStringList{"server:s-lounge"});
    EXPECT_EQ(servers.activeServerId(), QStringLiteral("s-lab"));
    EXPECT_EQ(servers.activeChannelId(), QStringLiteral("c-lab"));
}

TEST_F(ServerEventsTest, OnlyAnActiveBanOfTheSignedInUserDropsTheServer)
{
    struct Case
    {
        const char* name;
        RecordedEvent event;
        bool dropped;
    };
    const Case cases[] = {
        {"another user", recordedWith("ServerBanStateChanged", {{"userId", "u-ada"}}), false},
        {"ban lifted", recordedWith("ServerBanStateChanged", {{"isActive", false}}), false},
        {"not a boolean", recordedWith("ServerBanStateChanged", {{"isActive", "true"}}), false},
        {"own active ban", recorded("ServerBanStateChanged"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        apply(c.event);
        EXPECT_EQ(servers.server("s-lounge") == nullptr, c.dropped);
        EXPECT_EQ(hubLeaves.contains("server:s-lounge"), c.dropped);
    }
}

TEST_F(ServerEventsTest, ModerationStatesUpdateTheMembers)
{
    apply(recorded("ServerMuteStateChanged"));
    EXPECT_TRUE(memberIn("s-lounge", kOwnId).isMuted);
    EXPECT_EQ(voice.log, QStringList{"sync s-lounge muted"});

    apply(recorded("ServerTextMuteStateChanged"));
    EXPECT_TRUE(memberIn("s-lounge", kOwnId).isTextMuted);
    EXPECT_FALSE(memberIn("s-lounge", "u-ada").isTextMuted);

    apply(recorded("ServerTimeoutStateChanged"));
    EXPECT_EQ(memberIn("s-lounge", "u-ada").timedOutUntil,
              QStringLiteral("2024-06-01T13:00:00.000Z"));
    apply(recordedWith("ServerTimeoutStateChanged", {{"timedOutUntil", kAbsent}}));
    EXPECT_TRUE(memberIn("s-lounge", "u-ada").timedOutUntil) << "absent says nothing";
    apply(recordedWith("ServerTimeoutStateChanged", {{"timedOutUntil", QJsonValue::Null}}));
    EXPECT_EQ(memberIn("s-lounge", "u-ada").timedOutUntil, std::nullopt) << "null lifts it";

    voice.log.clear();
    apply(recordedWith("ServerMuteStateChanged", {{"isMuted", "yes"}}));
    EXPECT_TRUE(memberIn("s-lounge", kOwnId).isMuted);
    EXPECT_TRUE(voice.log.isEmpty());
}

TEST_F(ServerEventsTest, MuteStatesWithoutAStoredUserTouchNoMember)
{
    storedUser.reset();
    apply(recorded("ServerMuteStateChanged"));
    apply(recorded("ServerTextMuteStateChanged"));
    apply(recorded("ServerBanStateChanged"));
    EXPECT_FALSE(memberIn("s-lounge", kOwnId).isMuted);
    EXPECT_FALSE(memberIn("s-lounge", kOwnId).isTextMuted);
    EXPECT_NE(servers.server("s-lounge"), nullptr);
    EXPECT_EQ(voice.log, QStringList{"sync s-lounge muted"});
}

TEST_F(ServerEventsTest, RevokedPlatformAccessSignsOut)
{
    service::ChannelMessage m;
    m.id = "m1";
    m.channelId = "c-general";
    messages.setMessages("c-general", {m}, false, std::nullopt);
    apply(recorded("PlatformAccessRevoked"));
    EXPECT_FALSE(auth.isAuthenticated());
    EXPECT_FALSE(auth.user());
    EXPECT_TRUE(servers.servers().isEmpty());
    EXPECT_TRUE(messages.messages("c-general").isEmpty());
}

} // namespace
} // namespace parlino::test
