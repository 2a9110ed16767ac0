// The texts the conversation views derive: titles, the last-message preview, invite codes,
// reply quotes and the open conversation's header for each kind of target.

#include "views/conversations/ConversationText.h"

#include "i18n/Language.h"
#include "state/settings/SettingsStore.h"
#include "views/conversations/ConversationHeader.h"

#include <gtest/gtest.h>

using namespace parlino;
using namespace parlino::views;
using service::ConversationMember;
using service::ConversationSummary;

namespace {

class EnglishTexts : public testing::Test
{
protected:
    void SetUp() override
    {
        i18n::setSystemLanguageSource([] { return std::optional<QString>("en-US"); });
        state::SettingsStore::shared().setLocalePreference(QStringLiteral("en"));
    }
    void TearDown() override { i18n::setSystemLanguageSource({}); }
};

ConversationMember person(const QString& id, const QString& name, bool owner = false)
{
    ConversationMember member;
    member.userId = id;
    member.username = id;
    member.displayName = name;
    member.isOwner = owner;
    return member;
}

ConversationSummary summaryOf(const QString& type, const QList<ConversationMember>& members,
                              const std::optional<QString>& name = {})
{
    ConversationSummary summary;
    summary.id = QStringLiteral("c1");
    summary.type = type;
    summary.members = members;
    summary.name = name;
    summary.updatedAt = QStringLiteral("2024-05-01T10:00:00Z");
    return summary;
}

TEST(ConversationText, PreviewsShowUpTo56CharactersOnOneLine)
{
    const QString fiftySix(56, u'a');
    const struct
    {
        QString content;
        QString preview;
    } cases[] = {
        {"  hello \n\t world  ", "hello world"},
        {fiftySix, fiftySix},
        {fiftySix + "b", QString(55, u'a') + "…"},
        // Blanks before the cut go; the cut counts the collapsed text.
        {QString(54, u'x') + "   \n  yz and more", QString(54, u'x') + "…"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(previewText(c.content), c.preview) << c.content.toStdString();
}

TEST(ConversationText, InviteMessagesCarryTheirCodeAfterThePrefix)
{
    const struct
    {
        QString content;
        std::optional<QString> code;
    } cases[] = {
        {"parlino-invite:abc123", "abc123"},       {"  parlino-invite:  xyz  \n", "xyz"},
        {"parlino-invite:", std::nullopt},         {"parlino-invite:   ", std::nullopt},
        {"join parlino-invite:abc", std::nullopt}, {"Parlino-Invite:abc", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(inviteCode(c.content), c.code) << c.content.toStdString();
}

TEST_F(EnglishTexts, ReplyQuotesNameDeletedMessagesAndInvites)
{
    service::ReplyPreview reply;
    reply.content = QStringLiteral("parlino-invite:abc");
    EXPECT_EQ(replyQuote(reply), "Sunucu daveti");
    reply.isDeleted = true;
    EXPECT_EQ(replyQuote(reply), "Deleted message");
    reply.isDeleted = false;
    reply.content = QStringLiteral("  one\n\ntwo ") + QString(100, u'z');
    const QString quote = replyQuote(reply);
    EXPECT_EQ(quote.size(), 72);
    EXPECT_TRUE(quote.startsWith("one two zz"));
}

TEST_F(EnglishTexts, TitlesComeFromTheNameTheOtherMemberOrTheFirstThreeMembers)
{
    const QList<ConversationMember> five{person("me", "Me"), person("a", "Ada"), person("b", ""),
                                         person("c", "Cem"), person("d", "Dora")};
    const struct
    {
        ConversationSummary summary;
        QString title;
    } cases[] = {
        {summaryOf("group", five), "Me, Ada"},
        {summaryOf("group", five.mid(0, 2) + five.mid(3)), "Me, Ada, Cem"},
        {summaryOf("group", five, QStringLiteral("  Trip  ")), "Trip"},
        {summaryOf("group", five, QStringLiteral("   ")), "Me, Ada"},
        {summaryOf("group", {person("b", "")}), "Group conversation"},
        {summaryOf("direct", {person("me", "Me"), person("a", "Ada")}), "Ada"},
        {summaryOf("direct", {person("me", "Me")}), "Me"},
        {summaryOf("direct", {}), "Direct conversation"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(inboxTitle(c.summary, QStringLiteral("me")), c.title);
}

TEST_F(EnglishTexts, TheHeaderFollowsTheKindOfConversationOrTheDraft)
{
    state::ContactRecord draft;
    draft.userId = QStringLiteral("k");
    draft.username = QStringLiteral("katherine");
    draft.displayName = QStringLiteral("Katherine");
    draft.sharedServerLabel = QStringLiteral("Ortak sunucu yok");

    ConversationHeaderInput none;
    none.ownUserId = QStringLiteral("me");
    ConversationHeaderInput drafted = none;
    drafted.draft = draft;
    ConversationHeaderInput direct = none;
    direct.conversationId = QStringLiteral("c1");
    direct.summary = summaryOf("direct", {person("me", "Me"), person("ada", "Ada")});
    ConversationHeaderInput group = none;
    group.conversationId = QStringLiteral("c1");
    group.summary = summaryOf("group", {person("me", "Me", true), person("ada", "Ada")},
                              QStringLiteral("Trip"));
    ConversationHeaderInput loading = none;
    loading.conversationId = QStringLiteral("c9");

    const struct
    {
        const char* what;
        ConversationHeaderInput input;
        QString title, subtitle, placeholder, leadLabel, avatarText, typeChip;
    } cases[] = {
        {"nothing", none, "New direct message", "Conversation details", "Send a message",
         "Direct conversation", "N", ""},
        {"draft", drafted, "Katherine", "New direct message with @katherine",
         "Start a chat with @katherine", "@katherine", "K", ""},
        {"direct", direct, "Ada", "Direct message line with @ada", "Send a message to @ada", "@ada",
         "A", "Direct"},
        {"group", group, "Trip", "2 members / group chat", "Send a message to Trip", "2 members",
         "GR", "Group"},
        {"summary on its way", loading, "Direct conversation", "Conversation details",
         "Send a message", "Direct conversation", "D", ""},
    };
    for (const auto& c : cases) {
        const ConversationHeader header = conversationHeader(c.input);
        EXPECT_EQ(header.title, c.title) << c.what;
        EXPECT_EQ(header.subtitle, c.subtitle) << c.what;
        EXPECT_EQ(header.placeholder, c.placeholder) << c.what;
        EXPECT_EQ(header.leadLabel, c.leadLabel) << c.what;
        EXPECT_EQ(header.avatarText, c.avatarText) << c.what;
        EXPECT_EQ(header.typeChip, c.typeChip) << c.what;
    }
    const ConversationHeader asDraft = conversationHeader(drafted);
    EXPECT_EQ(asDraft.draftServers, "Ortak sunucu yok");
    EXPECT_TRUE(asDraft.memberPills.isEmpty());
    EXPECT_EQ(asDraft.summaryText, "Your first message creates the direct conversation and then "
                                   "this line is added to the conversation list automatically.");
    EXPECT_EQ(conversationHeader(group).memberPills, QStringList({"Me / owner", "Ada"}));
    EXPECT_EQ(conversationHeader(group).groupName, "Trip");
}

} // namespace
