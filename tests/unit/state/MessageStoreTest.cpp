#include "state/MessageStore.h"

#include "StoreFixtures.h"

#include <functional>
#include <gtest/gtest.h>

using namespace parlino;
using parlino::state::JumpSource;
using parlino::state::JumpTarget;
using parlino::state::MessageStore;
using parlino::state::ProfilePatch;
using parlino::test::channelMessage;
using parlino::test::channelMessages;
using parlino::test::idsOf;
using parlino::test::SignalLog;

namespace {

struct MessageCase
{
    const char* name;
    std::function<void(MessageStore&)> arrange;
    std::function<void(MessageStore&)> act;
    std::function<void(const MessageStore&)> check;
    QStringList signalsSent; // sorted names, "name xN" for repeats
};

void PrintTo(const MessageCase& c, std::ostream* os)
{
    *os << c.name;
}

std::string caseName(const ::testing::TestParamInfo<MessageCase>& param)
{
    return param.param.name;
}

void seed(MessageStore& store, const QStringList& ids, bool hasMore = true,
          const QString& oldest = "m1")
{
    store.setMessages("c1", channelMessages(ids), hasMore, oldest);
}

const JumpTarget kJump{"s1", "c1", "m7", JumpSource::Notification};

const QStringList kInsert{"messagesAboutToBeInserted", "messagesChanged", "messagesInserted"};

const MessageCase kCases[] = {
    {"AppendAddsAtTheEnd",
     [](auto& s) {
         seed(s, {"m1", "m2"});
     },
     [](auto& s) { EXPECT_TRUE(s.appendMessage(channelMessage("m3", "c1"))); },
     [](const auto& s) {
         EXPECT_EQ(idsOf(s.messages("c1")), QStringList({"m1", "m2", "m3"}));
     },
     kInsert},
    {"AppendOfAListedIdChangesNothing",
     [](auto& s) {
         seed(s, {"m1", "m2"});
     },
     [](auto& s) {
         EXPECT_FALSE(s.appendMessage(channelMessage("m1", "c1", "other", "different text")));
     },
     [](const auto& s) {
         EXPECT_EQ(idsOf(s.messages("c1")), QStringList({"m1", "m2"}));
         EXPECT_EQ(s.messages("c1").first().content, "text m1");
     },
     {}},
    {"AppendGoesToTheMessagesOwnChannel", [](auto& s) { seed(s, {"m1"}); },
     [](auto& s) { s.appendMessage(channelMessage("m1", "c2")); },
     [](const auto& s) {
         EXPECT_EQ(idsOf(s.messages("c2")), QStringList({"m1"}));
         EXPECT_EQ(s.messageCount("c1"), 1);
     },
     kInsert},
    {"PrependWithOverlapKeepsEachOnceOlderFirst",
     [](auto& s) {
         seed(s, {"m3", "m4"});
     },
     [](auto& s) {
         s.prependMessages("c1", channelMessages({"m1", "m2", "m3"}), false, std::nullopt);
     },
     [](const auto& s) {
         EXPECT_EQ(idsOf(s.messages("c1")), QStringList({"m1", "m2", "m3", "m4"}));
         EXPECT_FALSE(s.hasMore("c1"));
         EXPECT_EQ(s.oldestId("c1"), std::nullopt);
         EXPECT_EQ(s.rowOfMessage("c1", "m4"), 3);
         EXPECT_EQ(s.rowOfMessage("c1", "m1"), 0);
     },
     {"messagesAboutToBeInserted", "messagesChanged", "messagesInserted", "pagingChanged"}},
    {"PrependOfKnownMessagesOnlyMovesPaging",
     [](auto& s) {
         seed(s, {"m3", "m4"});
     },
     [](auto& s) {
         s.prependMessages("c1", channelMessages({"m3", "m4"}), false, "m3");
     },
     [](const auto& s) {
         EXPECT_EQ(idsOf(s.messages("c1")), QStringList({"m3", "m4"}));
     },
     {"pagingChanged"}},
    {"PrependDropsRepeatsWithinThePage", [](auto& s) { seed(s, {"m3"}); },
     [](auto& s) {
         s.prependMessages("c1", channelMessages({"m1", "m1", "m2"}), true, "m1");
     },
     [](const auto& s) {
         EXPECT_EQ(idsOf(s.messages("c1")), QStringList({"m1", "m2", "m3"}));
     },
     kInsert},
    {"SetMessagesReplacesListAndPaging",
     [](auto& s) {
         seed(s, {"m1", "m2"});
     },
     [](auto& s) {
         s.setMessages("c1", channelMessages({"m8", "m9"}), false, "m8");
     },
     [](const auto& s) {
         EXPECT_EQ(idsOf(s.messages("c1")), QStringList({"m8", "m9"}));
         EXPECT_EQ(s.rowOfMessage("c1", "m1"), -1);
         EXPECT_EQ(s.oldestId("c1"), "m8");
     },
     {"messagesAboutToBeReset", "messagesChanged", "messagesReset", "pagingChanged"}},
    {"UpdateReplacesByIdWithinItsChannel",
     [](auto& s) {
         seed(s, {"m1", "m2"});
     },
     [](auto& s) { s.updateMessage(channelMessage("m2", "c1", "u1", "edited")); },
     [](const auto& s) { EXPECT_EQ(s.messages("c1").at(1).content, "edited"); },
     {"messageRowsChanged", "messagesChanged"}},
    {"UpdateOfAnAbsentMessageChangesNothing",
     [](auto& s) { seed(s, {"m1"}); },
     [](auto& s) {
         s.updateMessage(channelMessage("m9", "c1", "u1", "edited"));
         s.updateMessage(channelMessage("m1", "c2", "u1", "edited"));
     },
     [](const auto& s) {
         EXPECT_EQ(s.messages("c1").at(0).content, "text m1");
         EXPECT_EQ(s.messageCount("c2"), 0);
     },
     // Whether the absent messages were pinned cannot be told, so the pins may differ.
     {"pinsChanged x2"}},
    {"PinningAndUnpinningTellThePins",
     [](auto& s) {
         seed(s, {"m1", "m2"});
     },
     [](auto& s) {
         service::ChannelMessage pinned = channelMessage("m2", "c1");
         pinned.pinnedAt = QStringLiteral("2024-05-01T11:00:00Z");
         s.updateMessage(pinned);
         s.updateMessage(pinned); // the same again changes nothing
         pinned.content = QStringLiteral("edited while pinned");
         s.updateMessage(pinned);
         s.updateMessage(channelMessage("m2", "c1"));
     },
     [](const auto& s) { EXPECT_FALSE(s.messages("c1").at(1).pinnedAt.has_value()); },
     {"messageRowsChanged x3", "messagesChanged x3", "pinsChanged x3"}},
    {"DeletingAPinnedMessageTellsThePins",
     [](auto& s) {
         seed(s, {"m1", "m2"});
         service::ChannelMessage pinned = channelMessage("m2", "c1");
         pinned.pinnedAt = QStringLiteral("2024-05-01T11:00:00Z");
         s.updateMessage(pinned);
     },
     [](auto& s) {
         s.deleteMessage("c1", "m1");
         s.deleteMessage("c1", "m2");
     },
     [](const auto& s) { EXPECT_EQ(s.messageCount("c1"), 0); },
     {"messagesAboutToBeRemoved x2", "messagesChanged x2", "messagesRemoved x2", "pinsChanged"}},
    {"SetReactionsReplacesThatMessagesReactions",
     [](auto& s) {
         seed(s, {"m1", "m2"});
     },
     [](auto& s) {
         service::ReactionSummary heart;
         heart.kind = "unicode";
         heart.unicodeEmoji = "❤";
         heart.count = 2;
         s.setMessageReactions("c1", "m2", {heart});
     },
     [](const auto& s) {
         ASSERT_EQ(s.messages("c1").at(1).reactions.size(), 1);
         EXPECT_EQ(s.messages("c1").at(1).reactions.at(0).count, 2);
         EXPECT_TRUE(s.messages("c1").at(0).reactions.isEmpty());
     },
     {"messageRowsChanged", "messagesChanged"}},
    {"DeleteRemovesAndRenumbersLaterRows",
     [](auto& s) {
         seed(s, {"m1", "m2", "m3", "m4"});
     },
     [](auto& s) { s.deleteMessage("c1", "m2"); },
     [](const auto& s) {
         EXPECT_EQ(idsOf(s.messages("c1")), QStringList({"m1", "m3", "m4"}));
         EXPECT_EQ(s.rowOfMessage("c1", "m2"), -1);
         EXPECT_EQ(s.rowOfMessage("c1", "m3"), 1);
         EXPECT_EQ(s.rowOfMessage("c1", "m4"), 2);
     },
     {"messagesAboutToBeRemoved", "messagesChanged", "messagesRemoved"}},
    {"DeleteAfterPrependFindsTheRightRow",
     [](auto& s) {
         seed(s, {"m3", "m4"});
         s.prependMessages("c1", channelMessages({"m1", "m2"}), false, std::nullopt);
     },
     [](auto& s) {
         s.deleteMessage("c1", "m1");
         s.updateMessage(channelMessage("m4", "c1", "u1", "after"));
     },
     [](const auto& s) {
         EXPECT_EQ(idsOf(s.messages("c1")), QStringList({"m2", "m3", "m4"}));
         EXPECT_EQ(s.messages("c1").at(2).content, "after");
         EXPECT_EQ(s.rowOfMessage("c1", "m2"), 0);
     },
     {"messageRowsChanged", "messagesAboutToBeRemoved", "messagesChanged x2", "messagesRemoved"}},
    {"DeleteOfAnAbsentMessageChangesNothing",
     [](auto& s) { seed(s, {"m1"}); },
     [](auto& s) {
         s.deleteMessage("c1", "m9");
         s.deleteMessage("c9", "m1");
     },
     [](const auto& s) { EXPECT_EQ(s.messageCount("c1"), 1); },
     {"pinsChanged x2"}},
    {"SetLoadingNotifiesOnlyOnChange",
     [](auto&) {},
     [](auto& s) {
         s.setLoading("c1", false); // absent counts as false
         s.setLoading("c1", true);
         s.setLoading("c1", true);
     },
     [](const auto& s) {
         EXPECT_TRUE(s.isLoading("c1"));
         EXPECT_FALSE(s.isLoading("c2"));
     },
     {"loadingChanged"}},
    {"AuthorProfileReachesMessagesRepliesAndReplyTargets",
     [](auto& s) {
         auto byAuthor = channelMessage("m1", "c1", "u7");
         byAuthor.authorUsername = "old_handle";
         byAuthor.authorAvatarUrl = "old.png";
         auto reply = channelMessage("m2", "c1", "u1");
         reply.replyTo = service::ReplyPreview{"u7", "Old", QString("old.png"), "hi", false};
         s.setMessages("c1", {byAuthor, reply, channelMessage("m3", "c1", "u1")}, false, {});
         s.setReplyTarget("c2", channelMessage("m9", "c2", "u7"));
     },
     [](auto& s) {
         s.updateAuthorProfile("u7", ProfilePatch{"New", std::optional<QString>(), std::nullopt});
     },
     [](const auto& s) {
         const auto list = s.messages("c1");
         EXPECT_EQ(list.at(0).authorDisplayName, "New");
         EXPECT_EQ(list.at(0).authorAvatarUrl, std::nullopt); // a given null clears
         EXPECT_EQ(list.at(0).authorUsername, "old_handle");  // not given: kept
         EXPECT_EQ(list.at(1).replyTo->authorDisplayName, "New");
         EXPECT_EQ(list.at(1).replyTo->authorAvatarUrl, std::nullopt);
         EXPECT_EQ(list.at(1).authorDisplayName, "Name of u1");
         EXPECT_EQ(s.replyTarget("c2")->authorDisplayName, "New");
     },
     {"messageRowsChanged", "messagesChanged", "replyTargetChanged"}},
    {"AuthorProfileKeepsReplyFieldsThePatchLacks",
     [](auto& s) {
         auto reply = channelMessage("m2", "c1", "u1");
         reply.replyTo = service::ReplyPreview{"u7", "Old", QString("old.png"), "hi", false};
         s.setMessages("c1", {reply}, false, {});
     },
     [](auto& s) {
         s.updateAuthorProfile("u7", ProfilePatch{"New", std::nullopt, "handle"});
     },
     [](const auto& s) {
         EXPECT_EQ(s.messages("c1").at(0).replyTo->authorAvatarUrl, "old.png");
         EXPECT_EQ(s.messages("c1").at(0).replyTo->authorDisplayName, "New");
     },
     {"messageRowsChanged", "messagesChanged"}},
    {"ReplyTargetSetAndClear",
     [](auto&) {},
     [](auto& s) {
         s.setReplyTarget("c1", channelMessage("m1", "c1"));
         s.clearReplyTarget("c1");
         s.clearReplyTarget("c1");
     },
     [](const auto& s) { EXPECT_EQ(s.replyTarget("c1"), std::nullopt); },
     {"replyTargetChanged x2"}},
    {"QueueJumpSetsTargetAndLoading",
     [](auto&) {},
     [](auto& s) { s.queueJumpTarget(kJump); },
     [](const auto& s) {
         EXPECT_EQ(s.pendingJumpTarget(), kJump);
         EXPECT_TRUE(s.jumpLoading());
     },
     {"jumpLoadingChanged", "pendingJumpTargetChanged"}},
    {"QueueSameJumpWhileLoadingChangesNothing",
     [](auto& s) { s.queueJumpTarget(kJump); },
     [](auto& s) { s.queueJumpTarget(kJump); },
     [](const auto& s) { EXPECT_EQ(s.pendingJumpTarget(), kJump); },
     {}},
    {"QueueJumpFromAnotherSourceReplaces",
     [](auto& s) { s.queueJumpTarget(kJump); },
     [](auto& s) {
         s.queueJumpTarget({"s1", "c1", "m7", JumpSource::Reply});
     },
     [](const auto& s) { EXPECT_EQ(s.pendingJumpTarget()->source, JumpSource::Reply); },
     {"pendingJumpTargetChanged"}},
    {"QueueSameJumpAfterItLoadedStartsAgain",
     [](auto& s) {
         s.queueJumpTarget(kJump);
         s.setJumpLoading(false);
     },
     [](auto& s) { s.queueJumpTarget(kJump); },
     [](const auto& s) { EXPECT_TRUE(s.jumpLoading()); },
     {"jumpLoadingChanged", "pendingJumpTargetChanged"}},
    {"ClearPendingJumpWhenNoneChangesNothing",
     [](auto&) {},
     [](auto& s) { s.clearPendingJumpTarget(); },
     [](const auto&) {},
     {}},
    {"HighlightAndJumpLoadingNotifyOnlyOnChange",
     [](auto& s) { s.setHighlightedMessageId(QString("m1")); },
     [](auto& s) {
         s.setHighlightedMessageId(QString("m1"));
         s.setJumpLoading(false);
         s.setHighlightedMessageId(std::nullopt);
     },
     [](const auto& s) { EXPECT_EQ(s.highlightedMessageId(), std::nullopt); },
     {"highlightedMessageIdChanged"}},
    {"ResetReturnsToInitialValues",
     [](auto& s) {
         seed(s, {"m1"});
         s.setLoading("c1", true);
         s.setReplyTarget("c1", channelMessage("m1", "c1"));
         s.queueJumpTarget(kJump);
         s.setHighlightedMessageId(QString("m1"));
     },
     [](auto& s) { s.reset(); },
     [](const auto& s) {
         EXPECT_EQ(s.messageCount("c1"), 0);
         EXPECT_FALSE(s.hasMore("c1"));
         EXPECT_FALSE(s.isLoading("c1"));
         EXPECT_EQ(s.replyTarget("c1"), std::nullopt);
         EXPECT_EQ(s.pendingJumpTarget(), std::nullopt);
         EXPECT_EQ(s.highlightedMessageId(), std::nullopt);
         EXPECT_FALSE(s.jumpLoading());
     },
     {"highlightedMessageIdChanged", "jumpLoadingChanged", "loadingChanged",
      "messagesAboutToBeReset", "messagesChanged", "messagesReset", "pagingChanged",
      "pendingJumpTargetChanged", "replyTargetChanged"}},
};

class MessageStoreRules : public ::testing::TestWithParam<MessageCase>
{
};

TEST_P(MessageStoreRules, AppliesTheRuleAndNotifiesOnlyWhatChanged)
{
    const MessageCase& c = GetParam();
    MessageStore store;
    c.arrange(store);
    SignalLog log(&store);
    c.act(store);
    c.check(store);
    EXPECT_EQ(log.fired(), c.signalsSent);
}

INSTANTIATE_TEST_SUITE_P(Actions, MessageStoreRules, ::testing::ValuesIn(kCases), caseName);

TEST(MessageStore, NoticesCarryTheChannelAndRows)
{
    MessageStore store;
    seed(store, {"m1", "m2"});
    SignalLog log(&store);
    store.appendMessage(channelMessage("m3", "c1"));
    const auto inserted = log.arguments("messagesInserted");
    ASSERT_EQ(inserted.size(), 1);
    EXPECT_EQ(inserted.at(0), QVariantList({"c1", 2, 2}));
}

TEST(MessageStore, SlotThatWritesBackDuringANoticeSeesConsistentState)
{
    // A reader that reacts to one channel by touching many others must not corrupt the first.
    MessageStore store;
    QObject::connect(&store, &MessageStore::messagesChanged, &store, [&](const QString& key) {
        if (key != "c1")
            return;
        for (int i = 0; i < 64; ++i)
            store.setLoading(QStringLiteral("other-%1").arg(i), true);
    });
    seed(store, {"m1"});
    store.prependMessages("c1", channelMessages({"m0"}), false, std::nullopt);
    store.appendMessage(channelMessage("m2", "c1"));
    EXPECT_EQ(idsOf(store.messages("c1")), QStringList({"m0", "m1", "m2"}));
    EXPECT_FALSE(store.hasMore("c1"));
}

} // namespace
