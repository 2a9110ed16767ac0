#include "state/ConversationStore.h"

#include "StoreFixtures.h"

#include <functional>
#include <gtest/gtest.h>

using namespace parlino;
using parlino::state::ConversationStore;
using parlino::state::ProfilePatch;
using parlino::test::idsOf;
using parlino::test::SignalLog;

namespace {

struct ConversationCase
{
    const char* name;
    std::function<void(ConversationStore&)> arrange;
    std::function<void(ConversationStore&)> act;
    std::function<void(const ConversationStore&)> check;
    QStringList signalsSent;
};

void PrintTo(const ConversationCase& c, std::ostream* os)
{
    *os << c.name;
}

std::string caseName(const ::testing::TestParamInfo<ConversationCase>& param)
{
    return param.param.name;
}

service::ConversationMessage dm(const QString& id, const QString& conversationId,
                                const QString& authorId = "u1")
{
    service::ConversationMessage message;
    message.id = id;
    message.conversationId = conversationId;
    message.authorId = authorId;
    message.authorDisplayName = "Name of " + authorId;
    message.authorUsername = authorId + "_handle";
    message.authorAvatarUrl = authorId + ".png";
    message.content = "hello " + id;
    return message;
}

service::ConversationSummary summary(const QString& id, const QString& updatedAt = "T0")
{
    service::ConversationSummary s;
    s.id = id;
    s.type = "direct";
    s.updatedAt = updatedAt;
    s.members = {
        service::ConversationMember{"u1", "u1_handle", "One", QString("u1.png"), "online"},
        service::ConversationMember{"u7", "u7_handle", "Seven", QString("u7.png"), "idle"}};
    s.lastMessage =
        service::ConversationLastMessage{"u7", "Seven", QString("u7.png"), std::nullopt, "hi"};
    return s;
}

void seeded(ConversationStore& s)
{
    s.setConversationSummaries({summary("d1"), summary("d2")});
    s.setMessages("d1", {dm("m1", "d1", "u7"), dm("m2", "d1")}, true, "m1");
}

const ConversationCase kCases[] = {
    {"SummariesAreKeyedById",
     [](auto&) {},
     [](auto& s) {
         s.setConversationSummaries({summary("d1"), summary("d2")});
     },
     [](const auto& s) {
         EXPECT_EQ(s.summaries().size(), 2);
         EXPECT_EQ(s.summary("d2")->id, "d2");
         EXPECT_EQ(s.summary("d3"), std::nullopt);
     },
     {"summariesChanged"}},
    {"UpsertAddsOrReplacesByIdOnly",
     seeded,
     [](auto& s) {
         s.upsertConversationSummary(summary("d2", "T9"));
         s.upsertConversationSummary(summary("d3"));
         s.upsertConversationSummary(summary("d3"));
     },
     [](const auto& s) {
         EXPECT_EQ(s.summaries().size(), 3);
         EXPECT_EQ(s.summary("d2")->updatedAt, "T9");
     },
     {"summaryChanged x2"}},
    {"AppendOfAListedIdChangesNothing",
     seeded,
     [](auto& s) { EXPECT_FALSE(s.appendMessage(dm("m2", "d1", "u9"))); },
     [](const auto& s) { EXPECT_EQ(s.messages("d1").at(1).authorId, "u1"); },
     {}},
    {"AppendGoesToItsConversation",
     seeded,
     [](auto& s) { s.appendMessage(dm("m3", "d2")); },
     [](const auto& s) {
         EXPECT_EQ(idsOf(s.messages("d2")), QStringList({"m3"}));
         EXPECT_EQ(s.messageCount("d1"), 2);
     },
     {"messagesAboutToBeInserted", "messagesChanged", "messagesInserted"}},
    {"ReactionsDeleteAndPrependFollowTheChannelRules",
     seeded,
     [](auto& s) {
         s.setConversationMessageReactions("d1", "m2", {service::ReactionSummary{"unicode"}});
         s.deleteMessage("d1", "m1");
         s.prependMessages("d1", {dm("m0", "d1"), dm("m2", "d1")}, false, std::nullopt);
     },
     [](const auto& s) {
         EXPECT_EQ(idsOf(s.messages("d1")), QStringList({"m0", "m2"}));
         EXPECT_EQ(s.messages("d1").at(1).reactions.size(), 1);
         EXPECT_FALSE(s.hasMore("d1"));
     },
     {"messageRowsChanged", "messagesAboutToBeInserted", "messagesAboutToBeRemoved",
      "messagesChanged x3", "messagesInserted", "messagesRemoved", "pagingChanged"}},
    {"UserProfileReachesMembersLastMessagesAndMessages",
     seeded,
     [](auto& s) {
         s.updateUserProfile("u7", ProfilePatch{"Seven New", std::optional<QString>(), "seven2"});
     },
     [](const auto& s) {
         for (const QString id : {"d1", "d2"}) {
             const auto entry = *s.summary(id);
             EXPECT_EQ(entry.members.at(1).displayName, "Seven New");
             EXPECT_EQ(entry.members.at(1).avatarUrl, std::nullopt);
             EXPECT_EQ(entry.members.at(1).username, "seven2");
             EXPECT_EQ(entry.members.at(0).displayName, "One");
             EXPECT_EQ(entry.lastMessage->authorDisplayName, "Seven New");
             EXPECT_EQ(entry.lastMessage->authorUsername, "seven2");
         }
         EXPECT_EQ(s.messages("d1").at(0).authorDisplayName, "Seven New");
         EXPECT_EQ(s.messages("d1").at(0).authorUsername, "seven2");
         EXPECT_EQ(s.messages("d1").at(1).authorDisplayName, "Name of u1");
     },
     {"messageRowsChanged", "messagesChanged", "summaryChanged x2"}},
    {"UserProfileKeepsFieldsThePatchLacks",
     seeded,
     [](auto& s) {
         s.updateUserProfile("u7", ProfilePatch{"Seven New", std::nullopt, std::nullopt});
     },
     [](const auto& s) {
         EXPECT_EQ(s.summary("d1")->members.at(1).avatarUrl, "u7.png");
         EXPECT_EQ(s.summary("d1")->members.at(1).username, "u7_handle");
         EXPECT_EQ(s.messages("d1").at(0).authorAvatarUrl, "u7.png");
     },
     {"messageRowsChanged", "messagesChanged", "summaryChanged x2"}},
    {"ActiveConversationNotifiesOnlyOnChange",
     [](auto&) {},
     [](auto& s) {
         s.setActiveConversation(QString("d1"));
         s.setActiveConversation(QString("d1"));
     },
     [](const auto& s) { EXPECT_EQ(s.activeConversationId(), "d1"); },
     {"activeConversationIdChanged"}},
    {"ResetReturnsToInitialValues",
     [](auto& s) {
         seeded(s);
         s.setActiveConversation(QString("d1"));
     },
     [](auto& s) { s.reset(); },
     [](const auto& s) {
         EXPECT_TRUE(s.summaries().isEmpty());
         EXPECT_EQ(s.messageCount("d1"), 0);
         EXPECT_EQ(s.activeConversationId(), std::nullopt);
     },
     {"activeConversationIdChanged", "messagesAboutToBeReset", "messagesChanged", "messagesReset",
      "pagingChanged", "summariesChanged"}},
};

class ConversationStoreRules : public ::testing::TestWithParam<ConversationCase>
{
};

TEST_P(ConversationStoreRules, AppliesTheRuleAndNotifiesOnlyWhatChanged)
{
    const ConversationCase& c = GetParam();
    ConversationStore store;
    c.arrange(store);
    SignalLog log(&store);
    c.act(store);
    c.check(store);
    EXPECT_EQ(log.fired(), c.signalsSent);
}

INSTANTIATE_TEST_SUITE_P(Actions, ConversationStoreRules, ::testing::ValuesIn(kCases), caseName);

} // namespace
