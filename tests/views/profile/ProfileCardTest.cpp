// The profile card against the real local service: from the popout, a member's and one's own
// card, the message button creating the direct conversation, and a failed summary.

#include "MemberViewsFixture.h"
#include "views/profile/MemberPopoutModel.h"
#include "views/profile/ProfileCardModel.h"

using namespace parlino;
using parlino::test::waitUntil;
using parlino::views::MemberPopoutModel;
using parlino::views::ProfileCardModel;

namespace {

class ProfileCardTest : public parlino::test::MemberViewsFixture
{
protected:
    void SetUp() override
    {
        MemberViewsFixture::SetUp();
        if (HasFatalFailure())
            return;
        start();
        if (HasFatalFailure())
            return;
        show();
    }

    QObject* dialog() { return m_window->findChild<QObject*>(QStringLiteral("profileCard")); }
    ProfileCardModel* card() { return dialog()->property("model").value<ProfileCardModel*>(); }
    MemberPopoutModel* popout()
    {
        return m_window->findChild<QObject*>(QStringLiteral("memberPopout"))
            ->property("model")
            .value<MemberPopoutModel*>();
    }
    void openCard(const QString& userId)
    {
        m_app->state().profileCard.openProfile({userId, m_serverId});
        ASSERT_TRUE(waitUntil([&] { return dialog()->property("opened").toBool(); }));
        ASSERT_TRUE(waitUntil([&] { return !card()->loading() && !card()->note()->loading(); }));
    }
    bool cardOpen() { return m_app->state().profileCard.profile().has_value(); }
};

TEST_F(ProfileCardTest, TheFullProfileSavesTheNoteClosesThePopoutAndOpensTheCard)
{
    const QString grace = userIdOf("grace");
    activateRow(grace, QStringLiteral("leftRow"));
    ASSERT_TRUE(waitUntil([&] { return popout()->shown() && !popout()->note()->loading(); }));
    popout()->note()->setText("Ask about the compiler");
    popout()->openFullProfile();
    ASSERT_TRUE(waitUntil([&] { return cardOpen(); }));
    EXPECT_FALSE(m_app->state().memberPopout.popout().has_value());
    EXPECT_EQ(requests("PUT", "/api/users/" + grace + "/note").size(), 1);
    EXPECT_EQ(m_app->state().profileCard.profile()->serverId, m_serverId);
    ASSERT_TRUE(waitUntil([&] { return !card()->loading() && !card()->note()->loading(); }));
    EXPECT_EQ(card()->note()->text(), "Ask about the compiler");
}

TEST_F(ProfileCardTest, AMembersCardShowsTheirServerNameNicknameBadgesAndRoles)
{
    openCard(userIdOf("grace"));
    EXPECT_EQ(card()->title(), "Amazing Grace");
    EXPECT_EQ(card()->username(), "grace");
    EXPECT_EQ(card()->nicknameText(), "In this server: Amazing Grace");
    ASSERT_EQ(card()->badges().size(), 3);
    EXPECT_EQ(card()->badges().at(0), "Do not disturb");
    EXPECT_EQ(card()->badges().at(1), "Not a friend");
    EXPECT_TRUE(card()->badges().at(2).endsWith(" in server"));
    EXPECT_EQ(card()->roles().size(), 2);
    EXPECT_EQ(card()->headerColor(), "#9B59B6");
    EXPECT_EQ(card()->serversTab(), "Mutual Servers");
    EXPECT_EQ(card()->friendsTab(), "Mutual Friends");
    EXPECT_TRUE(card()->canMessage());

    // A friend's badge carries the date.
    openCard(userIdOf("ada"));
    EXPECT_TRUE(card()->badges().at(1).startsWith("Friend • "))
        << card()->badges().join('|').toStdString();
    EXPECT_TRUE(card()->nicknameText().isEmpty());
}

TEST_F(ProfileCardTest, OnesOwnCardListsEveryServerAndFriendAndOffersNoMessage)
{
    openCard(m_app->state().auth.user()->id);
    EXPECT_TRUE(card()->isSelf());
    EXPECT_FALSE(card()->canMessage());
    EXPECT_FALSE(item("profileMessage") && item("profileMessage")->isVisible());
    EXPECT_EQ(card()->serversTab(), "Servers");
    EXPECT_EQ(card()->friendsTab(), "Friends");
    QStringList servers;
    for (const QVariant& server : card()->servers())
        servers << server.toMap().value("name").toString();
    servers.sort();
    EXPECT_EQ(servers, QStringList({"Parlino Lounge", "Retro Computing"}));
    QStringList friends;
    for (const QVariant& person : card()->friends())
        friends << person.toMap().value("username").toString();
    friends.sort();
    EXPECT_EQ(friends, QStringList({"ada", "alan", "hedy", "iris", "linus"}));
    EXPECT_FALSE(card()->badges().contains("Not a friend"));
}

TEST_F(ProfileCardTest, SendMessageCreatesTheDirectConversationAndClosesTheCard)
{
    const QString mira = userIdOf("mira");
    openCard(mira);
    card()->sendMessage();
    ASSERT_TRUE(waitUntil([&] { return !cardOpen(); }));
    EXPECT_EQ(requests("POST", "/api/conversations/direct/" + mira).size(), 1);
    EXPECT_EQ(m_app->state().workspace.activeWorkspace(), state::Workspace::Friends);
    const auto selected = m_app->state().workspace.selectedConversationId();
    ASSERT_TRUE(selected.has_value());
    const auto summary = m_app->state().conversations.summary(*selected);
    ASSERT_TRUE(summary.has_value());
    EXPECT_TRUE(
        std::any_of(summary->members.begin(), summary->members.end(),
                    [&](const service::ConversationMember& m) { return m.userId == mira; }));
}

TEST_F(ProfileCardTest, AFailedDirectConversationKeepsTheCardWithTheMappedError)
{
    const QString mira = userIdOf("mira");
    openCard(mira);
    inject("POST", "/api/conversations/direct/" + mira);
    card()->sendMessage();
    ASSERT_TRUE(waitUntil([&] { return !card()->messageOpening(); }));
    EXPECT_TRUE(cardOpen());
    EXPECT_TRUE(toasted("The direct message could not be opened."));
}

TEST_F(ProfileCardTest, AFailedSummaryShowsTheToastAndClosesTheCard)
{
    const QString grace = userIdOf("grace");
    inject("GET", "/api/users/" + grace + "/profile");
    m_app->state().profileCard.openProfile({grace, m_serverId});
    ASSERT_TRUE(waitUntil([&] { return !cardOpen(); }));
    EXPECT_TRUE(toasted("User profile could not be loaded"));
    EXPECT_TRUE(waitUntil([&] { return !dialog()->property("opened").toBool(); }));
}

TEST_F(ProfileCardTest, ClosingTheCardSavesItsNoteFirst)
{
    const QString linus = userIdOf("linus");
    openCard(linus);
    card()->note()->setText("Reviews on Fridays");
    QTest::keyClick(m_window.get(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !cardOpen(); }));
    const auto saves = requests("PUT", "/api/users/" + linus + "/note");
    ASSERT_EQ(saves.size(), 1);
    EXPECT_EQ(saves.first().value("body").toObject().value("content").toString(),
              "Reviews on Fridays");
}

} // namespace
