// The member actions menu against the real local service: which entries each actor sees for
// each target, when no menu opens, roles and server mute changed at once and put back on
// failure, timeouts, local audio and blocking.

#include "MemberViewsFixture.h"
#include "state/settings/SettingsStore.h"
#include "views/memberactions/MemberMenuModel.h"

#include <QWheelEvent>

using namespace parlino;
using parlino::test::waitUntil;
using parlino::views::MemberMenuModel;

namespace {

// Waits until every server of the user has its member list, which the invite entry reads.
void waitForMemberLists(const state::AppState& state)
{
    // Fails the wait on the first server whose member list is still empty. With no servers at all
    // it passes at once.
    ASSERT_TRUE(waitUntil([&] {
        for (const service::Server& server : state.servers.servers()) {
            if (state.servers.members(server.id).isEmpty())
                return false;
        }
        return true;
    }));
}

class MemberMenuFixture : public parlino::test::MemberViewsFixture
{
protected:
    // Looked up by object name on every call, never cached.
    QObject* menu() { return m_window->findChild<QObject*>(QStringLiteral("memberMenu")); }
    // The model comes from the menu's "member" property and is dereferenced in entries without a
    // null check.
    MemberMenuModel* model() { return menu()->property("member").value<MemberMenuModel*>(); }
    QString entries()
    {
        MemberMenuModel* m = model();
        QStringList out;
        // The order here fixes the order of the words in every MenuCase entries string: roles
        // invite message block audio timeout mute ban kick.
        const std::pair<bool, const char*> all[] = {{m->canManageRoles(), "roles"},
                                                    {m->canInvite(), "invite"},
                                                    {m->canMessage(), "message"},
                                                    {m->canBlock(), "block"},
                                                    {m->canUseLocalAudio(), "audio"},
                                                    {m->canTimeout(), "timeout"},
                                                    {m->canMute(), "mute"},
                                                    {m->canBan(), "ban"},
                                                    {m->canKick(), "kick"}};
        for (const auto& [on, name] : all) {
            if (on)
                out << QString::fromLatin1(name);
        }
        return out.join(' ');
    }
    // The entries drawn in the menu, by their object names.
    QString drawn()
    {
        QStringList out;
        // Same order as entries, so the word-to-object-name mapping in the test lines the two
        // strings up. Only entries that exist and are visible count.
        for (const char* name :
             {"menuManageRoles", "menuInvite", "menuMessage", "menuBlock", "menuLocalAudio",
              "menuTimeout", "menuServerMute", "menuBan", "menuKick"}) {
            auto* entry = menu()->findChild<QQuickItem*>(QString::fromLatin1(name));
            if (entry && entry->isVisible())
                out << QString::fromLatin1(name);
        }
        return out.join(' ');
    }
    // Returns an empty id when no role has that name.
    QString roleId(const QString& name)
    {
        for (const service::Role& role : m_app->state().servers.roles(m_serverId)) {
            if (role.name == name)
                return role.id;
        }
        return {};
    }
    QVariantMap roleRow(const QString& name)
    {
        // Each row is a map. The tests read its "name" and "held" keys.
        for (const QVariant& row : model()->roleRows()) {
            if (row.toMap().value("name") == name)
                return row.toMap();
        }
        return {};
    }
};

// One parameter row: title names the instance, opens is the expected result of requestMenu, and
// entries lists the allowed entries in the fixed order.
struct MenuCase
{
    const char* title;
    const char* actor;
    const char* target;
    // Set up by the owner first: the target also holds the Admin role.
    bool targetIsAdmin;
    bool opens;
    const char* entries;
};

class MemberMenuCases : public MemberMenuFixture, public testing::WithParamInterface<MenuCase>
{
};

TEST_P(MemberMenuCases, EachActorSeesWhatTheChecksAllowForTheTarget)
{
    const MenuCase& c = GetParam();
    // Before the client starts, the owner promotes the target through the service. It finds the
    // lounge, the target and the Admin role by name, then sends a role list holding Admin alone
    // and expects 204.
    if (c.targetIsAdmin) {
        // The demo account owns the lounge: the target gets the Admin role (rank 5).
        const QString owner = tokenOf("demo");
        const auto servers =
            m_service->service("GET", "/api/servers", QJsonValue::Undefined, owner).json.toArray();
        QString lounge;
        for (const QJsonValue& s : servers)
            if (s.toObject().value("name") == "Parlino Lounge")
                lounge = s.toObject().value("id").toString();
        const auto members = m_service
                                 ->service("GET", "/api/servers/" + lounge + "/members",
                                           QJsonValue::Undefined, owner)
                                 .json.toArray();
        const auto roles =
            m_service
                ->service("GET", "/api/servers/" + lounge + "/roles", QJsonValue::Undefined, owner)
                .json.toArray();
        QString targetId, adminId;
        for (const QJsonValue& m : members)
            if (m.toObject().value("username") == QLatin1String(c.target))
                targetId = m.toObject().value("userId").toString();
        for (const QJsonValue& r : roles)
            if (r.toObject().value("name") == "Admin")
                adminId = r.toObject().value("id").toString();
        ASSERT_EQ(m_service
                      ->service("PUT", "/api/servers/" + lounge + "/members/" + targetId + "/roles",
                                QJsonObject{{"roleIds", QJsonArray{adminId}}}, owner)
                      .status,
                  204);
    }
    start(QString::fromLatin1(c.actor));
    // ASSERTs inside start and show return only from those helpers, so the test checks
    // HasFatalFailure and stops itself.
    if (HasFatalFailure())
        return;
    waitForMemberLists(m_app->state());
    show();
    if (HasFatalFailure())
        return;

    // Entries are compared even when no menu opens. For the own row with nothing to offer, the
    // expected string is empty.
    EXPECT_EQ(requestMenu(userIdOf(QString::fromLatin1(c.target))), c.opens);
    EXPECT_EQ(entries(), QString::fromLatin1(c.entries));
    if (c.opens) {
        // Every allowed entry is drawn, and nothing else.
        QString expected = QString::fromLatin1(c.entries);
        // Turns the expected words into object names. For example, "message block audio" becomes
        // "menuMessage menuBlock menuLocalAudio".
        for (const auto& [from, to] : {std::pair{"roles", "menuManageRoles"},
                                       {"invite", "menuInvite"},
                                       {"message", "menuMessage"},
                                       {"block", "menuBlock"},
                                       {"audio", "menuLocalAudio"},
                                       {"timeout", "menuTimeout"},
                                       {"mute", "menuServerMute"},
                                       {"ban", "menuBan"},
                                       {"kick", "menuKick"}})
            expected.replace(QString::fromLatin1(from), QString::fromLatin1(to));
        EXPECT_EQ(drawn(), expected);
    }
}

// The last argument names each instance after its title field.
INSTANTIATE_TEST_SUITE_P(
    Actors, MemberMenuCases,
    testing::Values(
        MenuCase{"OwnerOnAdmin", "demo", "ada", false, true,
                 "roles message block audio timeout mute ban kick"},
        MenuCase{"AdminOnLowerRank", "ada", "linus", false, true,
                 "roles message block audio timeout mute ban kick"},
        MenuCase{"AdminOnSameRank", "ada", "grace", true, true, "invite message block audio"},
        MenuCase{"AdminOnOwner", "ada", "demo", false, true, "message block audio"},
        MenuCase{"ModeratorBelowTarget", "linus", "ada", false, true, "message block audio"},
        MenuCase{"ModeratorAboveTarget", "linus", "grace", false, true,
                 "invite message block audio timeout mute kick"},
        MenuCase{"OwnRowOfTheOwner", "demo", "demo", false, true, "roles"},
        MenuCase{"OwnRowWithNothingToOffer", "linus", "linus", false, false, ""}),
    [](const testing::TestParamInfo<MenuCase>& param) { return param.param.title; });

class MemberMenuTest : public MemberMenuFixture
{
protected:
    void SetUp() override
    {
        MemberMenuFixture::SetUp();
        if (HasFatalFailure())
            return;
        // Starts the fixture's default user. Each step stops the setup on a fatal failure.
        start();
        if (HasFatalFailure())
            return;
        waitForMemberLists(m_app->state());
        show();
    }
};

TEST_F(MemberMenuTest, AnAuthorWhoIsNoMemberStillGetsAMenuWithoutTheMemberEntries)
{
    // Hedy is in Retro Computing only.
    QString hedy;
    // The account is looked up in Retro Computing, while the menu below is opened for m_serverId,
    // where it has no membership.
    for (const service::Member& m : m_app->state().servers.members(serverNamed("Retro Computing")))
        if (m.username == "hedy")
            hedy = m.userId;
    ASSERT_FALSE(hedy.isEmpty());
    // Invoked by name with server, user, display name and position. The menu is checked right
    // after the call, without waiting.
    QMetaObject::invokeMethod(interactions(), "openAuthorMenu", Q_ARG(QString, m_serverId),
                              Q_ARG(QString, hedy), Q_ARG(QString, QStringLiteral("Hedy Lamarr")),
                              Q_ARG(double, 400.0), Q_ARG(double, 300.0));
    ASSERT_TRUE(menu()->property("opened").toBool());
    EXPECT_EQ(entries(), "invite message block audio");
    EXPECT_EQ(model()->name(), "Hedy Lamarr");
}

TEST_F(MemberMenuTest, ARoleChangesAtOnceAndAFailedToggleShowsItUncheckedAgain)
{
    const QString grace = userIdOf("grace");
    ASSERT_TRUE(requestMenu(grace));
    EXPECT_FALSE(roleRow("Regular").value("held").toBool());

    // The change shows at once, and rolesBusy stays true until the request ends.
    model()->toggleRole(roleId("Regular"));
    EXPECT_TRUE(roleRow("Regular").value("held").toBool()) << "shown at once";
    EXPECT_TRUE(model()->rolesBusy());
    ASSERT_TRUE(waitUntil([&] { return !model()->rolesBusy(); }));
    EXPECT_TRUE(memberOf("grace").roleIds.contains(roleId("Regular")));
    const auto sent =
        requests("PUT", "/api/servers/" + m_serverId + "/members/" + grace + "/roles");
    ASSERT_EQ(sent.size(), 1);
    // The body carries the member's whole list of role ids, not just the one that was added.
    EXPECT_EQ(sent.first().value("body").toObject().value("roleIds").toArray().size(), 3)
        << "the whole list";

    // After inject on this path, removing Helper shows at once and is reverted when the request
    // ends, with a toast.
    inject("PUT", "/api/servers/" + m_serverId + "/members/" + grace + "/roles");
    model()->toggleRole(roleId("Helper"));
    EXPECT_FALSE(roleRow("Helper").value("held").toBool()) << "removed at once";
    ASSERT_TRUE(waitUntil([&] { return !model()->rolesBusy(); }));
    EXPECT_TRUE(roleRow("Helper").value("held").toBool()) << "put back after the failure";
    EXPECT_TRUE(memberOf("grace").roleIds.contains(roleId("Helper")));
    EXPECT_TRUE(toasted("The member roles could not be updated."));
}

TEST_F(MemberMenuTest, AFailedServerMuteIsPutBack)
{
    const QString linus = userIdOf("linus");
    ASSERT_TRUE(requestMenu(linus));
    // Set up to fail in the same way, so the optimistic mute is shown and then put back.
    inject("PUT", "/api/servers/" + m_serverId + "/members/" + linus + "/mute");
    model()->toggleServerMute();
    EXPECT_TRUE(model()->serverMuted()) << "shown at once";
    ASSERT_TRUE(waitUntil([&] { return !model()->muteBusy(); }));
    EXPECT_FALSE(model()->serverMuted());
    EXPECT_FALSE(memberOf("linus").isMuted);
    EXPECT_TRUE(toasted("The server mute state could not be updated."));

    // Mira is muted on the server: the entry is checked and unmutes her.
    ASSERT_TRUE(requestMenu(userIdOf("mira")));
    EXPECT_TRUE(model()->serverMuted());
    model()->toggleServerMute();
    ASSERT_TRUE(waitUntil([&] { return !model()->muteBusy(); }));
    EXPECT_FALSE(memberOf("mira").isMuted);
}

TEST_F(MemberMenuTest, OnlyATimeoutInTheFutureOffersClearing)
{
    const QString linus = userIdOf("linus");
    // Sets a timeout one minute in the past, as an ISO UTC string with milliseconds. That counts
    // as not timed out, so the entry offers to apply one.
    m_app->state().servers.updateMemberTimeout(
        m_serverId, linus,
        QDateTime::currentDateTimeUtc().addSecs(-60).toString(Qt::ISODateWithMs));
    ASSERT_TRUE(requestMenu(linus));
    EXPECT_FALSE(model()->timedOut());
    EXPECT_EQ(menu()->findChild<QQuickItem*>("menuTimeout")->property("text").toString(),
              "Apply timeout");

    const QString oskar = userIdOf("oskar");
    ASSERT_TRUE(requestMenu(oskar));
    EXPECT_TRUE(model()->timedOut());
    EXPECT_EQ(menu()->findChild<QQuickItem*>("menuTimeout")->property("text").toString(),
              "Clear timeout");
    // Clearing closes the menu and sends exactly one DELETE. The member's timedOutUntil is emptied
    // once the state catches up.
    model()->clearTimeout();
    ASSERT_TRUE(waitUntil([&] { return !menu()->property("opened").toBool(); }));
    EXPECT_EQ(
        requests("DELETE", "/api/servers/" + m_serverId + "/members/" + oskar + "/timeout").size(),
        1);
    EXPECT_TRUE(toasted("Timeout was cleared for Oskar Lind"));
    EXPECT_TRUE(waitUntil([&] { return !memberOf("oskar").timedOutUntil.has_value(); }));
}

TEST_F(MemberMenuTest, AnyScrollClosesTheMenu)
{
    ASSERT_TRUE(requestMenu(userIdOf("grace")));
    const QPointF at(1000, 700);
    // One wheel notch (a vertical delta of -120) at a point inside the window. sendEvent delivers
    // it synchronously.
    QWheelEvent wheel(at, m_window->mapToGlobal(at), {}, {0, -120}, Qt::NoButton, {},
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(m_window.get(), &wheel);
    EXPECT_TRUE(waitUntil([&] { return !menu()->property("opened").toBool(); }));
}

TEST_F(MemberMenuTest, LocalAudioGoesToTheSettings)
{
    const QString grace = userIdOf("grace");
    ASSERT_TRUE(requestMenu(grace));
    state::SettingsStore& settings = state::SettingsStore::shared();
    // The shared settings store keeps values between tests, so local mute is reset first to make
    // the direction of the toggle known.
    settings.setMemberLocallyMuted(m_serverId, grace, false);
    model()->toggleLocalMute();
    EXPECT_TRUE(settings.localMutedUsersByServer().value(m_serverId).contains(grace));
    EXPECT_TRUE(model()->locallyMuted());
    EXPECT_TRUE(toasted("Amazing Grace is now muted only for you"));
    model()->toggleLocalMute();
    EXPECT_FALSE(settings.localMutedUsersByServer().value(m_serverId).contains(grace));
    EXPECT_TRUE(toasted("Local mute was removed for Amazing Grace"));
    model()->setVolume(150);
    EXPECT_EQ(settings.memberVolumesByServer().value(m_serverId).value(grace), 150);
    EXPECT_EQ(model()->volume(), 150);
    // Puts the volume back to 100 in the shared store, so later tests do not inherit 150.
    settings.setMemberVolume(m_serverId, grace, 100);
}

TEST_F(MemberMenuTest, BlockingAnAuthorRunsAtOnceAndUnblockingUndoesIt)
{
    const QString grace = userIdOf("grace");
    QMetaObject::invokeMethod(interactions(), "openAuthorMenu", Q_ARG(QString, m_serverId),
                              Q_ARG(QString, grace), Q_ARG(QString, QStringLiteral("Grace Hopper")),
                              Q_ARG(double, 400.0), Q_ARG(double, 300.0));
    ASSERT_TRUE(menu()->property("opened").toBool());
    EXPECT_FALSE(model()->blocked());
    model()->toggleBlock();
    // Blocking closes the menu at once and sends exactly one POST to /api/friends/blocks.
    ASSERT_TRUE(waitUntil([&] { return !menu()->property("opened").toBool(); }));
    EXPECT_TRUE(toasted("Amazing Grace was blocked"));
    EXPECT_EQ(requests("POST", "/api/friends/blocks").size(), 1);

    QMetaObject::invokeMethod(interactions(), "openAuthorMenu", Q_ARG(QString, m_serverId),
                              Q_ARG(QString, grace), Q_ARG(QString, QStringLiteral("Grace Hopper")),
                              Q_ARG(double, 400.0), Q_ARG(double, 300.0));
    // On reopening, the test waits for the model to report the block before toggling it off.
    ASSERT_TRUE(waitUntil([&] { return model()->blocked(); }));
    model()->toggleBlock();
    ASSERT_TRUE(waitUntil([&] { return !menu()->property("opened").toBool(); }));
    EXPECT_TRUE(toasted("Block removed for Amazing Grace"));
    EXPECT_FALSE(model()->blocked());
}

} // namespace
