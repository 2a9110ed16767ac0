// The launcher and the center panel as the user meets them: opening and closing by mouse and
// keyboard, the empty state, and opening an entry from the list.

#include "LocalServiceProcess.h"
#include "QuickTestUtil.h"
#include "TestUtil.h"
#include "context/AppContext.h"
#include "host/ContentPolicy.h"
#include "host/HostApp.h"
#include "host/IconImageProvider.h"
#include "host/PolicyNetwork.h"
#include "i18n/Language.h"
#include "service/Endpoints.h"
#include "service/SecretStore.h"
#include "service/rest/AuthApi.h"
#include "service/rest/NotificationApi.h"
#include "state/settings/SettingsStore.h"

#include <QJsonObject>
#include <QLibraryInfo>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace parlino;
using parlino::test::findItem;
using parlino::test::LocalServiceProcess;
using parlino::test::shown;
using parlino::test::waitUntil;

namespace {

// Walks the item tree depth-first from root, root included, and returns every item whose
// objectName matches, in tree order; a null root gives an empty list. The tests need all matches
// here because each listed row carries its own unread dot.
QList<QQuickItem*> findAll(QQuickItem* root, const QString& objectName)
{
    QList<QQuickItem*> found;
    if (!root)
        return found;
    if (root->objectName() == objectName)
        found << root;
    for (QQuickItem* child : root->childItems())
        found << findAll(child, objectName);
    return found;
}

constexpr char kFrame[] = R"(
import QtQuick
import Parlino

Rectangle {
    color: Theme.background
    NotificationLauncher { x: 16; y: 700 }
}
)";

class NotificationCenterViewTest : public testing::Test
{
protected:
    // Order matters: the language is pinned before anything is built, so the English strings the
    // tests compare come out the same on any machine. The local service has to be running before
    // its origin is installed. The app context is attached to the engine before signIn uses its
    // API client and auth state. A failed ASSERT here ends the test before its body runs.
    void SetUp() override
    {
        i18n::setSystemLanguageSource([] { return std::optional<QString>("en-US"); });
        state::SettingsStore::shared().setLocalePreference(QStringLiteral("en"));
        m_service = std::make_unique<LocalServiceProcess>();
        ASSERT_TRUE(m_service->isRunning()) << m_service->startupLog().toStdString();
        // Both origins point at the local process, so the requests made by the app context during
        // the test go to it.
        service::Endpoints::overrideOrigins(m_service->origin(), m_service->origin());
        m_app = std::make_unique<context::AppContext>(m_secrets);
        m_engine = host::createEngine();
        m_app->attach(*m_engine);
        signIn();
    }

    // Objects are reset in the reverse of their creation: the window before the engine that
    // created its items, and the app context before the service it talks to. Warnings are checked
    // only after all of this, so anything logged while tearing down also fails the test.
    void TearDown() override
    {
        m_window.reset();
        m_engine.reset();
        m_app.reset();
        m_service.reset();
        i18n::setSystemLanguageSource({});
        EXPECT_TRUE(m_warnings.warnings().isEmpty())
            << m_warnings.warnings().join('\n').toStdString();
    }

    void signIn()
    {
        std::optional<service::Result<service::SessionResponse>> answer;
        // QCoro::waitFor runs the login coroutine to completion before returning. The inputs go in
        // as parameters, which a coroutine copies into its own frame, rather than as captures. The
        // result comes back through the optional out parameter, so an empty optional means the
        // coroutine never assigned it.
        QCoro::waitFor(
            [](service::ApiClient& api, QString name, QString password,
               std::optional<service::Result<service::SessionResponse>>& out) -> QCoro::Task<> {
                out = co_await service::authApi::login(api, name, password);
            }(m_app->api(), m_service->demoIdentifier(), m_service->demoPassword(), answer));
        // The sign-in has to both answer and succeed; its user and tokens are then put into auth
        // state.
        ASSERT_TRUE(answer && answer->ok());
        m_app->state().auth.setAuth(answer->value().user, answer->value().accessToken,
                                    answer->value().refreshToken);
    }

    // What the workspace's start-up load puts into the store.
    void loadCenter()
    {
        // Only tests that need entries call loadCenter; the empty-state test skips it, so its
        // store stays empty.
        std::optional<service::Result<service::notificationApi::CenterAnswers>> center;
        QCoro::waitFor(
            [](service::ApiClient& api,
               std::optional<service::Result<service::notificationApi::CenterAnswers>>& out)
                -> QCoro::Task<> {
                out = co_await service::notificationApi::getCenter(api);
            }(m_app->api(), center));
        ASSERT_TRUE(center && center->ok());
        m_app->state().notifications.applyCenterAnswers(center->value());
    }

    void show()
    {
        m_window = std::make_unique<QQuickWindow>();
        m_window->resize(1280, 800);
        // The creation is split into beginCreate and completeCreate so that the frame is parented
        // into the window and given its 1280x800 size before QML completion handlers run. The qrc
        // URL gives the inline source a base URL for resolving and error messages.
        QQmlComponent component(m_engine.get());
        component.setData(kFrame, QUrl(QStringLiteral("qrc:/test/LauncherFrame.qml")));
        QObject* created = component.beginCreate(m_engine->rootContext());
        ASSERT_TRUE(created) << component.errorString().toStdString();
        auto* frame = qobject_cast<QQuickItem*>(created);
        frame->setParent(m_window.get());
        frame->setParentItem(m_window->contentItem());
        frame->setSize(QSizeF(1280, 800));
        component.completeCreate();
        m_window->show();
        // Every test reads panelOpen through this item, so a missing launcher stops the test here.
        m_launcher = item("notificationLauncher");
        ASSERT_TRUE(m_launcher);
    }

    QQuickItem* item(const QString& name) { return findItem(m_window->contentItem(), name); }
    bool panelOpen() { return m_launcher->property("panelOpen").toBool(); }
    // Emits the item's clicked signal through the meta-object instead of sending mouse events, so
    // it does not depend on the item's position or on hit-testing. A missing item fails the test
    // with its name.
    void click(const QString& name)
    {
        QQuickItem* target = item(name);
        ASSERT_TRUE(target) << name.toStdString();
        QMetaObject::invokeMethod(target, "clicked");
    }

    // Declared first, so it is built before everything else and destroyed last, and it covers the
    // whole test.
    test::WarningCollector m_warnings;
    // Declared before m_app, so it exists before the context that is given it and is destroyed
    // after it.
    service::MemorySecretStore m_secrets;
    std::unique_ptr<LocalServiceProcess> m_service;
    std::unique_ptr<context::AppContext> m_app;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    // Non-owning pointer into the window's item tree; it is valid only between show() and
    // m_window.reset().
    QQuickItem* m_launcher = nullptr;
};

TEST_F(NotificationCenterViewTest, TheBellOpensThePanelAndEscapeClosesIt)
{
    loadCenter();
    show();
    ASSERT_FALSE(panelOpen());
    EXPECT_TRUE(shown(item("notificationCount")));
    EXPECT_TRUE(shown(item("notificationBellDot")));

    click("notificationToggle");
    ASSERT_TRUE(waitUntil([&] { return panelOpen(); }));
    QQuickItem* list = item("notificationList");
    ASSERT_TRUE(list);
    EXPECT_TRUE(shown(list));
    // The list shows one row per notification in the store.
    EXPECT_EQ(list->property("count").toInt(), m_app->state().notifications.notifications().size());
    EXPECT_FALSE(shown(item("notificationEmpty")));
    EXPECT_TRUE(shown(item("notificationUnreadChip")));
    EXPECT_TRUE(item("notificationMarkAllRead")->isEnabled());

    // The key goes to the window, so the panel closes from whichever item has focus.
    QTest::keyClick(m_window.get(), Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !panelOpen(); }));
}

TEST_F(NotificationCenterViewTest, AnEmptyCenterShowsTheEmptyStateWithNothingToMark)
{
    // Without loadCenter the store is empty: no badge, no bell dot, the empty state in place of
    // the list, and nothing to mark as read.
    show();
    EXPECT_FALSE(shown(item("notificationCount")));
    EXPECT_FALSE(shown(item("notificationBellDot")));
    click("notificationToggle");
    ASSERT_TRUE(waitUntil([&] { return panelOpen(); }));
    EXPECT_TRUE(shown(item("notificationEmpty")));
    EXPECT_FALSE(shown(item("notificationList")));
    EXPECT_FALSE(shown(item("notificationUnreadChip")));
    EXPECT_FALSE(item("notificationMarkAllRead")->isEnabled());
    EXPECT_EQ(item("notificationSubtitle")->property("text").toString(),
              "There are no new notifications right now.");

    click("notificationClose");
    EXPECT_TRUE(waitUntil([&] { return !panelOpen(); }));
}

TEST_F(NotificationCenterViewTest, EnterOpensTheCurrentEntryClosingThePanel)
{
    loadCenter();
    const auto& listed = m_app->state().notifications.notifications();
    // These are preconditions taken from the demo data: the first entry is the newest and starts
    // unread. The unread count is read before the panel opens, so the test can check that it drops
    // by exactly one.
    ASSERT_FALSE(listed.isEmpty());
    ASSERT_FALSE(listed.first().isRead) << "the newest demo notification is unread";
    const QString newest = listed.first().id;
    const int unread = m_app->state().notifications.unreadCount();
    show();
    click("notificationToggle");
    ASSERT_TRUE(waitUntil([&] { return panelOpen(); }));
    // The list takes the keyboard when the panel opens, on the newest entry.
    ASSERT_TRUE(waitUntil([&] { return item("notificationList")->hasActiveFocus(); }));

    // With focus on the first row, Return opens that entry. This both closes the panel and marks
    // only that entry as read.
    QTest::keyClick(m_window.get(), Qt::Key_Return);

    EXPECT_TRUE(waitUntil([&] { return !panelOpen(); }));
    EXPECT_TRUE(m_app->state().notifications.notification(newest)->isRead);
    EXPECT_EQ(m_app->state().notifications.unreadCount(), unread - 1);
}

TEST_F(NotificationCenterViewTest, MarkAllReadClearsTheBadgeAndTheUnreadDots)
{
    loadCenter();
    show();
    click("notificationToggle");
    ASSERT_TRUE(waitUntil([&] { return panelOpen(); }));
    // At least one unread dot has to exist; otherwise the loop over the dots below would pass
    // without checking anything.
    ASSERT_FALSE(findAll(m_window->contentItem(), "notificationUnreadDot").isEmpty());

    click("notificationMarkAllRead");

    // These checks run right after the click with no wait, so the store update and the bound views
    // must follow it at once.
    EXPECT_EQ(m_app->state().notifications.unreadCount(), 0);
    EXPECT_FALSE(shown(item("notificationCount")));
    EXPECT_FALSE(item("notificationMarkAllRead")->isEnabled());
    for (QQuickItem* dot : findAll(m_window->contentItem(), "notificationUnreadDot"))
        EXPECT_FALSE(shown(dot));
    // Unlike opening an entry, marking everything as read leaves the panel open.
    EXPECT_TRUE(panelOpen());
}

} // namespace
