// The workspace page against the real local service: start-up load, server rail, channel sidebar,
// adding servers and invites, unread badges, leave and delete.

#include "LocalServiceProcess.h"
#include "QuickTestUtil.h"
#include "TestUtil.h"
#include "context/AppContext.h"
#include "host/ContentPolicy.h"
#include "host/HostApp.h"
#include "host/IconImageProvider.h"
#include "host/PolicyNetwork.h"
#include "i18n/Dictionary.h"
#include "i18n/Language.h"
#include "service/Endpoints.h"
#include "service/SecretStore.h"
#include "service/rest/AuthApi.h"
#include "state/ToastStore.h"
#include "state/settings/SettingsStore.h"
#include "views/navigation/ServerListModel.h"
#include "views/workspace/WorkspaceModel.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

using namespace parlino;
using parlino::test::findItem;
using parlino::test::LocalServiceProcess;
using parlino::test::shown;
using parlino::test::waitUntil;
using parlino::views::WorkspaceModel;

namespace {

class WorkspacePageTest : public testing::Test
{
protected:
    void SetUp() override
    {
        i18n::setSystemLanguageSource([] { return std::optional<QString>("en-US"); });
        state::SettingsStore::shared().setLocalePreference(QStringLiteral("en"));
        m_service = std::make_unique<LocalServiceProcess>();
        ASSERT_TRUE(m_service->isRunning()) << m_service->startupLog().toStdString();
        service::Endpoints::overrideOrigins(m_service->origin(), m_service->origin());
        m_app = std::make_unique<context::AppContext>(m_secrets);
        m_engine = host::createEngine();
        m_app->attach(*m_engine);
    }

    void TearDown() override
    {
        m_window.reset();
        m_engine.reset();
        m_app.reset();
        m_service.reset();
        i18n::setSystemLanguageSource({});
        // QML must run clean; the workspace's own diagnostic lines are expected where a test
        // makes the service fail.
        QStringList qmlWarnings = m_warnings.warnings();
        // Qt's own network layer says this when a picture still loading is cancelled because
        // its view went away (the timeline of a server that was just left or deleted).
        qmlWarnings.removeIf([](const QString& line) {
            return line.startsWith("[app] ") ||
                   line.startsWith("QNetworkReplyImplPrivate::error: Internal problem");
        });
        EXPECT_TRUE(qmlWarnings.isEmpty()) << qmlWarnings.join('\n').toStdString();
    }

    void signIn(const QString& identifier)
    {
        // waitFor needs a default-constructible answer; Result has none.
        std::optional<service::Result<service::SessionResponse>> answer;
        QCoro::waitFor(
            [](service::ApiClient& api, QString name, QString password,
               std::optional<service::Result<service::SessionResponse>>& out) -> QCoro::Task<> {
                out = co_await service::authApi::login(api, name, password);
            }(m_app->api(), identifier, m_service->demoPassword(), answer));
        ASSERT_TRUE(answer && answer->ok());
        m_app->state().auth.setAuth(answer->value().user, answer->value().accessToken,
                                    answer->value().refreshToken);
    }

    // A bearer token for another demo user, for acting through the service's REST interface.
    QString tokenOf(const QString& identifier)
    {
        const auto answer = m_service->service(
            "POST", "/api/auth/login",
            QJsonObject{{"identifier", identifier}, {"password", m_service->demoPassword()}});
        EXPECT_EQ(answer.status, 200);
        return answer.json.toObject().value("accessToken").toString();
    }

    // Shows the page in a window and waits for the start-up load.
    void openPage(QSize size = {1280, 800})
    {
        m_window = std::make_unique<QQuickWindow>();
        m_window->resize(size);
        QQmlComponent component(m_engine.get(),
                                QUrl("qrc:/qt/qml/Parlino/qml/shell/WorkspacePage.qml"));
        QObject* created = component.beginCreate(m_engine->rootContext());
        ASSERT_TRUE(created) << component.errorString().toStdString();
        m_page = qobject_cast<QQuickItem*>(created);
        m_page->setParent(m_window.get());
        m_page->setParentItem(m_window->contentItem());
        m_page->setSize(size);
        component.completeCreate();
        m_window->show();
        m_model = m_page->property("model").value<WorkspaceModel*>();
        ASSERT_TRUE(m_model);
        ASSERT_TRUE(waitUntil([&] { return !m_model->loading(); }, 10000));
    }

    QQuickItem* item(const QString& name) { return findItem(m_window->contentItem(), name); }

    // Outcomes go to the interface's one toast stack, which the root view draws.
    bool toasted(state::ToastKind type)
    {
        const auto& toasts = m_app->state().toasts.toasts();
        return std::any_of(toasts.begin(), toasts.end(),
                           [&](const state::Toast& toast) { return toast.type == type; });
    }

    bool connected() { return m_app->state().realtime.status() == "connected"; }

    QString userIdOf(const QString& identifier)
    {
        const auto answer = m_service->service(
            "POST", "/api/auth/login",
            QJsonObject{{"identifier", identifier}, {"password", m_service->demoPassword()}});
        return answer.json.toObject().value("user").toObject().value("id").toString();
    }

    QString serverIdNamed(const QString& name)
    {
        for (const auto& server : m_app->state().servers.servers()) {
            if (server.name == name)
                return server.id;
        }
        return {};
    }

    QString channelIdNamed(const QString& serverId, const QString& name)
    {
        for (const auto& channel : m_app->state().servers.channels(serverId)) {
            if (channel.name == name)
                return channel.id;
        }
        return {};
    }

    bool stageShows(const QString& channelName)
    {
        return m_model->stageChannel().name == channelName;
    }

    void click(const QString& objectName)
    {
        QQuickItem* button = item(objectName);
        ASSERT_TRUE(button) << objectName.toStdString();
        QMetaObject::invokeMethod(button, "clicked");
    }

    void type(const QString& fieldName, const QString& text)
    {
        QQuickItem* field = item(fieldName);
        ASSERT_TRUE(field) << fieldName.toStdString();
        field->setProperty("text", text);
    }

    QString createInvite(const QString& serverId, const QString& bearer)
    {
        const auto invite =
            m_service->service("POST", "/api/servers/" + serverId + "/invites",
                               QJsonObject{{"expiresInHours", 24}, {"isUnlimited", true}}, bearer);
        EXPECT_EQ(invite.status, 201) << invite.json.toString().toStdString();
        return invite.json.toObject().value("code").toString();
    }

    // A server owned by grace that the demo user is not in, with an invite to it.
    std::pair<QString, QString> graceServerWithInvite()
    {
        const QString grace = tokenOf("grace");
        const auto server =
            m_service->service("POST", "/api/servers", QJsonObject{{"name", "Night Shift"}}, grace);
        EXPECT_EQ(server.status, 201);
        const QString serverId = server.json.toObject().value("id").toString();
        return {serverId, createInvite(serverId, grace)};
    }

    test::WarningCollector m_warnings;
    service::MemorySecretStore m_secrets;
    std::unique_ptr<LocalServiceProcess> m_service;
    std::unique_ptr<context::AppContext> m_app;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    QQuickItem* m_page = nullptr;
    WorkspaceModel* m_model = nullptr;
};

TEST_F(WorkspacePageTest, LoadsTheDemoWorkspaceWithTheFirstServerSelected)
{
    signIn("demo");
    openPage();

    ASSERT_EQ(m_app->state().servers.servers().size(), 2);
    const QString lounge = serverIdNamed("Parlino Lounge");
    ASSERT_TRUE(waitUntil([&] { return stageShows("general"); }));
    EXPECT_EQ(m_app->state().servers.activeServerId(), lounge);
    EXPECT_EQ(m_app->state().servers.activeTextChannelId(), channelIdNamed(lounge, "general"));
    EXPECT_EQ(m_model->stage(), WorkspaceModel::TextStage);
    EXPECT_EQ(m_model->focusText(), "Say hello!");

    // The rail lists both servers; the sidebar shows the tree in order.
    auto* rail = item("railServers");
    ASSERT_TRUE(rail);
    EXPECT_EQ(rail->property("count").toInt(), 2);
    EXPECT_TRUE(item("railServer_0"));
    EXPECT_EQ(item("sidebarServerName")->property("text").toString(), "Parlino Lounge");
    QStringList rows;
    for (const auto& row : m_model->channels()->rows())
        rows << row.name;
    EXPECT_EQ(rows, QStringList({"Text Channels", "general", "random", "announcements",
                                 "Voice Channels", "Lounge", "Gaming"}));
    for (const char* name :
         {"channelRow_general", "channelRow_Lounge", "categoryRow_Text Channels"})
        EXPECT_TRUE(waitUntil([&] { return shown(item(name)); })) << name;
    EXPECT_EQ(item("stageChannelName")->property("text").toString(), "general");
    // The member column belongs to the selected server; "Standing by" is for no selection.
    EXPECT_TRUE(shown(item("memberList")));
    EXPECT_FALSE(item("memberPlaceholder"));
    // Friends and conversations were loaded beside the servers.
    EXPECT_FALSE(m_app->state().friends.friends().isEmpty());
    EXPECT_EQ(m_app->state().conversations.summaries().size(), 7);
}

TEST_F(WorkspacePageTest, NamesWithMarkupShowAsWrittenNotAsFormatting)
{
    // Read as rich text this would be a bold "x" over a second line "y".
    const QString markup = "<b>x</b><br>y";
    const QString demo = tokenOf("demo");
    ASSERT_EQ(
        m_service->service("PATCH", "/api/users/me", QJsonObject{{"displayName", markup}}, demo)
            .status,
        200);
    const auto server =
        m_service->service("POST", "/api/servers", QJsonObject{{"name", markup}}, demo);
    ASSERT_EQ(server.status, 201);
    const QString serverId = server.json.toObject().value("id").toString();
    const auto channel = m_service->service(
        "POST", "/api/servers/" + serverId + "/channels",
        QJsonObject{{"name", markup}, {"topic", markup}, {"type", "text"}}, demo);
    ASSERT_EQ(channel.status, 201) << channel.json.toString().toStdString();
    const QString channelId = channel.json.toObject().value("id").toString();

    signIn("demo");
    openPage();
    m_model->selectServer(serverId);
    ASSERT_TRUE(waitUntil([&] { return !channelIdNamed(serverId, markup).isEmpty(); }));
    m_model->selectChannel(channelId);
    ASSERT_TRUE(waitUntil([&] { return stageShows(markup); }));
    ASSERT_TRUE(
        QMetaObject::invokeMethod(item("bottomRail"), "manageRequested", Q_ARG(QString, serverId)));
    ASSERT_TRUE(waitUntil([&] { return shown(item("manageServerName")); }));
    ASSERT_TRUE(waitUntil([&] { return shown(item("channelRow_" + markup)); }))
        << (item("channelRow_" + markup) ? "hidden" : "missing");

    const struct
    {
        const char* where;
        QQuickItem* text;
    } texts[] = {
        {"server name in the sidebar", item("sidebarServerName")},
        {"channel row", findItem(item("channelRow_" + markup), "channelName")},
        {"channel title on the stage", item("stageChannelName")},
        {"user name in the bottom rail", item("userDisplayName")},
        {"server name in the leave or delete dialog", item("manageServerName")},
        {"placeholder of the name to type", findItem(item("manageConfirmField"), "placeholder")},
    };
    for (const auto& entry : texts) {
        QQuickItem* text = entry.text;
        ASSERT_TRUE(shown(text)) << entry.where;
        EXPECT_EQ(text->property("text").toString(), markup) << entry.where;
        EXPECT_EQ(text->property("textFormat").toInt(), int(Qt::PlainText)) << entry.where;
        // Tags taken as formatting would break the line at <br>.
        EXPECT_EQ(text->property("lineCount").toInt(), 1) << entry.where;
    }
}

TEST_F(WorkspacePageTest, TheHubStartsOnceAfterTheServersAndJoinsTheSelectedServer)
{
    signIn("demo");
    int starts = 0;
    auto& realtime = m_app->state().realtime;
    QObject::connect(&realtime, &state::RealtimeStore::statusChanged, &realtime, [&] {
        if (realtime.status() == "connecting")
            ++starts;
    });
    openPage();
    ASSERT_TRUE(waitUntil([&] { return stageShows("general"); }));
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(m_app->hub().groups().joinedServers(), QStringList{serverIdNamed("Parlino Lounge")});
}

TEST_F(WorkspacePageTest, TheApplicationHubConnectsAndFollowsTheSelectedServer)
{
    signIn("demo");
    openPage();
    const QString lounge = serverIdNamed("Parlino Lounge");
    const QString retro = serverIdNamed("Retro Computing");
    // The load waited for the hub before selecting the first server.
    EXPECT_TRUE(connected());
    const auto joined = [&](const QString& id) {
        return m_app->hub().groups().joinedServers().contains(id);
    };
    ASSERT_TRUE(waitUntil([&] { return joined(lounge); }));
    m_model->selectServer(retro);
    EXPECT_TRUE(waitUntil([&] { return joined(retro); }));

    // The page going away ends the live session it started.
    m_window.reset();
    EXPECT_TRUE(waitUntil([&] { return m_app->state().realtime.status() == "disconnected"; }));
}

TEST_F(WorkspacePageTest, AFailedServerListOpensEmptyWithoutStartingTheHub)
{
    const auto injected =
        m_service->control("POST", "/control/inject",
                           QJsonObject{{"path", "/api/servers"},
                                       {"method", "GET"},
                                       {"status", 500},
                                       {"body", QJsonObject{{"code", "server.unavailable"}}}});
    ASSERT_LT(injected.status, 300);
    signIn("demo");
    openPage();

    EXPECT_TRUE(m_app->state().servers.servers().isEmpty());
    // The hub never started.
    EXPECT_EQ(m_app->state().realtime.status(), "disconnected");
    EXPECT_EQ(m_model->stage(), WorkspaceModel::EmptyStage);
    // The other loads went ahead.
    EXPECT_EQ(m_app->state().conversations.summaries().size(), 7);
}

TEST_F(WorkspacePageTest, SelectingChannelsAndServersFollowsTheSelectionRules)
{
    signIn("demo");
    openPage();
    const QString lounge = serverIdNamed("Parlino Lounge");
    ASSERT_TRUE(waitUntil([&] { return stageShows("general"); }));

    // A voice channel becomes the active channel; the text channel stays.
    m_model->selectChannel(channelIdNamed(lounge, "Lounge"));
    EXPECT_EQ(m_model->stage(), WorkspaceModel::VoiceStage);
    EXPECT_EQ(m_app->state().servers.activeTextChannelId(), channelIdNamed(lounge, "general"));
    m_model->leaveVoiceChannel();
    EXPECT_EQ(m_app->state().servers.activeChannelId(), channelIdNamed(lounge, "general"));

    const QString retro = serverIdNamed("Retro Computing");
    m_model->selectServer(retro);
    // Under a busy machine the second server's first load can take a while.
    ASSERT_TRUE(waitUntil([&] { return stageShows("chat"); }, 20000));
    EXPECT_EQ(item("sidebarServerName")->property("text").toString(), "Retro Computing");

    // Home switches to the direct-message workspace and picks the latest conversation, also when
    // a conversation that no longer exists was selected.
    const auto summaries = m_app->state().conversations.summaries().values();
    ASSERT_GE(summaries.size(), 2);
    const auto latest =
        std::max_element(summaries.begin(), summaries.end(), [](const auto& a, const auto& b) {
            return a.lastMessageAt.value_or(a.updatedAt) < b.lastMessageAt.value_or(b.updatedAt);
        });
    m_app->state().workspace.setSelectedConversationId(QStringLiteral("gone"));
    ASSERT_EQ(m_model->workspace(), WorkspaceModel::ServerSpace);
    click("railHome");
    EXPECT_EQ(m_model->workspace(), WorkspaceModel::FriendsSpace);
    EXPECT_EQ(m_app->state().workspace.selectedConversationId(), latest->id);
    EXPECT_TRUE(shown(item("socialPanel")));
    EXPECT_FALSE(item("channelSidebar"));
}

TEST_F(WorkspacePageTest, ACreatedServerJoinsTheRailWithoutBeingSelected)
{
    signIn("demo");
    openPage();
    const QString lounge = serverIdNamed("Parlino Lounge");
    ASSERT_TRUE(waitUntil([&] { return stageShows("general"); }));

    QMetaObject::invokeMethod(m_page, "openAddServer");
    ASSERT_TRUE(waitUntil([&] { return shown(item("serverNameField")); }));
    EXPECT_FALSE(item("addServerSubmit")->isEnabled());
    type("serverNameField", "   ");
    EXPECT_FALSE(item("addServerSubmit")->isEnabled());
    type("serverNameField", "  Deep Circuit ");
    EXPECT_TRUE(item("addServerSubmit")->isEnabled());
    click("addServerSubmit");

    ASSERT_TRUE(waitUntil([&] { return m_app->state().servers.servers().size() == 3; }));
    EXPECT_EQ(m_app->state().servers.servers().last().name, "Deep Circuit");
    EXPECT_EQ(m_app->state().servers.activeServerId(), lounge);
    ASSERT_TRUE(waitUntil([&] { return !shown(item("addServerModal")); }));
    EXPECT_EQ(item("railServers")->property("count").toInt(), 3);
}

TEST_F(WorkspacePageTest, JoiningByAPastedInviteLinkAddsTheServer)
{
    signIn("demo");
    openPage();
    ASSERT_TRUE(waitUntil([&] { return stageShows("general"); }));
    const auto [nightShift, code] = graceServerWithInvite();

    QMetaObject::invokeMethod(m_page, "openAddServer");
    click("addServerTab_join");
    type("inviteCodeField", "  " + m_service->origin() + "/en/invite/" + code + "?x=1 ");
    ASSERT_TRUE(item("addServerSubmit")->isEnabled());
    click("addServerSubmit");
    ASSERT_TRUE(
        waitUntil([&, id = nightShift] { return m_app->state().servers.server(id) != nullptr; }));
    EXPECT_NE(m_app->state().servers.activeServerId(), nightShift);

    // The same invite again: the modal says so, through the service's error code.
    QMetaObject::invokeMethod(m_page, "openAddServer");
    click("addServerTab_join");
    type("inviteCodeField", code);
    click("addServerSubmit");
    ASSERT_TRUE(waitUntil([&] { return shown(item("addServerError")); }));
    EXPECT_EQ(item("addServerError")->property("text").toString(),
              "You are already a member of this server.");
    EXPECT_EQ(m_app->state().servers.servers().size(), 3);

    // From an invite card the shell opens the server instead.
    EXPECT_TRUE(QCoro::waitFor(m_app->actions().servers().joinInvite(code)));
    EXPECT_EQ(m_app->state().servers.activeServerId(), nightShift);
    EXPECT_TRUE(toasted(state::ToastKind::Info));
    EXPECT_EQ(m_app->state().servers.servers().size(), 3);
}

TEST_F(WorkspacePageTest, AMessageFromSomeoneElseRaisesTheUnreadBadgeAfterAReload)
{
    signIn("demo");
    openPage();
    const QString lounge = serverIdNamed("Parlino Lounge");
    ASSERT_TRUE(waitUntil([&] { return stageShows("general"); }));
    const QString announcements = channelIdNamed(lounge, "announcements");
    ASSERT_TRUE(waitUntil([&] { return shown(item("channelRow_announcements")); }));
    ASSERT_FALSE(shown(findItem(item("channelRow_announcements"), "unreadDot")));

    const auto posted =
        m_service->service("POST", "/api/channels/" + announcements + "/messages",
                           QJsonObject{{"content", "Release on Friday"}}, tokenOf("ada"));
    ASSERT_EQ(posted.status, 201) << posted.json.toString().toStdString();
    m_model->refreshServerStructure(lounge);
    ASSERT_TRUE(waitUntil([&] { return m_app->state().readState.count(announcements) == 1; }));
    EXPECT_TRUE(shown(findItem(item("channelRow_announcements"), "unreadDot")));
    EXPECT_NE(m_model->homeBadge(), "");

    // Opening the channel clears it.
    m_model->selectChannel(announcements);
    EXPECT_EQ(m_app->state().readState.count(announcements), 0);
    EXPECT_FALSE(shown(findItem(item("channelRow_announcements"), "unreadDot")));
}

TEST_F(WorkspacePageTest, ALiveMessageInAnotherChannelRaisesItsUnreadBadge)
{
    signIn("demo");
    openPage();
    const QString lounge = serverIdNamed("Parlino Lounge");
    ASSERT_TRUE(waitUntil([&] { return stageShows("general"); }));
    const QString announcements = channelIdNamed(lounge, "announcements");
    ASSERT_TRUE(waitUntil([&] { return shown(item("channelRow_announcements")); }));
    ASSERT_FALSE(shown(findItem(item("channelRow_announcements"), "unreadDot")));
    const QString badgeBefore = m_model->homeBadge();

    // No reload: the hub event alone brings it.
    const auto posted = m_service->service("POST", "/api/channels/" + announcements + "/messages",
                                           QJsonObject{{"content", "Anyone up?"}}, tokenOf("ada"));
    ASSERT_EQ(posted.status, 201);
    ASSERT_TRUE(waitUntil([&] { return m_app->state().readState.count(announcements) == 1; }));
    EXPECT_TRUE(
        waitUntil([&] { return shown(findItem(item("channelRow_announcements"), "unreadDot")); }));
    EXPECT_NE(m_model->homeBadge(), badgeBefore);
}

TEST_F(WorkspacePageTest, ALiveMentionRaisesTheMentionBadgeAndTheNotificationCount)
{
    signIn("demo");
    openPage();
    const QString lounge = serverIdNamed("Parlino Lounge");
    ASSERT_TRUE(waitUntil([&] { return stageShows("general"); }));
    const QString random = channelIdNamed(lounge, "random");
    ASSERT_TRUE(waitUntil([&] { return shown(item("channelRow_random")); }));
    auto mentionBadge = [&] {
        QQuickItem* badge = findItem(item("channelRow_random"), "mentionBadge");
        return shown(badge) ? badge->property("text").toString() : QString();
    };
    ASSERT_EQ(mentionBadge(), "");
    // The start-up load took the service's unread count.
    const auto counted =
        m_service->service("GET", "/api/notifications/unread-count", {}, tokenOf("demo"));
    const int unreadBefore = m_model->notificationUnread();
    EXPECT_EQ(unreadBefore, counted.json.toObject().value("unreadCount").toInt(-1));

    const QString mention = "<@" + userIdOf("demo") + "> can you look?";
    const auto posted = m_service->service("POST", "/api/channels/" + random + "/messages",
                                           QJsonObject{{"content", mention}}, tokenOf("ada"));
    ASSERT_EQ(posted.status, 201);
    ASSERT_TRUE(waitUntil([&] { return m_model->notificationUnread() == unreadBefore + 1; }));
    EXPECT_TRUE(waitUntil([&] { return mentionBadge() == "1"; })) << mentionBadge().toStdString();
    EXPECT_EQ(m_app->state().notifications.channelTagCounts().value(random), 1);

    // Opening the channel reads its notifications.
    m_model->selectChannel(random);
    EXPECT_EQ(m_model->notificationUnread(), unreadBefore);
    EXPECT_EQ(mentionBadge(), "");
}

TEST_F(WorkspacePageTest, WithoutServersTheEmptyWorkspaceAndBothPlaceholdersShow)
{
    signIn("margaret");
    openPage({900, 600});

    EXPECT_TRUE(m_app->state().servers.servers().isEmpty());
    EXPECT_EQ(m_model->stage(), WorkspaceModel::EmptyStage);
    EXPECT_TRUE(shown(item("emptyWorkspace")));
    EXPECT_TRUE(shown(item("memberPlaceholder")));
    EXPECT_FALSE(item("memberList"));
    EXPECT_TRUE(shown(item("channelPlaceholder")));
    EXPECT_FALSE(item("channelSidebar"));

    click("emptyAddServer");
    EXPECT_TRUE(waitUntil([&] { return shown(item("serverNameField")); }));
}

TEST_F(WorkspacePageTest, DeletingTheActiveServerFromTheRailSelectsTheFirstRemainingOne)
{
    signIn("demo");
    openPage();
    const QString lounge = serverIdNamed("Parlino Lounge");
    ASSERT_TRUE(waitUntil([&] { return stageShows("general"); }));

    QObject* dialog = nullptr;
    ASSERT_TRUE(
        QMetaObject::invokeMethod(item("bottomRail"), "manageRequested", Q_ARG(QString, lounge)));
    ASSERT_TRUE(waitUntil([&] { return shown(item("manageConfirmField")); }));
    dialog = item("manageConfirm");
    type("manageConfirmField", "parlino lounge");
    EXPECT_FALSE(dialog->property("enabled").toBool());
    type("manageConfirmField", "Parlino Lounge");
    EXPECT_TRUE(dialog->property("enabled").toBool());
    click("manageConfirm");

    ASSERT_TRUE(waitUntil([&] { return m_app->state().servers.server(lounge) == nullptr; }));
    const QString retro = serverIdNamed("Retro Computing");
    ASSERT_TRUE(waitUntil([&] { return m_app->state().servers.activeServerId() == retro; }));
    EXPECT_EQ(m_model->workspace(), WorkspaceModel::ServerSpace);
    EXPECT_TRUE(waitUntil([&] { return toasted(state::ToastKind::Success); }));
}

TEST_F(WorkspacePageTest, LeavingFromTheSidebarMenuSwitchesToDirectMessages)
{
    signIn("demo");
    openPage();
    const QString retro = serverIdNamed("Retro Computing");
    m_model->selectServer(retro);
    // Under a busy machine the second server's first load can take a while.
    ASSERT_TRUE(waitUntil([&] { return stageShows("chat"); }, 20000));

    click("sidebarHeader");
    ASSERT_TRUE(waitUntil([&] { return shown(item("sidebarMenuManage")); }));
    click("sidebarMenuManage");
    ASSERT_TRUE(waitUntil([&] { return shown(item("manageConfirm")); }));
    EXPECT_FALSE(shown(item("manageConfirmField")));
    click("manageConfirm");

    ASSERT_TRUE(waitUntil([&] { return m_app->state().servers.server(retro) == nullptr; }));
    EXPECT_EQ(m_model->workspace(), WorkspaceModel::FriendsSpace);
    const auto listed = m_service->service("GET", "/api/servers", {}, tokenOf("demo"));
    for (const auto& server : listed.json.toArray())
        EXPECT_NE(server.toObject().value("id").toString(), retro);
}

TEST_F(WorkspacePageTest, InviteCardsWithTheSameCodeLoadTheDetailsOnce)
{
    signIn("demo");
    openPage();
    const auto [nightShift, code] = graceServerWithInvite();
    m_service->control("DELETE", "/control/requests");

    QQmlComponent component(m_engine.get());
    component.setData(R"(
import QtQuick
import Parlino
Column {
    property QtObject workspace
    property string code
    InviteCard { objectName: "first"; workspace: parent.workspace; code: parent.code }
    InviteCard { objectName: "second"; workspace: parent.workspace; code: parent.code }
}
)",
                      QUrl("qrc:/test/Cards.qml"));
    std::unique_ptr<QObject> cards(component.createWithInitialProperties(
        {{"workspace", QVariant::fromValue<QObject*>(m_model)}, {"code", code}}));
    ASSERT_TRUE(cards) << component.errorString().toStdString();
    auto* root = qobject_cast<QQuickItem*>(cards.get());
    auto* first = findItem(root, "first");
    auto* second = findItem(root, "second");
    ASSERT_TRUE(waitUntil([&] {
        return findItem(second, "inviteServerName")->property("text").toString() == "Night Shift";
    }));
    EXPECT_EQ(findItem(first, "inviteStatus")->property("text").toString(), "24-hour invite");
    EXPECT_EQ(findItem(first, "inviteJoin")->property("text").toString(), "Join");

    int fetches = 0;
    for (const auto& entry : m_service->control("GET", "/control/requests").json.toArray()) {
        if (entry.toObject().value("path").toString() == "/api/invites/" + code)
            ++fetches;
    }
    EXPECT_EQ(fetches, 1);

    QMetaObject::invokeMethod(findItem(first, "inviteJoin"), "clicked");
    ASSERT_TRUE(
        waitUntil([&, id = nightShift] { return m_app->state().servers.activeServerId() == id; }));
    EXPECT_TRUE(waitUntil(
        [&] { return findItem(second, "inviteJoin")->property("text").toString() == "Open"; }));
}

} // namespace
