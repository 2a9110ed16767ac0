#include "state/ReadStateStore.h"

#include "StoreFixtures.h"

#include <functional>
#include <gtest/gtest.h>

using namespace parlino;
using parlino::state::ChannelReadMarks;
using parlino::state::ReadStateStore;
using parlino::test::SignalLog;

namespace {

struct ReadCase
{
    const char* name;
    std::function<void(ReadStateStore&)> arrange;
    std::function<void(ReadStateStore&)> act;
    std::function<void(const ReadStateStore&)> check;
    QStringList signalsSent;
};

void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.name;
}

std::string caseName(const ::testing::TestParamInfo<ReadCase>& param)
{
    return param.param.name;
}

service::ChannelReadState snapshot(const QString& channelId, int unread,
                                   std::optional<QString> firstAt = std::nullopt,
                                   std::optional<QString> firstId = std::nullopt,
                                   std::optional<QString> lastReadId = std::nullopt)
{
    service::ChannelReadState state;
    state.channelId = channelId;
    state.unreadCount = unread;
    state.firstUnreadAt = std::move(firstAt);
    state.firstUnreadMessageId = std::move(firstId);
    state.lastReadMessageId = std::move(lastReadId);
    return state;
}

void withMarks(ReadStateStore& s)
{
    s.applySnapshot(snapshot("c1", 3, QString("T1"), QString("m1"), QString("m0")));
}

const ChannelReadMarks kMarked{3, QString("T1"), QString("m1"), QString("m0")};

const ReadCase kCases[] = {
    {"SnapshotSetsCountAndMarkers",
     [](auto&) {},
     withMarks,
     [](const auto& s) { EXPECT_EQ(s.marks("c1"), kMarked); },
     {"countChanged", "markersChanged"}},
    {"SnapshotWithoutValuesRemovesMarkers",
     withMarks,
     [](auto& s) { s.applySnapshot(snapshot("c1", 1, std::nullopt, std::nullopt, QString("m5"))); },
     [](const auto& s) {
         EXPECT_EQ(s.marks("c1"), (ChannelReadMarks{1, std::nullopt, std::nullopt, QString("m5")}));
     },
     {"countChanged", "markersChanged"}},
    {"NegativeUnreadCountBecomesZero",
     withMarks,
     [](auto& s) {
         s.applySnapshot(snapshot("c1", -4, QString("T1"), QString("m1"), QString("m0")));
     },
     [](const auto& s) { EXPECT_EQ(s.count("c1"), 0); },
     {"countChanged"}},
    {"ServerSnapshotsApplyToListedChannelsOnly",
     [](auto& s) {
         withMarks(s);
         s.applySnapshot(snapshot("c2", 2, QString("T2"), QString("m2")));
         s.applySnapshot(snapshot("other", 9));
     },
     [](auto& s) {
         s.setServerSnapshots({"c1", "c2"}, {snapshot("c2", 5), snapshot("x", 1)});
     },
     [](const auto& s) {
         EXPECT_EQ(s.marks("c1"), ChannelReadMarks{}); // listed without a snapshot
         EXPECT_EQ(s.marks("c2"), (ChannelReadMarks{5, std::nullopt, std::nullopt, std::nullopt}));
         EXPECT_EQ(s.count("other"), 9);
         EXPECT_EQ(s.count("x"), 0);
     },
     {"countChanged x2", "markersChanged x2"}},
    {"IncrementSetsMarkersWhenNoneYet",
     [](auto&) {},
     [](auto& s) { s.incrementFromMessage("c1", "m4", "T4"); },
     [](const auto& s) {
         EXPECT_EQ(s.marks("c1"),
                   (ChannelReadMarks{1, QString("T4"), QString("m4"), std::nullopt}));
     },
     {"countChanged", "markersChanged"}},
    {"IncrementKeepsExistingMarkerAndRaisesCount",
     withMarks,
     [](auto& s) { s.incrementFromMessage("c1", "m9", "T9"); },
     [](const auto& s) {
         EXPECT_EQ(s.marks("c1"),
                   (ChannelReadMarks{4, QString("T1"), QString("m1"), QString("m0")}));
     },
     {"countChanged"}},
    {"ClearCountKeepsMarkers",
     withMarks,
     [](auto& s) { s.clearCount("c1"); },
     [](const auto& s) {
         EXPECT_EQ(s.marks("c1"),
                   (ChannelReadMarks{0, QString("T1"), QString("m1"), QString("m0")}));
     },
     {"countChanged"}},
    {"ClearCountOfAnUnknownChannelChangesNothing",
     [](auto&) {},
     [](auto& s) { s.clearCount("c1"); },
     [](const auto& s) { EXPECT_EQ(s.count("c1"), 0); },
     {}},
    {"ViewportNotifiesOnlyOnChange",
     [](auto& s) { s.setViewportState(QString("c1"), true); },
     [](auto& s) {
         s.setViewportState(QString("c1"), true);
         s.setViewportState(QString("c1"), false);
     },
     [](const auto& s) {
         EXPECT_EQ(s.viewportChannelId(), "c1");
         EXPECT_FALSE(s.viewportAtBottom());
     },
     {"viewportChanged"}},
    {"ResetReturnsToInitialValues",
     [](auto& s) {
         withMarks(s);
         s.setViewportState(QString("c1"), true);
     },
     [](auto& s) { s.reset(); },
     [](const auto& s) {
         EXPECT_EQ(s.marks("c1"), ChannelReadMarks{});
         EXPECT_EQ(s.viewportChannelId(), std::nullopt);
         EXPECT_FALSE(s.viewportAtBottom());
     },
     {"countChanged", "markersChanged", "viewportChanged"}},
};

class ReadStateStoreRules : public ::testing::TestWithParam<ReadCase>
{
};

TEST_P(ReadStateStoreRules, AppliesTheRuleAndNotifiesOnlyWhatChanged)
{
    const ReadCase& c = GetParam();
    ReadStateStore store;
    c.arrange(store);
    SignalLog log(&store);
    c.act(store);
    c.check(store);
    EXPECT_EQ(log.fired(), c.signalsSent);
}

INSTANTIATE_TEST_SUITE_P(Actions, ReadStateStoreRules, ::testing::ValuesIn(kCases), caseName);

} // namespace
