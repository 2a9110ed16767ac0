#include "state/FriendsStore.h"

#include "StoreFixtures.h"

#include <functional>
#include <gtest/gtest.h>

using namespace parlino;
using parlino::state::FriendsStore;
using parlino::state::ProfilePatch;
using parlino::test::SignalLog;

namespace {

struct FriendsCase
{
    const char* name;
    std::function<void(FriendsStore&)> arrange;
    std::function<void(FriendsStore&)> act;
    std::function<void(const FriendsStore&)> check;
    QStringList signalsSent;
};

void PrintTo(const FriendsCase& c, std::ostream* os)
{
    *os << c.name;
}

std::string caseName(const ::testing::TestParamInfo<FriendsCase>& param)
{
    return param.param.name;
}

const QString kAvatar = "https://cdn.invalid/u7.png";

service::FriendsOverview overview()
{
    service::FriendsOverview o;
    o.friends = {service::Friend{"u7", "seven", "Seven", kAvatar, "online"},
                 service::Friend{"u8", "eight", "Eight", std::nullopt, "idle"}};
    o.incomingRequests = {
        service::FriendRequest{"f1", service::FriendRequestUser{"u7", "seven", "Seven", kAvatar}}};
    o.outgoingRequests = {
        service::FriendRequest{"f2", service::FriendRequestUser{"u9", "nine", "Nine"}}};
    o.blockedUsers = {service::BlockedUser{"u7", "seven", "Seven", kAvatar}};
    return o;
}

void loaded(FriendsStore& s)
{
    s.applyOverview(overview());
    s.setSearchResults({service::UserSearchResult{"u7", "seven", "Seven", kAvatar, "online"}});
}

const FriendsCase kCases[] = {
    {"ApplyOverviewFillsListsAndMarksLoaded",
     [](auto& s) { s.setOverviewLoading(true); },
     [](auto& s) { s.applyOverview(overview()); },
     [](const auto& s) {
         EXPECT_EQ(s.friends().size(), 2);
         EXPECT_EQ(s.incomingRequests().size(), 1);
         EXPECT_EQ(s.blockedUsers().size(), 1);
         EXPECT_TRUE(s.overviewLoaded());
         EXPECT_FALSE(s.overviewLoading());
     },
     {"blocksChanged", "friendsChanged", "overviewLoadedChanged", "overviewLoadingChanged",
      "requestsChanged"}},
    {"FriendStatusChangesThatFriend",
     loaded,
     [](auto& s) {
         s.updateFriendStatus("u8", "dnd");
         s.updateFriendStatus("nobody", "dnd");
     },
     [](const auto& s) {
         EXPECT_EQ(s.friends().at(1).status, "dnd");
         EXPECT_EQ(s.friends().at(0).status, "online");
     },
     {"friendsChanged"}},
    {"NullAvatarClearsTheFriendButNotTheOtherLists",
     loaded,
     [](auto& s) {
         s.updateUserProfile("u7", ProfilePatch{"Seven New", std::optional<QString>(), "seven2"});
     },
     [](const auto& s) {
         EXPECT_EQ(s.friends().at(0).displayName, "Seven New");
         EXPECT_EQ(s.friends().at(0).avatarUrl, std::nullopt);
         EXPECT_EQ(s.friends().at(0).username, "seven2");
         const auto& requestUser = s.incomingRequests().at(0).user;
         EXPECT_EQ(requestUser.displayName, "Seven New");
         EXPECT_EQ(requestUser.avatarUrl, kAvatar);
         EXPECT_EQ(requestUser.username, "seven2");
         EXPECT_EQ(s.blockedUsers().at(0).avatarUrl, kAvatar);
         EXPECT_EQ(s.blockedUsers().at(0).displayName, "Seven New");
         EXPECT_EQ(s.searchResults().at(0).avatarUrl, kAvatar);
         EXPECT_EQ(s.searchResults().at(0).username, "seven2");
     },
     {"blocksChanged", "friendsChanged", "requestsChanged", "searchResultsChanged"}},
    {"GivenAvatarReachesEveryList",
     loaded,
     [](auto& s) {
         s.updateUserProfile("u7", ProfilePatch{std::nullopt, QString("new.png"), std::nullopt});
     },
     [](const auto& s) {
         EXPECT_EQ(s.friends().at(0).avatarUrl, "new.png");
         EXPECT_EQ(s.friends().at(0).displayName, "Seven");
         EXPECT_EQ(s.incomingRequests().at(0).user.avatarUrl, "new.png");
         EXPECT_EQ(s.searchResults().at(0).avatarUrl, "new.png");
     },
     {"blocksChanged", "friendsChanged", "requestsChanged", "searchResultsChanged"}},
    {"RemoveFriendDropsOnlyThatFriend",
     loaded,
     [](auto& s) { s.removeFriend("u7"); },
     [](const auto& s) {
         ASSERT_EQ(s.friends().size(), 1);
         EXPECT_EQ(s.friends().at(0).userId, "u8");
         EXPECT_EQ(s.incomingRequests().size(), 1);
     },
     {"friendsChanged"}},
    {"SearchSettersNotifyOnlyOnChange",
     [](auto& s) { s.setSearchQuery("se"); },
     [](auto& s) {
         s.setSearchQuery("se");
         s.setSearchQuery("sev");
         s.setSearchLoading(false);
         s.setSearchLoading(true);
     },
     [](const auto& s) {
         EXPECT_EQ(s.searchQuery(), "sev");
         EXPECT_TRUE(s.searchLoading());
     },
     {"searchLoadingChanged", "searchQueryChanged"}},
    {"ResetReturnsToInitialValues",
     [](auto& s) {
         loaded(s);
         s.setSearchQuery("x");
     },
     [](auto& s) { s.reset(); },
     [](const auto& s) {
         EXPECT_TRUE(s.friends().isEmpty());
         EXPECT_TRUE(s.outgoingRequests().isEmpty());
         EXPECT_FALSE(s.overviewLoaded());
         EXPECT_TRUE(s.searchQuery().isEmpty());
         EXPECT_TRUE(s.searchResults().isEmpty());
     },
     {"blocksChanged", "friendsChanged", "overviewLoadedChanged", "requestsChanged",
      "searchQueryChanged", "searchResultsChanged"}},
};

class FriendsStoreRules : public ::testing::TestWithParam<FriendsCase>
{
};

TEST_P(FriendsStoreRules, AppliesTheRuleAndNotifiesOnlyWhatChanged)
{
    const FriendsCase& c = GetParam();
    FriendsStore store;
    c.arrange(store);
    SignalLog log(&store);
    c.act(store);
    c.check(store);
    EXPECT_EQ(log.fired(), c.signalsSent);
}

INSTANTIATE_TEST_SUITE_P(Actions, FriendsStoreRules, ::testing::ValuesIn(kCases), caseName);

} // namespace
