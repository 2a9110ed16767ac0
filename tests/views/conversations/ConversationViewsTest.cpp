// The conversation list and the open conversation against the real local service: titles,
// search and filter, unread badges, invite cards and quotes, history pages and the reading
// position, answers dropped after a switch, who may add people or rename.

#include "ConversationFixture.h"

#include <QJsonDocument>

using namespace parlino;
using parlino::test::ConversationFixture;
using parlino::test::findItem;
using parlino::test::shown;
using parlino::test::waitUntil;
using views::ConversationInboxModel;
using views::ConversationListModel;

namespace {

class ConversationViewsTest : public ConversationFixture
{
protected:
    QStringList inboxTitles()
    {
        QStringList titles;
        const auto* rows = inbox()->conversations();
        for (int row = 0; row < rows->rowCount(); ++row)
            titles << rows->data(rows->index(row), ConversationListModel::TitleRole).toString();
        return titles;
    }
    QVariant inboxValue(const QString& title, int role)
    {
        const auto* rows = inbox()->conversations();
        for (int row = 0; row < rows->rowCount(); ++row) {
            if (rows->data(rows->index(row), ConversationListModel::TitleRole).toString() == title)
                return rows->data(rows->index(row), role);
        }
        return {};
    }
    // The on-screen place of a listed message, relative to the list.
    std::optional<double> placeOf(const QString& messageId)
    {
        QQuickItem* delegate = messageItem(messageId);
        if (!delegate)
            return std::nullopt;
        return delegate->mapToItem(messageList(), QPointF(0, 0)).y();
    }
    QString idAt(int row)
    {
        const auto* messages = view()->messages();
        return messages->data(messages->index(row), views::MessageListModel::IdRole).toString();
    }
};

TEST_F(ConversationViewsTest, TheListTitlesSortsAndCountsTheDemoConversations)
{
    openFriends();
    // Most recent first; the unnamed group of five takes its first three member names.
    EXPECT_EQ(inboxTitles(), QStringList({"Weekend plans", "Hedy Lamarr", "Ada Lovelace", "Linus",
                                          "Katherine Johnson", "Demo User, Ada Lovelace, Linus",
                                          "Barbara Liskov"}));
    EXPECT_EQ(item("inboxSubtitle")->property("text").toString(),
              "7 conversations • 0 with active voice");
    // The most recent one was opened and its notification read; the others keep theirs.
    EXPECT_EQ(view()->title(), "Weekend plans");
    EXPECT_EQ(inboxValue("Weekend plans", ConversationListModel::UnreadRole).toInt(), 0);
    EXPECT_EQ(inboxValue("Hedy Lamarr", ConversationListModel::UnreadRole).toInt(), 1);
    EXPECT_EQ(inboxValue("Ada Lovelace", ConversationListModel::UnreadRole).toInt(), 1);
    EXPECT_EQ(inboxValue("Linus", ConversationListModel::UnreadRole).toInt(), 0);
    EXPECT_EQ(inboxValue("Demo User, Ada Lovelace, Linus", ConversationListModel::AvatarTextRole)
                  .toString(),
              "GR");
    EXPECT_EQ(inboxValue("Ada Lovelace", ConversationListModel::LastLineRole).toString(),
              "Demo User: Yes, see you there!");

    // The unnamed group opened reads the same title, with its five members.
    QString unnamed;
    for (const auto& summary : m_app->state().conversations.summaries()) {
        if (summary.type == "group" && !summary.name)
            unnamed = summary.id;
    }
    open(unnamed);
    EXPECT_EQ(view()->title(), "Demo User, Ada Lovelace, Linus");
    EXPECT_EQ(view()->subtitle(), "5 members / group chat");
    EXPECT_EQ(view()->memberPills(), QStringList({"Demo User / owner", "Ada Lovelace", "Linus",
                                                  "Hedy Lamarr", "Alan Turing"}));
    EXPECT_EQ(item("conversationTitle")->property("text").toString(),
              "Demo User, Ada Lovelace, Linus");
}

TEST_F(ConversationViewsTest, SearchAndFilterNarrowTheListWithLocaleLowerCasing)
{
    openFriends();
    ConversationInboxModel* list = inbox();
    QQuickItem* search = item("inboxSearch");
    ASSERT_TRUE(search);

    // Title and last message are searched, whatever the case.
    search->setProperty("text", "  NIGHTLY  ");
    EXPECT_TRUE(inboxTitles().isEmpty()) << "the last message of Linus is after dinner";
    search->setProperty("text", "DINNER");
    EXPECT_EQ(inboxTitles(), QStringList({"Linus"}));
    search->setProperty("text", "sprites");
    EXPECT_EQ(inboxTitles(), QStringList({"Hedy Lamarr"}));
    // Lower-cased by the display language: a dotted capital İ is i only in Turkish.
    search->setProperty("text", "KATHERİNE");
    EXPECT_TRUE(inboxTitles().isEmpty());
    state::SettingsStore::shared().setLocalePreference(QStringLiteral("tr"));
    EXPECT_EQ(inboxTitles(), QStringList({"Katherine Johnson"})) << "İ is i in Turkish";
    state::SettingsStore::shared().setLocalePreference(QStringLiteral("en"));

    search->setProperty("text", "zzz-nothing");
    EXPECT_TRUE(shown(item("inboxEmpty")));
    EXPECT_EQ(item("inboxEmptyTitle")->property("text").toString(), "No results found");
    search->setProperty("text", "");

    click("inboxFilterGroup");
    EXPECT_EQ(list->filter(), ConversationInboxModel::Group);
    EXPECT_EQ(inboxTitles(), QStringList({"Weekend plans", "Demo User, Ada Lovelace, Linus"}));
    click("inboxFilterDirect");
    EXPECT_EQ(inboxTitles().size(), 5);
    EXPECT_FALSE(inboxTitles().contains("Weekend plans"));
    click("inboxFilterAll");
    EXPECT_EQ(inboxTitles().size(), 7);

    // Choosing a row selects its conversation.
    const int row = int(inboxTitles().indexOf("Katherine Johnson"));
    QQuickItem* katherine = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        katherine = item(QStringLiteral("conversationRow_%1").arg(row));
        return katherine != nullptr;
    }));
    QMetaObject::invokeMethod(katherine, "clicked");
    EXPECT_TRUE(waitUntil([&] { return view()->title() == "Katherine Johnson"; }));
}

TEST_F(ConversationViewsTest, InvitesShowAsCardsAndQuotesOfThemAsServerInvites)
{
    openFriends();
    open(conversationWith("Hedy Lamarr"));
    ASSERT_TRUE(waitUntil([&] { return item("inviteCard") != nullptr; }));
    EXPECT_TRUE(waitUntil([&] {
        QQuickItem* name = item("inviteServerName");
        return name && name->property("text").toString() == "Pixel Guild";
    }));
    EXPECT_EQ(listed("parlino-invite:pixelguild"), 1);
    // The answer quotes the invite as one.
    QString answerId;
    for (const auto& message : m_app->state().conversations.messages(view()->conversationId())) {
        if (message.replyTo)
            answerId = message.id;
    }
    QQuickItem* quote = findItem(messageItem(answerId), "replyQuote");
    ASSERT_TRUE(quote);
    EXPECT_TRUE(shown(quote));
    EXPECT_EQ(quote->property("text").toString(), "Sunucu daveti");
    // Its text is not shown as text.
    QString inviteId;
    for (const auto& message : m_app->state().conversations.messages(view()->conversationId())) {
        if (message.content == "parlino-invite:pixelguild")
            inviteId = message.id;
    }
    QQuickItem* inviteMessage = messageItem(inviteId);
    ASSERT_TRUE(inviteMessage);
    EXPECT_TRUE(findItem(inviteMessage, "inviteCard"));
    EXPECT_FALSE(findItem(inviteMessage, "messageText"));

    // Joining from the card opens the server.
    click("inviteJoin");
    EXPECT_TRUE(waitUntil([&] { return m_workspace->activeServer().name == "Pixel Guild"; }));
}

TEST_F(ConversationViewsTest, ScrollingUpPagesTheHistoryKeepingTheReadingPlaceUpToTheLead)
{
    openFriends();
    open(conversationWith("Linus"));
    auto* conversation = view();
    QQuickItem* list = messageList();
    ASSERT_EQ(conversation->messages()->rowCount(), 50);
    EXPECT_TRUE(conversation->hasMore());
    EXPECT_FALSE(shown(item("conversationLead")));

    // Near the top but not within 100 px: nothing loads.
    const auto placeAt = [&](double fromTop) {
        list->setProperty("contentY", list->property("originY").toDouble() + fromTop);
    };
    ASSERT_TRUE(waitUntil([&] { return list->property("contentHeight").toDouble() > 2000; }));
    placeAt(150);
    QTest::qWait(100);
    EXPECT_EQ(conversation->messages()->rowCount(), 50);

    // Within 100 px of the top: the next page comes in above, and what the reader sees stays.
    const QString firstId = idAt(0);
    placeAt(60);
    std::optional<double> before = placeOf(firstId);
    ASSERT_TRUE(before);
    ASSERT_TRUE(waitUntil([&] { return conversation->messages()->rowCount() == 100; }));
    ASSERT_TRUE(waitUntil([&] { return !conversation->loading(); }));
    // Once the new rows are laid out, the message on screen is where it was.
    EXPECT_TRUE(waitUntil([&] {
        const std::optional<double> after = placeOf(firstId);
        return after && std::abs(*after - *before) < 2.0;
    }));
    QTest::qWait(100);
    EXPECT_EQ(conversation->messages()->rowCount(), 100) << "one page, not a run of them";

    // "Load more" loads the last page; then the lead block opens the history.
    placeAt(400);
    ASSERT_TRUE(waitUntil([&] { return shown(item("conversationLoadMore")); }));
    click("conversationLoadMore");
    ASSERT_TRUE(waitUntil([&] { return !conversation->hasMore() && !conversation->loading(); }));
    EXPECT_EQ(conversation->messages()->rowCount(), 142);
    EXPECT_TRUE(conversation->leadVisible());
    placeAt(0);
    EXPECT_TRUE(waitUntil([&] { return shown(item("conversationLead")); }));
    EXPECT_EQ(item("conversationLeadLabel")->property("text").toString(), "@linus");
    EXPECT_FALSE(item("conversationLoadMore")->isVisible());
}

TEST_F(ConversationViewsTest, AnAnswerForAConversationNoLongerShownIsDropped)
{
    openFriends();
    const QString linus = conversationWith("Linus");
    const QString ada = conversationWith("Ada Lovelace");
    inject({{"path", "/api/conversations/" + linus + "/messages"},
            {"method", "GET"},
            {"delayMs", 700},
            {"times", 1}});
    m_app->state().workspace.setSelectedConversationId(linus);
    ASSERT_TRUE(waitUntil([&] { return view()->loading(); }));
    // The reader moves on before the history arrives.
    open(ada);
    QTest::qWait(1000);
    const auto& store = m_app->state().conversations;
    EXPECT_EQ(store.messageCount(linus), 0) << "the late page was not stored";
    EXPECT_FALSE(store.isLoading(linus)) << "its loading flag ended";
    EXPECT_EQ(view()->conversationId(), ada);
    EXPECT_EQ(listed("Yes, see you there!"), 1);
    EXPECT_TRUE(waitUntil([&] { return m_app->hub().groups().joinedConversation() == ada; }));
}

TEST_F(ConversationViewsTest, AddPeopleAndRenameFollowWhoOwnsWhatAndWhoIsLeft)
{
    // A group Ada owns with the demo account in it.
    const QString adaToken = tokenOf("ada");
    const auto made = m_service->service(
        "POST", "/api/conversations/group",
        QJsonObject{{"memberUserIds", QJsonArray{userIdOf("demo"), userIdOf("grace")}},
                    {"name", "Ada's circle"}},
        adaToken);
    ASSERT_EQ(made.status, 201) << QJsonDocument(made.json.toObject()).toJson().toStdString();
    // A group of the demo account's with every one of its friends in it.
    QJsonArray everyFriend;
    const auto overview = m_service->service("GET", "/api/friends", {}, tokenOf("demo"));
    for (const QJsonValue& entry : overview.json.toObject().value("friends").toArray())
        everyFriend.append(entry.toObject().value("userId"));
    ASSERT_FALSE(everyFriend.isEmpty());
    const auto full = m_service->service(
        "POST", "/api/conversations/group",
        QJsonObject{{"memberUserIds", everyFriend}, {"name", "Everyone"}}, tokenOf("demo"));
    ASSERT_EQ(full.status, 201) << QJsonDocument(full.json.toObject()).toJson().toStdString();
    openFriends();

    const struct
    {
        const char* conversation;
        const char* type;
        bool addPeople;
        bool rename;
    } cases[] = {
        // Owned, with friends left to add.
        {"Weekend plans", "group", true, true},
        // Owned, but every friend is in it already.
        {"Everyone", "group", false, true},
        // Not the demo account's group.
        {"Ada's circle", "group", false, false},
        // A direct conversation may grow into a group; it has no name to change.
        {"Ada Lovelace", "direct", true, false},
    };
    for (const auto& c : cases) {
        open(conversationWith(c.conversation, c.type));
        EXPECT_EQ(view()->canAddPeople(), c.addPeople) << c.conversation;
        EXPECT_EQ(shown(item("addPeopleButton")), c.addPeople) << c.conversation;
        EXPECT_EQ(view()->canRename(), c.rename) << c.conversation;
        EXPECT_EQ(shown(item("renameGroupButton")), c.rename) << c.conversation;
    }
    // The unnamed group of five is titled by its first three members.
    EXPECT_EQ(inboxTitles().count("Demo User, Ada Lovelace, Linus"), 1);
}

} // namespace
