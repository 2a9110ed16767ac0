// The whole client as the process builds it (host, window, composition root, actions, hub) over
// the fake platform, against the real local service.

#include "context/AppContext.h"
#include "context/Client.h"
#include "host/HostApp.h"
#include "host/MainWindow.h"
#include "host/SingleInstance.h"
#include "host/platform/fake/FakeGlobalShortcuts.h"
#include "host/platform/fake/FakeNotifier.h"
#include "host/platform/fake/FakeTrayIcon.h"
#include "i18n/Dictionary.h"
#include "service/Endpoints.h"
#include "state/settings/PresenceStore.h"
#include "state/settings/SettingsStore.h"
#include "state/storage/LocalStorage.h"
#include "state/storage/SessionStorage.h"
#include "state/storage/StorageKeys.h"

#include <LocalServiceProcess.h>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <TestUtil.h>
#include <gtest/gtest.h>

using namespace parlino;
using parlino::test::LocalServiceProcess;
using parlino::test::waitUntil;

namespace {

class ClientContextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_service.isRunning()) << m_service.startupLog().toStdString();
        service::Endpoints::overrideOrigins(m_service.origin(), m_service.origin());
        m_host =
            std::make_unique<host::HostApp>(host::Platform::fake(), context::interfaceFactory());
        const auto error = m_host->start({});
        ASSERT_FALSE(error) << error->toStdString();
        ASSERT_TRUE(app());
    }
    void TearDown() override
    {
        if (app() && app()->authenticated())
            QCoro::waitFor(app()->state().auth.logout());
        m_host.reset();
    }

    context::AppContext* app() const { return context::currentContext(*m_host); }
    host::FakeNotifier& notifier() const
    {
        return static_cast<host::FakeNotifier&>(*m_host->platform().notifier);
    }

    host::FakeGlobalShortcuts& shortcuts() const
    {
        return static_cast<host::FakeGlobalShortcuts&>(*m_host->platform().shortcuts);
    }

    // Signs the demo user in through the interface's own action and loads the workspace.
    void signInAndLoad()
    {
        // waitFor needs a default-constructible answer; Result has none.
        bool signedIn = false;
        QCoro::waitFor([](context::AppContext* context, QString identifier, QString password,
                          bool& out) -> QCoro::Task<> {
            out = (co_await context->actions().auth().signIn(identifier, password)).ok();
        }(app(), m_service.demoIdentifier(), m_service.demoPassword(), signedIn));
        ASSERT_TRUE(signedIn);
        QCoro::waitFor(app()->actions().workspace().startupLoad());
        ASSERT_TRUE(
            waitUntil([&] { return app()->state().realtime.status() == "connected"; }, 10000));
        ASSERT_TRUE(
            waitUntil([&] { return app()->state().servers.activeChannelId().has_value(); }, 10000));
    }

    // The user's status as the service keeps it.
    QString serviceStatus(const QString& userId)
    {
        const QJsonObject state = m_service.control("GET", "/control/state").json.toObject();
        return state.value("users").toObject().value(userId).toObject().value("status").toString();
    }

    LocalServiceProcess m_service;
    std::unique_ptr<host::HostApp> m_host;
};

TEST_F(ClientContextTest, ANotificationWhileHiddenIsShownOnceAndItsClickOpensTheTarget)
{
    signInAndLoad();
    auto& servers = app()->state().servers;
    const QString serverId = *servers.activeServerId();
    const QString shownChannel = *servers.activeChannelId();
    QString target;
    for (const service::Channel& channel : servers.channels(serverId)) {
        if (channel.type != "voice" && channel.id != shownChannel)
            target = channel.id;
    }
    ASSERT_FALSE(target.isEmpty());
    m_host->window()->hide();

    const QJsonObject record{{"id", "n-context"},
                             {"type", "user_tagged"},
                             {"serverId", serverId},
                             {"serverName", "Parlino Lounge"},
                             {"channelId", target},
                             {"channelName", "elsewhere"},
                             {"actor", QJsonObject{{"userId", "someone"}, {"displayName", "Ada"}}},
                             {"body", "ping"},
                             {"isRead", false},
                             {"createdAt", "2024-06-01T12:00:00.000Z"},
                             {"readAt", QJsonValue::Null}};
    const auto pushed = m_service.control("POST", "/control/hub/events",
                                          QJsonObject{{"event", "NotificationCreated"},
                                                      {"arguments", QJsonArray{record}},
                                                      {"userId", app()->state().auth.user()->id}});
    ASSERT_EQ(pushed.status / 100, 2);
    ASSERT_TRUE(waitUntil([&] { return notifier().shown().size() == 1; }, 10000));
    // Nothing else arrives for the same event.
    QCoreApplication::processEvents();
    EXPECT_EQ(notifier().shown().size(), 1);

    notifier().perform(QStringLiteral("open-notification"), notifier().shown().at(0).extra);
    EXPECT_TRUE(m_host->window()->isVisible());
    EXPECT_TRUE(waitUntil([&] { return servers.activeChannelId() == target; }, 10000));
    EXPECT_TRUE(
        waitUntil([&] { return app()->state().notifications.notification("n-context")->isRead; }));
}

TEST_F(ClientContextTest, SignOutForgetsThePresenceChoiceAndTheVoiceResume)
{
    signInAndLoad();
    ASSERT_TRUE(state::PresenceStore::shared().setPreference(QStringLiteral("dnd")));
    state::SessionStorage::shared().setItem(state::storage_keys::kVoiceResume,
                                            QStringLiteral("{\"channelId\":\"c1\"}"));
    ASSERT_TRUE(state::LocalStorage::shared().getItem(state::storage_keys::kPresencePreference));

    QCoro::waitFor(app()->state().auth.logout());

    EXPECT_FALSE(app()->authenticated());
    EXPECT_FALSE(state::LocalStorage::shared().getItem(state::storage_keys::kPresencePreference));
    EXPECT_EQ(state::PresenceStore::shared().preference(), QStringLiteral("online"));
    EXPECT_FALSE(state::SessionStorage::shared().getItem(state::storage_keys::kVoiceResume));
}

TEST_F(ClientContextTest, ASecondLaunchShowsTheSignedInWindowAgain)
{
    signInAndLoad();
    m_host->window()->close(); // the close button hides the window; the client keeps running
    ASSERT_FALSE(m_host->window()->isVisible());

    QTemporaryDir dir;
    host::SingleInstance running(dir.filePath("instance"));
    ASSERT_TRUE(running.claim({"parlino"}));
    m_host->acceptHandovers(running);

    host::SingleInstance second(dir.filePath("instance"));
    EXPECT_FALSE(second.claim({"parlino"}));
    EXPECT_TRUE(waitUntil([&] { return m_host->window()->isVisible(); }));
    // The same interface, still signed in and connected.
    EXPECT_TRUE(app()->authenticated());
    EXPECT_EQ(app()->state().realtime.status(), QStringLiteral("connected"));
}

TEST_F(ClientContextTest, PushToTalkIsRegisteredExactlyWhileSignedIn)
{
    auto& settings = state::SettingsStore::shared();
    settings.setVoiceActivationMode(QStringLiteral("push-to-talk"));
    settings.setPushToTalkShortcut(QStringLiteral("Alt+Shift+V"));
    EXPECT_TRUE(shortcuts().registered().isEmpty()) << "nothing before sign-in";

    signInAndLoad();
    ASSERT_TRUE(waitUntil([&] { return settings.pushToTalkRegistrationStatus() == "registered"; }));
    EXPECT_EQ(shortcuts().registered(), QStringList{"Alt+Shift+V"});
    QSignalSpy input(&app()->actions().pushToTalk(), &actions::PushToTalk::pushToTalkInputChanged);
    ASSERT_TRUE(shortcuts().press("Alt+Shift+V"));
    ASSERT_EQ(input.count(), 1);
    EXPECT_TRUE(input.at(0).at(0).toBool());

    // A rebuilt interface gives the shortcut back and registers it again for itself.
    QPointer<context::AppContext> before = app();
    m_host->requestRestart();
    ASSERT_TRUE(waitUntil([&] { return !before && app() && app()->authenticated(); }, 10000));
    ASSERT_TRUE(waitUntil([&] { return settings.pushToTalkRegistrationStatus() == "registered"; }));
    EXPECT_EQ(shortcuts().registered(), QStringList{"Alt+Shift+V"});
    EXPECT_EQ(shortcuts().calls().mid(1),
              (QStringList{"unregister Alt+Shift+V", "register Alt+Shift+V"}));

    QSignalSpy released(&app()->actions().pushToTalk(),
                        &actions::PushToTalk::pushToTalkInputChanged);
    QCoro::waitFor(app()->state().auth.logout());
    ASSERT_TRUE(waitUntil([&] { return settings.pushToTalkRegistrationStatus() == "idle"; }));
    EXPECT_TRUE(shortcuts().registered().isEmpty());
    ASSERT_FALSE(released.isEmpty());
    EXPECT_FALSE(released.constLast().at(0).toBool());
    settings.setVoiceActivationMode(QStringLiteral("open-mic"));
}

} // namespace

namespace {

// The presence items of the tray that carry the check mark.
QStringList markedPresence(const host::FakeTrayIcon& tray)
{
    QStringList out;
    for (const char* id :
         {"presence_online", "presence_idle", "presence_dnd", "presence_offline"}) {
        if (tray.entry(QString::fromLatin1(id))->checked)
            out << QString::fromLatin1(id);
    }
    return out;
}

} // namespace

TEST_F(ClientContextTest, TheTrayFollowsTheSessionSetsThePresenceAndSignsOut)
{
    auto& tray = static_cast<host::FakeTrayIcon&>(*m_host->platform().tray);
    EXPECT_FALSE(tray.entry("status")->enabled);
    EXPECT_FALSE(tray.canChoose("logout"));

    signInAndLoad();
    EXPECT_TRUE(tray.canChoose("presence_dnd"));
    EXPECT_TRUE(tray.canChoose("logout"));
    EXPECT_EQ(markedPresence(tray), QStringList{"presence_online"});

    // "Meşgul" from the tray: the interface keeps the choice and the service publishes it.
    ASSERT_TRUE(tray.choose("presence_dnd"));
    EXPECT_EQ(markedPresence(tray), QStringList{"presence_dnd"});
    EXPECT_EQ(state::PresenceStore::shared().preference(), QStringLiteral("dnd"));
    EXPECT_EQ(app()->state().auth.user()->status, QStringLiteral("dnd"));
    const QString userId = app()->state().auth.user()->id;
    const QString serverId = *app()->state().servers.activeServerId();
    const auto members = app()->state().servers.members(serverId);
    const auto self = std::find_if(members.begin(), members.end(),
                                   [&](const service::Member& m) { return m.userId == userId; });
    ASSERT_NE(self, members.end());
    EXPECT_EQ(self->status, QStringLiteral("dnd"));
    EXPECT_TRUE(waitUntil([&] { return serviceStatus(userId) == QStringLiteral("dnd"); }, 10000));

    // Sign-out from the tray: the session ends and the menu falls back with it.
    ASSERT_TRUE(tray.choose("logout"));
    ASSERT_TRUE(waitUntil([&] { return !app()->authenticated(); }, 10000));
    EXPECT_FALSE(tray.entry("status")->enabled);
    EXPECT_FALSE(tray.canChoose("presence_idle"));
    EXPECT_FALSE(tray.canChoose("logout"));
    EXPECT_TRUE(tray.canChoose("show"));
    EXPECT_TRUE(tray.canChoose("quit"));
    // The next user starts online.
    EXPECT_EQ(markedPresence(tray), QStringList{"presence_online"});
}

TEST_F(ClientContextTest, TrayPresenceWhileTheLiveConnectionIsDownPublishesOffline)
{
    signInAndLoad();
    auto& tray = static_cast<host::FakeTrayIcon&>(*m_host->platform().tray);
    QCoro::waitFor(app()->hub().stopSignalR());
    ASSERT_EQ(app()->state().realtime.status(), QStringLiteral("disconnected"));

    ASSERT_TRUE(tray.choose("presence_idle"));
    // The choice is kept for the next connection; what is shown and published is offline.
    EXPECT_EQ(state::PresenceStore::shared().preference(), QStringLiteral("idle"));
    EXPECT_EQ(markedPresence(tray), QStringList{"presence_idle"});
    EXPECT_EQ(app()->state().auth.user()->status, QStringLiteral("offline"));
    const QString userId = app()->state().auth.user()->id;
    EXPECT_TRUE(
        waitUntil([&] { return serviceStatus(userId) == QStringLiteral("offline"); }, 10000));
    state::PresenceStore::shared().reset();
}

TEST_F(ClientContextTest, ATrayPresenceTheServiceRefusesKeepsTheChoiceAndSaysSo)
{
    signInAndLoad();
    auto& tray = static_cast<host::FakeTrayIcon&>(*m_host->platform().tray);
    ASSERT_LT(
        m_service
            .control("POST", "/control/inject",
                     QJsonObject{{"path", "/api/users/me"}, {"method", "PATCH"}, {"status", 500}})
            .status,
        300);
    const QString userId = app()->state().auth.user()->id;

    ASSERT_TRUE(tray.choose("presence_idle"));
    const auto& toasts = app()->state().toasts.toasts();
    ASSERT_TRUE(waitUntil([&] { return !toasts.isEmpty(); }, 10000));
    EXPECT_EQ(toasts.last().type, state::ToastKind::Error);
    EXPECT_EQ(toasts.last().message, i18n::translate("presence.error.updateFailed"));
    EXPECT_NE(toasts.last().message, QStringLiteral("presence.error.updateFailed"));
    // What the user chose stays on this device; the service was not changed.
    EXPECT_EQ(state::PresenceStore::shared().preference(), QStringLiteral("idle"));
    EXPECT_EQ(app()->state().auth.user()->status, QStringLiteral("idle"));
    EXPECT_EQ(markedPresence(tray), QStringList{"presence_idle"});
    EXPECT_NE(serviceStatus(userId), QStringLiteral("idle"));
}
