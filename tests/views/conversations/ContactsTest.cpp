// Contact records as the friends workspace builds them: the shared-server label, the available
// friends' order, the selected contact and where opening a direct message leads.

#include "actions/Contacts.h"

#include "StoreFixtures.h"
#include "TestUtil.h"
#include "context/AppContext.h"
#include "i18n/Language.h"
#include "service/SecretStore.h"
#include "state/settings/SettingsStore.h"
#include "views/conversations/ContactsModel.h"

#include <gtest/gtest.h>

using namespace parlino;
using actions::Person;
using actions::sharedServerLabel;
using parlino::test::member;
using parlino::test::server;

namespace {

QList<service::Server> servers(const QStringList& names)
{
    QList<service::Server> out;
    for (const QString& name : names)
        out.append(server(name.toLower(), name));
    return out;
}

service::Friend friendNamed(const QString& userId, const QString& displayName,
                            const QString& status, const std::optional<QString>& conversation = {})
{
    service::Friend entry;
    entry.userId = userId;
    entry.username = userId;
    entry.displayName = displayName;
    entry.status = status;
    entry.directConversationId = conversation;
    entry.friendsSince = QStringLiteral("2024-01-01T00:00:00Z");
    return entry;
}

service::ConversationMember conversationMember(const QString& userId, bool owner = false)
{
    service::ConversationMember entry;
    entry.userId = userId;
    entry.username = userId;
    entry.displayName = QStringLiteral("Name ") + userId;
    entry.status = QStringLiteral("online");
    entry.isOwner = owner;
    return entry;
}

service::ConversationSummary direct(const QString& id, const QString& me, const QString& other)
{
    service::ConversationSummary summary;
    summary.id = id;
    summary.type = QStringLiteral("direct");
    summary.members = {conversationMember(me), conversationMember(other)};
    summary.updatedAt = QStringLiteral("2024-05-01T10:00:00Z");
    return summary;
}

TEST(SharedServerLabel, NamesNoneOneTwoOrTheFirstTwoAndTheRest)
{
    const struct
    {
        QStringList names;
        QString label;
    } cases[] = {
        {{}, QStringLiteral("Ortak sunucu yok")},
        {{"Alpha"}, QStringLiteral("Alpha")},
        {{"Alpha", "Beta"}, QStringLiteral("Alpha ve Beta")},
        {{"Alpha", "Beta", "Gamma"}, QStringLiteral("Alpha, Beta +1")},
        {{"Alpha", "Beta", "Delta", "Gamma"}, QStringLiteral("Alpha, Beta +2")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sharedServerLabel(servers(c.names)), c.label) << c.names.join(',').toStdString();
}

class Contacts : public testing::Test
{
protected:
    void SetUp() override
    {
        i18n::setSystemLanguageSource([] { return std::optional<QString>("en-US"); });
        state::SettingsStore::shared().setLocalePreference(QStringLiteral("en"));
        service::CurrentUser me;
        me.id = QStringLiteral("me");
        me.username = QStringLiteral("me");
        app.state().auth.setAuth(me, QStringLiteral("a"), QStringLiteral("r"));
    }
    void TearDown() override { i18n::setSystemLanguageSource({}); }

    state::AppState& state() { return app.state(); }

    service::MemorySecretStore secrets;
    context::AppContext app{secrets};
};

TEST_F(Contacts, SharedServersAreSortedByNameCountedOnceAndOnlyFromLoadedLists)
{
    auto& store = state().servers;
    // Beta before Alpha in the list; a third server whose members are not loaded.
    store.setServers({server("b", "Beta"), server("a", "Alpha"), server("c", "Gamma")});
    store.setMembers("b", {member("ada"), member("ada"), member("linus")});
    store.setMembers("a", {member("ada")});

    const actions::SharedServers shared(store);
    const auto ada =
        actions::contactFromPerson(Person{"ada", "ada", "Ada", {}, "online", {}}, shared);
    EXPECT_EQ(ada.sharedServerLabel, "Alpha ve Beta");
    EXPECT_FALSE(ada.isFriend);
    EXPECT_FALSE(ada.friendsSince.has_value());
    const auto nobody = actions::contactFromPerson(Person{"x", "x", "X", {}, "weird", {}}, shared);
    EXPECT_EQ(nobody.sharedServerLabel, "Ortak sunucu yok");
    // An unknown presence reads as offline.
    EXPECT_EQ(nobody.status, "offline");
}

TEST_F(Contacts, AvailableFriendsGoByPresenceThenName)
{
    service::FriendsOverview overview;
    overview.friends = {friendNamed("u1", "zed", "offline"), friendNamed("u2", "Bea", "dnd"),
                        friendNamed("u3", "cem", "online"),  friendNamed("u4", "Ali", "idle"),
                        friendNamed("u5", "ayla", "online"), friendNamed("u6", "Nil", "away")};
    state().friends.applyOverview(overview);

    QStringList order;
    for (const auto& contact : actions::availableFriends(state())) {
        order << contact.displayName + ":" + contact.status;
        EXPECT_TRUE(contact.isFriend);
        EXPECT_TRUE(contact.friendsSince.has_value());
    }
    EXPECT_EQ(order, QStringList({"ayla:online", "cem:online", "Ali:idle", "Bea:dnd", "Nil:offline",
                                  "zed:offline"}));
}

TEST_F(Contacts, TheSelectedContactIsTheDraftOrTheOtherMemberOfADirectConversation)
{
    service::FriendsOverview overview;
    overview.friends = {friendNamed("ada", "Ada Friend", "online", QStringLiteral("dm-ada"))};
    state().friends.applyOverview(overview);
    state().conversations.setConversationSummaries(
        {direct("dm-ada", "me", "ada"), direct("dm-zoe", "me", "zoe")});
    auto& workspace = state().workspace;

    // The other member of a direct conversation, as a friend entry when there is one.
    workspace.setSelectedConversationId(QStringLiteral("dm-ada"));
    auto selected = actions::selectedContact(state());
    ASSERT_TRUE(selected);
    EXPECT_EQ(selected->displayName, "Ada Friend");
    EXPECT_TRUE(selected->isFriend);

    // A non-friend carries the conversation's id.
    workspace.setSelectedConversationId(QStringLiteral("dm-zoe"));
    selected = actions::selectedContact(state());
    ASSERT_TRUE(selected);
    EXPECT_EQ(selected->userId, "zoe");
    EXPECT_FALSE(selected->isFriend);
    EXPECT_EQ(selected->directConversationId, "dm-zoe");

    // A draft contact wins; its friend entry is preferred.
    state::ContactRecord draft;
    draft.userId = QStringLiteral("ada");
    draft.displayName = QStringLiteral("Ada as a member");
    workspace.setSelectedDirectContact(draft);
    selected = actions::selectedContact(state());
    ASSERT_TRUE(selected);
    EXPECT_EQ(selected->displayName, "Ada Friend");

    // The view model reads the same.
    views::ContactsModel model(app.views());
    EXPECT_EQ(model.selectedContact().displayName, "Ada Friend");
    EXPECT_EQ(model.selectedContact().initial, "A");
    ASSERT_EQ(model.availableFriends().size(), 1);
    // Nothing to write to: no draft and no conversation left to select.
    state().conversations.setConversationSummaries({});
    workspace.setSelectedDirectContact(std::nullopt);
    EXPECT_FALSE(model.selectedContact().valid());
}

TEST_F(Contacts, OpeningADirectMessageSelectsTheKnownConversationElseMakesADraft)
{
    service::FriendsOverview overview;
    overview.friends = {friendNamed("ada", "Ada", "online", QStringLiteral("dm-ada")),
                        friendNamed("linus", "Linus", "idle")};
    state().friends.applyOverview(overview);
    state().conversations.setConversationSummaries({direct("dm-ada", "me", "ada")});
    auto& workspace = state().workspace;
    auto& conversations = app.actions().conversations();

    // The friend entry's conversation, even when the caller did not know it.
    conversations.openDirectMessage(Person{"ada", "ada", "Ada (member)", {}, "online", {}});
    EXPECT_EQ(workspace.activeWorkspace(), state::Workspace::Friends);
    EXPECT_EQ(workspace.selectedConversationId(), "dm-ada");
    EXPECT_FALSE(workspace.selectedDirectContact());

    // No conversation yet: the friend entry becomes the draft.
    conversations.openDirectMessage(Person{"linus", "linus", "Linus", {}, "idle", {}});
    ASSERT_TRUE(workspace.selectedDirectContact());
    EXPECT_EQ(workspace.selectedDirectContact()->userId, "linus");
    EXPECT_TRUE(workspace.selectedDirectContact()->isFriend);
    EXPECT_FALSE(workspace.selectedConversationId());

    // A non-friend with a conversation the list holds opens it.
    state().conversations.upsertConversationSummary(direct("dm-zoe", "me", "zoe"));
    conversations.openDirectMessage(Person{"zoe", "zoe", "Zoe", {}, "online", "dm-zoe"});
    EXPECT_EQ(workspace.selectedConversationId(), "dm-zoe");
}

} // namespace
