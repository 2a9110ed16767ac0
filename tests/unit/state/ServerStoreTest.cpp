#include "state/ServerStore.h"

#include "StoreFixtures.h"

#include <functional>
#include <gtest/gtest.h>

using namespace parlino;
using parlino::state::MemberDirectoryState;
using parlino::state::ProfilePatch;
using parlino::state::ServerStore;
using parlino::test::channel;
using parlino::test::idsOf;
using parlino::test::member;
using parlino::test::server;
using parlino::test::SignalLog;

namespace {

struct ServerCase
{
    const char* name;
    std::function<void(ServerStore&)> arrange;
    std::function<void(ServerStore&)> act;
    std::function<void(const ServerStore&)> check;
    QStringList signalsSent;
};

void PrintTo(const ServerCase& c, std::ostream* os)
{
    *os << c.name;
}

std::string caseName(const ::testing::TestParamInfo<ServerCase>& param)
{
    return param.param.name;
}

QStringList userIdsOf(const QList<service::Member>& members)
{
    QStringList ids;
    for (const auto& entry : members)
        ids.append(entry.userId);
    return ids;
}

service::MemberDirectoryPage page(const QList<service::Member>& members,
                                  const std::optional<QString>& cursor)
{
    return {members, cursor};
}

// Two servers: s1 with a voice channel before two text channels, s2 with one text channel. s1 is
// active on its second text channel.
void twoServers(ServerStore& s)
{
    s.setServers({server("s1"), server("s2")});
    s.setChannels("s1", {channel("v1", "s1", "voice"), channel("t1", "s1"), channel("t2", "s1")});
    s.setChannels("s2", {channel("t9", "s2")});
    s.setMembers("s1", {member("u1"), member("u2")});
    s.setMembers("s2", {member("u1")});
    s.setMemberDirectoryPage("s1", page({member("u1")}, QString("cursor-1")));
    s.setRoles("s2", {service::Role{"r1", "Mods"}});
    s.setActiveServer(QString("s1"));
    s.setActiveChannel(QString("t2"));
    s.setActiveTextChannel(QString("t2"));
}

const ServerCase kCases[] = {
    {"SetActiveServerPicksTheFirstTextChannel",
     twoServers,
     [](auto& s) { s.setActiveServer(QString("s2")); },
     [](const auto& s) {
         EXPECT_EQ(s.activeServerId(), "s2");
         EXPECT_EQ(s.activeChannelId(), "t9");
         EXPECT_EQ(s.activeTextChannelId(), "t9");
     },
     {"activeChannelIdChanged", "activeServerIdChanged", "activeTextChannelIdChanged"}},
    {"SetActiveServerSkipsVoiceChannels",
     twoServers,
     [](auto& s) { s.setActiveServer(QString("s1")); },
     [](const auto& s) {
         EXPECT_EQ(s.activeChannelId(), "t1");
         EXPECT_EQ(s.activeTextChannelId(), "t1");
     },
     {"activeChannelIdChanged", "activeTextChannelIdChanged"}},
    {"SetActiveServerWithUnloadedChannelsClearsBothIds",
     twoServers,
     [](auto& s) {
         s.addServer(server("s3"));
         s.setActiveServer(QString("s3"));
     },
     [](const auto& s) {
         EXPECT_EQ(s.activeServerId(), "s3");
         EXPECT_EQ(s.activeChannelId(), std::nullopt);
         EXPECT_EQ(s.activeTextChannelId(), std::nullopt);
     },
     {"activeChannelIdChanged", "activeServerIdChanged", "activeTextChannelIdChanged",
      "serversChanged"}},
    {"RemoveServerThatIsNotActiveKeepsActiveIds",
     twoServers,
     [](auto& s) { s.removeServer("s2"); },
     [](const auto& s) {
         EXPECT_EQ(idsOf(s.servers()), QStringList({"s1"}));
         EXPECT_EQ(s.activeServerId(), "s1");
         EXPECT_EQ(s.activeChannelId(), "t2");
         EXPECT_EQ(s.activeTextChannelId(), "t2");
         EXPECT_FALSE(s.holdsServerData("s2"));
         EXPECT_TRUE(s.channels("s2").isEmpty());
         EXPECT_TRUE(s.roles("s2").isEmpty());
     },
     {"channelsChanged", "membersChanged", "rolesChanged", "serversChanged"}},
    {"RemoveActiveServerClearsSelectionAndAllItsEntries",
     twoServers,
     [](auto& s) { s.removeServer("s1"); },
     [](const auto& s) {
         EXPECT_EQ(s.activeServerId(), std::nullopt);
         EXPECT_EQ(s.activeChannelId(), std::nullopt);
         EXPECT_EQ(s.activeTextChannelId(), std::nullopt);
         EXPECT_FALSE(s.holdsServerData("s1"));
         EXPECT_EQ(s.memberDirectoryState("s1"), std::nullopt);
         EXPECT_EQ(s.members("s2").size(), 1);
     },
     {"activeChannelIdChanged", "activeServerIdChanged", "activeTextChannelIdChanged",
      "channelsChanged", "memberDirectoryChanged", "memberDirectoryStateChanged", "membersChanged",
      "serversChanged"}},
    {"UpdateServerReplacesByIdAndIgnoresUnknown",
     twoServers,
     [](auto& s) {
         s.updateServer(server("s2", "Renamed"));
         s.updateServer(server("s7", "Unknown"));
     },
     [](const auto& s) {
         EXPECT_EQ(s.servers().at(1).name, "Renamed");
         EXPECT_EQ(s.servers().size(), 2);
     },
     {"serversChanged"}},
    {"SettingAnEqualListNotifiesNothing",
     twoServers,
     [](auto& s) {
         s.setChannels("s2", {channel("t9", "s2")});
         s.setServers({server("s1"), server("s2")});
     },
     [](const auto&) {},
     {}},
    {"AppendDirectoryPageReplacesKnownInPlaceAndAppendsOthers",
     twoServers,
     [](auto& s) {
         auto renamed = member("u1");
         renamed.displayName = "Renamed";
         s.appendMemberDirectoryPage("s1", page({member("u3"), renamed}, std::nullopt));
     },
     [](const auto& s) {
         const auto directory = s.memberDirectory("s1");
         EXPECT_EQ(userIdsOf(directory), QStringList({"u1", "u3"}));
         EXPECT_EQ(directory.at(0).displayName, "Renamed");
         EXPECT_EQ(s.memberDirectoryState("s1"), (MemberDirectoryState{std::nullopt, false}));
     },
     // The replaced entry is announced on its own, the appended rows from where they start.
     {"memberChanged", "memberDirectoryAppended", "memberDirectoryChanged",
      "memberDirectoryStateChanged"}},
    {"EmptyDirectoryPageKeepsListUpdatesCursorAndClearsLoading",
     [](auto& s) {
         twoServers(s);
         s.setMemberDirectoryLoading("s1", true);
     },
     [](auto& s) { s.appendMemberDirectoryPage("s1", page({}, QString("cursor-2"))); },
     [](const auto& s) {
         EXPECT_EQ(userIdsOf(s.memberDirectory("s1")), QStringList({"u1"}));
         EXPECT_EQ(s.memberDirectoryState("s1"),
                   (MemberDirectoryState{QString("cursor-2"), false}));
     },
     {"memberDirectoryStateChanged"}},
    {"SetDirectoryPageReplacesTheDirectory",
     twoServers,
     [](auto& s) { s.setMemberDirectoryPage("s1", page({member("u5")}, QString("c5"))); },
     [](const auto& s) {
         EXPECT_EQ(userIdsOf(s.memberDirectory("s1")), QStringList({"u5"}));
         EXPECT_EQ(s.memberDirectoryState("s1")->nextCursor, "c5");
     },
     {"memberDirectoryChanged", "memberDirectoryStateChanged"}},
    {"DirectoryLoadingKeepsCursorOrStartsWithNone",
     twoServers,
     [](auto& s) {
         s.setMemberDirectoryLoading("s1", true);
         s.setMemberDirectoryLoading("s2", true);
     },
     [](const auto& s) {
         EXPECT_EQ(s.memberDirectoryState("s1"), (MemberDirectoryState{QString("cursor-1"), true}));
         EXPECT_EQ(s.memberDirectoryState("s2"), (MemberDirectoryState{std::nullopt, true}));
     },
     {"memberDirectoryStateChanged x2"}},
    {"MemberMuteReachesListAndDirectoryOfThatServerOnly",
     twoServers,
     [](auto& s) { s.updateMemberMute("s1", "u1", true); },
     [](const auto& s) {
         EXPECT_TRUE(s.members("s1").at(0).isMuted);
         EXPECT_TRUE(s.memberDirectory("s1").at(0).isMuted);
         EXPECT_FALSE(s.members("s1").at(1).isMuted);
         EXPECT_FALSE(s.members("s2").at(0).isMuted);
     },
     {"memberChanged", "memberDirectoryChanged", "membersChanged"}},
    {"MemberRolesTextMuteTimeoutAndMentions",
     twoServers,
     [](auto& s) {
         s.updateMemberRoles("s1", "u2", {"r1"});
         s.updateMemberTextMute("s1", "u2", true);
         s.updateMemberTimeout("s1", "u2", QString("2030-01-01T00:00:00Z"));
         s.updateMemberMentionsEnabled("s1", "u2", true);
     },
     [](const auto& s) {
         const auto entry = s.members("s1").at(1);
         EXPECT_EQ(entry.roleIds, QStringList({"r1"}));
         EXPECT_TRUE(entry.isTextMuted);
         EXPECT_EQ(entry.timedOutUntil, "2030-01-01T00:00:00Z");
         EXPECT_TRUE(entry.mentionsEnabled);
     },
     {"memberChanged x4", "membersChanged x4"}},
    {"MemberStatusReachesEveryServer",
     twoServers,
     [](auto& s) { s.updateMemberStatus("u1", "dnd"); },
     [](const auto& s) {
         EXPECT_EQ(s.members("s1").at(0).status, "dnd");
         EXPECT_EQ(s.memberDirectory("s1").at(0).status, "dnd");
         EXPECT_EQ(s.members("s2").at(0).status, "dnd");
         EXPECT_EQ(s.members("s1").at(1).status, "online");
     },
     // Presence is announced per member only, once per server.
     {"memberChanged x2"}},
    {"MemberProfileMergesAndANullAvatarClears",
     twoServers,
     [](auto& s) {
         s.updateMemberProfile("u1", ProfilePatch{"New", std::optional<QString>(), std::nullopt});
     },
     [](const auto& s) {
         for (const auto& entry :
              {s.members("s1").at(0), s.members("s2").at(0), s.memberDirectory("s1").at(0)}) {
             EXPECT_EQ(entry.displayName, "New");
             EXPECT_EQ(entry.avatarUrl, std::nullopt);
             EXPECT_EQ(entry.username, "u1_handle");
         }
     },
     {"memberChanged x2", "memberDirectoryChanged", "membersChanged x2"}},
    {"ActiveChannelSettersNotifyOnlyOnChange",
     twoServers,
     [](auto& s) {
         s.setActiveChannel(QString("t2"));
         s.setActiveTextChannel(QString("t1"));
         s.setActiveChannel(std::nullopt);
     },
     [](const auto& s) {
         EXPECT_EQ(s.activeChannelId(), std::nullopt);
         EXPECT_EQ(s.activeTextChannelId(), "t1");
     },
     {"activeChannelIdChanged", "activeTextChannelIdChanged"}},
    {"ResetReturnsToInitialValues",
     twoServers,
     [](auto& s) { s.reset(); },
     [](const auto& s) {
         EXPECT_TRUE(s.servers().isEmpty());
         EXPECT_EQ(s.activeServerId(), std::nullopt);
         EXPECT_FALSE(s.holdsServerData("s1"));
         EXPECT_FALSE(s.holdsServerData("s2"));
     },
     {"activeChannelIdChanged", "activeServerIdChanged", "activeTextChannelIdChanged",
      "channelsChanged x2", "memberDirectoryChanged", "memberDirectoryStateChanged",
      "membersChanged x2", "rolesChanged", "serversChanged"}},
};

class ServerStoreRules : public ::testing::TestWithParam<ServerCase>
{
};

TEST_P(ServerStoreRules, AppliesTheRuleAndNotifiesOnlyWhatChanged)
{
    const ServerCase& c = GetParam();
    ServerStore store;
    c.arrange(store);
    SignalLog log(&store);
    c.act(store);
    c.check(store);
    EXPECT_EQ(log.fired(), c.signalsSent);
}

INSTANTIATE_TEST_SUITE_P(Actions, ServerStoreRules, ::testing::ValuesIn(kCases), caseName);

TEST(ServerStore, MembersAreFoundByIdAfterEveryKindOfChange)
{
    ServerStore store;
    twoServers(store);
    store.setMemberDirectoryPage("s1", page({member("u2"), member("u1")}, QString("c")));
    auto renamed = member("u1");
    renamed.displayName = "Renamed";
    store.appendMemberDirectoryPage("s1", page({member("u3"), renamed, member("u4")}, {}));
    for (const char* id : {"u1", "u2", "u3", "u4"}) {
        SCOPED_TRACE(id);
        const service::Member* listed = store.directoryMember("s1", id);
        ASSERT_TRUE(listed);
        EXPECT_EQ(listed->userId, id);
    }
    EXPECT_EQ(store.directoryMember("s1", "u1")->displayName, "Renamed");
    EXPECT_EQ(store.member("s1", "u2")->userId, "u2");
    EXPECT_EQ(store.member("s1", "u3"), nullptr);
    EXPECT_EQ(store.directoryMember("s2", "u1"), nullptr);

    // A new full list replaces the index with it; a repeated id keeps its first entry.
    auto first = member("u9");
    first.displayName = "First";
    store.setMembers("s1", {first, member("u9")});
    EXPECT_EQ(store.member("s1", "u9")->displayName, "First");
    EXPECT_EQ(store.member("s1", "u1"), nullptr);
    store.updateMemberStatus("u9", "idle");
    EXPECT_EQ(store.members("s1").at(0).status, "idle");
    store.removeServer("s1");
    EXPECT_EQ(store.member("s1", "u9"), nullptr);
    EXPECT_EQ(store.directoryMember("s1", "u1"), nullptr);
}

TEST(ServerStore, TheDirectoryAndTheMemberListShareTheirTextsAndTheRevisionMoves)
{
    ServerStore store;
    store.setMembers("s1", {member("u1"), member("u2")});
    const quint64 before = store.memberDirectoryRevision("s1");
    store.setMemberDirectoryPage("s1", page({member("u1")}, QString("c")));
    store.appendMemberDirectoryPage("s1", page({member("u2")}, {}));
    const auto list = store.members("s1");
    const auto directory = store.memberDirectory("s1");
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(directory.at(i).displayName.isSharedWith(list.at(i).displayName));
        EXPECT_TRUE(directory.at(i).username.isSharedWith(list.at(i).username));
    }
    const quint64 afterPages = store.memberDirectoryRevision("s1");
    EXPECT_EQ(afterPages, before + 2);
    store.updateMemberStatus("u2", "dnd");
    EXPECT_GT(store.memberDirectoryRevision("s1"), afterPages);
    // Nothing changed, nothing moves.
    const quint64 settled = store.memberDirectoryRevision("s1");
    store.updateMemberStatus("u2", "dnd");
    store.appendMemberDirectoryPage("s1", page({store.memberDirectory("s1").at(1)}, {}));
    EXPECT_EQ(store.memberDirectoryRevision("s1"), settled);
}

TEST(ServerStore, ReadersSeeAllThreeActiveIdsInstalledTogether)
{
    ServerStore store;
    twoServers(store);
    std::optional<QString> seenChannel;
    QObject::connect(&store, &ServerStore::activeServerIdChanged, &store,
                     [&] { seenChannel = store.activeChannelId(); });
    store.setActiveServer(QString("s2"));
    EXPECT_EQ(seenChannel, "t9");
}

} // namespace
