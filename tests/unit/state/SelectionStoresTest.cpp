#include "StoreFixtures.h"
#include "state/LinkOpenStore.h"
#include "state/MemberPopoutStore.h"
#include "state/ProfileCardStore.h"
#include "state/WorkspaceStore.h"

#include <gtest/gtest.h>

using namespace parlino::state;
using parlino::test::SignalLog;

namespace {

ContactRecord contact(const QString& userId)
{
    ContactRecord c;
    c.userId = userId;
    c.displayName = "Person " + userId;
    c.status = "online";
    return c;
}

TEST(WorkspaceStore, ConversationAndDraftContactExcludeEachOther)
{
    WorkspaceStore store;
    EXPECT_EQ(store.activeWorkspace(), Workspace::Server);
    store.setActiveWorkspace(Workspace::Friends);
    store.setSelectedDirectContact(contact("u7"));
    SignalLog log(&store);

    store.setSelectedConversationId(QString("d1"));
    EXPECT_EQ(store.selectedConversationId(), "d1");
    EXPECT_EQ(store.selectedDirectContact(), std::nullopt);

    store.setSelectedDirectContact(contact("u8"));
    EXPECT_EQ(store.selectedConversationId(), std::nullopt);
    EXPECT_EQ(store.selectedDirectContact()->userId, "u8");
    EXPECT_EQ(log.fired(),
              QStringList({"selectedConversationIdChanged x2", "selectedDirectContactChanged x2"}));
    EXPECT_EQ(store.activeWorkspace(), Workspace::Friends);
}

TEST(WorkspaceStore, ResetReturnsToTheServerWorkspace)
{
    WorkspaceStore store;
    store.setActiveWorkspace(Workspace::Friends);
    store.setSelectedConversationId(QString("d1"));
    store.reset();
    EXPECT_EQ(store.activeWorkspace(), Workspace::Server);
    EXPECT_EQ(store.selectedConversationId(), std::nullopt);
    SignalLog log(&store);
    store.reset();
    store.setActiveWorkspace(Workspace::Server);
    EXPECT_TRUE(log.fired().isEmpty());
}

TEST(OverlayStores, OpeningReplacesAndClosingEmpties)
{
    MemberPopoutStore popouts;
    ProfileCardStore cards;
    LinkOpenStore links;
    SignalLog popoutLog(&popouts);
    SignalLog cardLog(&cards);
    SignalLog linkLog(&links);

    popouts.openPopout({"s1", "u1", QRectF(1, 2, 3, 4), PopoutSource::MemberList});
    popouts.openPopout({"s1", "u2", QRectF(5, 6, 7, 8), PopoutSource::MessageMention});
    EXPECT_EQ(popouts.popout()->userId, "u2");
    EXPECT_EQ(popouts.popout()->source, PopoutSource::MessageMention);
    popouts.closePopout();
    popouts.closePopout();
    EXPECT_EQ(popouts.popout(), std::nullopt);

    cards.openProfile({"u1", std::nullopt});
    cards.openProfile({"u1", QString("s1")});
    EXPECT_EQ(cards.profile()->serverId, "s1");
    cards.closeProfile();

    links.requestLinkOpen(
        {QString("Docs"), "https://example.invalid/a", QString("example.invalid")});
    links.requestLinkOpen({std::nullopt, "https://other.invalid/", std::nullopt});
    EXPECT_EQ(links.pendingLink()->url, "https://other.invalid/");
    EXPECT_EQ(links.pendingLink()->title, std::nullopt);
    links.clearPendingLink();
    EXPECT_EQ(links.pendingLink(), std::nullopt);

    EXPECT_EQ(popoutLog.fired(), QStringList({"popoutChanged x3"}));
    EXPECT_EQ(cardLog.fired(), QStringList({"profileChanged x3"}));
    EXPECT_EQ(linkLog.fired(), QStringList({"pendingLinkChanged x3"}));
}

} // namespace
