// The root view against the real local service: a new account through the sign-in view, signing
// out and in again, and the connection banner over a lost and recovered hub connection.

#include "LocalServiceProcess.h"
#include "QuickTestUtil.h"
#include "TestUtil.h"
#include "context/AppContext.h"
#include "host/ContentPolicy.h"
#include "host/HostApp.h"
#include "host/IconImageProvider.h"
#include "host/MainWindow.h"
#include "host/PolicyNetwork.h"
#include "i18n/Language.h"
#include "service/Endpoints.h"
#include "service/SecretStore.h"
#include "service/rest/AuthApi.h"
#include "state/ToastStore.h"
#include "state/settings/SettingsStore.h"
#include "views/auth/SignInViewModel.h"
#include "views/shell/ConnectionBannerModel.h"

#include <QImage>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickStyle>
#include <gtest/gtest.h>
#include <memory>

using namespace parlino;
using parlino::test::findItem;
using parlino::test::LocalServiceProcess;
using parlino::test::shown;
using parlino::test::waitUntil;
using parlino::views::ConnectionBannerModel;
using parlino::views::SignInViewModel;

namespace {

// What the banner said, one entry per change.
struct BannerState
{
    bool shown = false;
    QString note;
    QString title;
    QString button;
    bool enabled = false;
};

class ShellFlowTest : public testing::Test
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
        m_window = std::make_unique<host::MainWindow>();
        ASSERT_TRUE(m_window->loadRoot(*m_engine));
        m_window->resize(1280, 800);
        m_window->show();
        ASSERT_TRUE(waitUntil([&] { return m_window->isExposed(); }));
    }

    void TearDown() override
    {
        m_window->clearRoot();
        m_window.reset();
        m_engine.reset();
        m_app.reset();
        m_service.reset();
        i18n::setSystemLanguageSource({});
        QStringList qmlWarnings = m_warnings.warnings();
        // The diagnostic lines of failures a test causes on purpose (a failing request, a
        // dropped hub connection) are expected.
        qmlWarnings.removeIf([](const QString& line) {
            return line.startsWith("[app] ") || line.startsWith("[realtime] ");
        });
        EXPECT_TRUE(qmlWarnings.isEmpty()) << qmlWarnings.join('\n').toStdString();
    }

    QQuickItem* item(const QString& name) { return findItem(m_window->contentItem(), name); }

    SignInViewModel* signInModel()
    {
        return m_window->rootObject()->findChild<SignInViewModel*>("signInViewModel");
    }

    ConnectionBannerModel* bannerModel()
    {
        return m_window->rootObject()->findChild<ConnectionBannerModel*>("connectionBannerModel");
    }

    void clickItem(const QString& name)
    {
        QQuickItem* target = item(name);
        ASSERT_TRUE(target) << name.toStdString();
        clickAt(target->mapToScene(QPointF(target->width() / 2, target->height() / 2)));
    }

    void clickAt(const QPointF& at)
    {
        const QPointF global = m_window->mapToGlobal(at);
        QMouseEvent down(QEvent::MouseButtonPress, at, at, global, Qt::LeftButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(m_window.get(), &down);
        QMouseEvent up(QEvent::MouseButtonRelease, at, at, global, Qt::LeftButton, Qt::NoButton,
                       Qt::NoModifier);
        QCoreApplication::sendEvent(m_window.get(), &up);
        QCoreApplication::processEvents();
    }

    bool workspaceLoaded()
    {
        QQuickItem* page = item("workspacePage");
        QQuickItem* loading = findItem(page, "loadingCard");
        return page && loading && !loading->isVisible();
    }

    void signInAsDemo()
    {
        std::optional<service::Result<service::SessionResponse>> answer;
        QCoro::waitFor(
            [](service::ApiClient& api, QString name, QString password,
               std::optional<service::Result<service::SessionResponse>>& out) -> QCoro::Task<> {
                out = co_await service::authApi::login(api, name, password);
            }(m_app->api(), "demo", m_service->demoPassword(), answer));
        ASSERT_TRUE(answer && answer->ok());
        m_app->state().auth.setAuth(answer->value().user, answer->value().accessToken,
                                    answer->value().refreshToken);
        ASSERT_TRUE(waitUntil([&] { return workspaceLoaded(); }, 15000));
    }

    // Records every state the banner takes from now on.
    void watchBanner()
    {
        ConnectionBannerModel* model = bannerModel();
        ASSERT_TRUE(model);
        QObject::connect(model, &ConnectionBannerModel::changed, model, [this, model] {
            m_seen.push_back({model->shown(), model->note(), model->title(), model->buttonText(),
                              model->buttonEnabled()});
        });
    }

    bool sawTitle(const QString& title) const
    {
        return std::any_of(m_seen.begin(), m_seen.end(),
                           [&](const BannerState& s) { return s.shown && s.title == title; });
    }

    test::WarningCollector m_warnings;
    service::MemorySecretStore m_secrets;
    std::unique_ptr<LocalServiceProcess> m_service;
    std::unique_ptr<context::AppContext> m_app;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<host::MainWindow> m_window;
    std::vector<BannerState> m_seen;
};

TEST_F(ShellFlowTest, ANewAccountSignsOutAndSignsBackInThroughTheViews)
{
    SignInViewModel* form = signInModel();
    ASSERT_TRUE(form);
    EXPECT_FALSE(item("connectionBanner")) << "the banner belongs to the signed-in root";
    form->switchMode();
    ASSERT_TRUE(waitUntil([&] { return !form->documentsLoading(); }, 15000));
    ASSERT_FALSE(form->documents().isEmpty());
    form->setUsername("harbour.pilot");
    form->setDisplayName("Harbour Pilot");
    form->setEmail("pilot@example.com");
    form->setPassword("tide-table-42");

    // Without the documents accepted the service is never asked.
    ASSERT_TRUE(QMetaObject::invokeMethod(item("submitButton"), "clicked"));
    EXPECT_FALSE(m_app->authenticated());
    EXPECT_FALSE(form->error().isEmpty());

    for (const QVariant& document : form->documents()) {
        const QString slug = document.toMap().value("slug").toString();
        ASSERT_TRUE(waitUntil([&] { return shown(item("agreementCheck_" + slug)); }))
            << slug.toStdString();
        // The checkbox as a click leaves it: checked, then toggled.
        QQuickItem* box = item("agreementCheck_" + slug);
        box->setProperty("checked", true);
        QMetaObject::invokeMethod(box, "toggled");
    }
    EXPECT_EQ(form->acceptances().size(), form->documents().size());
    ASSERT_TRUE(QMetaObject::invokeMethod(item("submitButton"), "clicked"));
    ASSERT_TRUE(waitUntil([&] { return workspaceLoaded(); }, 15000));
    ASSERT_TRUE(m_app->state().auth.user());
    EXPECT_EQ(m_app->state().auth.user()->username, "harbour.pilot");
    // A brand-new account has no servers: the empty workspace, with the hub up and no banner.
    EXPECT_TRUE(shown(item("emptyWorkspace")));
    EXPECT_TRUE(waitUntil([&] { return m_app->state().realtime.status() == "connected"; }));
    EXPECT_FALSE(shown(item("connectionBanner")));

    QCoro::waitFor(m_app->state().auth.logout());
    ASSERT_TRUE(waitUntil([&] { return item("signInView") != nullptr; }));
    EXPECT_EQ(m_app->state().realtime.status(), "disconnected");
    EXPECT_FALSE(item("connectionBanner"));

    form = signInModel();
    ASSERT_TRUE(form);
    EXPECT_FALSE(form->registering());
    form->setIdentifier("harbour.pilot");
    form->setPassword("tide-table-42");
    ASSERT_TRUE(QMetaObject::invokeMethod(item("submitButton"), "clicked"));
    ASSERT_TRUE(waitUntil([&] { return workspaceLoaded(); }, 15000));
    EXPECT_EQ(m_app->state().auth.user()->username, "harbour.pilot");
}

TEST_F(ShellFlowTest, AHubDropShowsTheBannerUntilTheConnectionIsBack)
{
    signInAsDemo();
    ASSERT_TRUE(waitUntil([&] { return m_app->state().realtime.status() == "connected"; }));
    EXPECT_FALSE(shown(item("connectionBanner")));
    watchBanner();

    ASSERT_LT(m_service->control("POST", "/control/hub/drop").status, 300);
    ASSERT_TRUE(waitUntil([&] { return sawTitle("Reconnecting"); }, 15000));
    const auto reconnecting =
        std::find_if(m_seen.begin(), m_seen.end(), [](const BannerState& s) { return s.shown; });
    EXPECT_EQ(reconnecting->note, "sync");
    EXPECT_EQ(reconnecting->button, "Connecting...");
    EXPECT_FALSE(reconnecting->enabled);

    // Automatic reconnection brings it back and the banner goes.
    ASSERT_TRUE(waitUntil([&] { return m_app->state().realtime.status() == "connected"; }, 15000));
    EXPECT_FALSE(m_seen.back().shown);
    EXPECT_FALSE(shown(item("connectionBanner")));
}

TEST_F(ShellFlowTest, WithoutAHubTheBannerOffersAReconnectThatRecovers)
{
    // A failed server list opens the workspace without starting the hub.
    const auto injected =
        m_service->control("POST", "/control/inject",
                           QJsonObject{{"path", "/api/servers"},
                                       {"method", "GET"},
                                       {"status", 500},
                                       {"body", QJsonObject{{"code", "server.unavailable"}}}});
    ASSERT_LT(injected.status, 300);
    signInAsDemo();
    ASSERT_TRUE(waitUntil([&] { return shown(item("connectionBanner")); }));
    EXPECT_EQ(item("connectionTitle")->property("text").toString(), "Connection lost");
    EXPECT_EQ(item("connectionBody")->property("text").toString(),
              "Messages and realtime presence are paused. Automatic retries are still running, "
              "or you can reconnect now.");
    EXPECT_EQ(bannerModel()->note(), "offline");
    QQuickItem* button = item("connectionReconnect");
    EXPECT_EQ(button->property("text").toString(), "Reconnect");
    ASSERT_TRUE(button->isEnabled());

    watchBanner();
    clickItem("connectionReconnect");
    ASSERT_TRUE(waitUntil([&] { return m_app->state().realtime.status() == "connected"; }, 15000));
    EXPECT_TRUE(waitUntil([&] { return !shown(item("connectionBanner")); }));
    EXPECT_FALSE(bannerModel()->manualAttempt());
    // While the attempt ran, the button could not start another.
    ASSERT_FALSE(m_seen.empty());
    EXPECT_EQ(m_seen.front().button, "Connecting...");
    EXPECT_FALSE(m_seen.front().enabled);
}

TEST_F(ShellFlowTest, ToastsStayAboveAnOpenDialogAndTakeOnlyTheirOwnClicks)
{
    auto& toasts = m_app->state().toasts;
    // They stay until clicked.
    toasts.setScheduler([](int, QObject*, std::function<void()>) {});
    const QString saved = toasts.success("Saved");
    const QString failed = toasts.error("The document could not be saved.");

    // A dialog opened after the toasts, so that its scrim would cover them if they were below.
    SignInViewModel* form = signInModel();
    ASSERT_TRUE(form);
    form->switchMode();
    ASSERT_TRUE(waitUntil([&] { return !form->documentsLoading(); }, 15000));
    form->showDocument("terms-of-service");
    QObject* dialog = m_window->rootObject()->findChild<QObject*>("legalDocumentDialog");
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(waitUntil([&] { return dialog->property("opened").toBool(); }));

    QQuickItem* shortCard = item("toast_" + saved);
    QQuickItem* longCard = item("toast_" + failed);
    ASSERT_TRUE(shortCard && longCard);
    // The cards fade in; wait until they are opaque, then read the frame.
    const auto opaque = [](QQuickItem* entry) {
        return !entry->childItems().isEmpty() && entry->childItems().first()->opacity() == 1.0;
    };
    ASSERT_TRUE(waitUntil([&] {
        m_window->grabWindow();
        return opaque(shortCard) && opaque(longCard);
    }));
    const QImage frame = m_window->grabWindow();
    // Inside the card, right of its text: the card's own fill, not darkened by the scrim.
    const QPoint inside =
        shortCard->mapToScene(QPointF(shortCard->width() - 6, shortCard->height() / 2)).toPoint();
    const QColor seen = frame.pixelColor(inside);
    const QColor card("#1c2430");
    EXPECT_LE(std::abs(seen.red() - card.red()) + std::abs(seen.green() - card.green()) +
                  std::abs(seen.blue() - card.blue()),
              6)
        << seen.name().toStdString();

    // A click on a card removes it and leaves the dialog open.
    clickAt(longCard->mapToScene(QPointF(longCard->width() / 2, longCard->height() / 2)));
    ASSERT_TRUE(waitUntil([&] { return toasts.rowCount() == 1; }));
    EXPECT_EQ(toasts.toasts().first().id, saved);
    EXPECT_TRUE(dialog->property("opened").toBool());

    // Beside the short card, inside the toast layer but outside any card and the dialog, a press
    // reaches the scrim below, which closes the dialog.
    const QPointF beside = shortCard->mapToScene(QPointF(-20, shortCard->height() / 2));
    const qreal dialogRight = dialog->property("x").toReal() + dialog->property("width").toReal();
    ASSERT_GT(beside.x(), dialogRight);
    ASSERT_TRUE(item("toastStack")->contains(item("toastStack")->mapFromScene(beside)));
    clickAt(beside);
    EXPECT_TRUE(waitUntil([&] { return form->openDocumentSlug().isEmpty(); }));
    EXPECT_EQ(toasts.rowCount(), 1);
}

TEST_F(ShellFlowTest, SigningOutKeepsTheToastsOnScreen)
{
    signInAsDemo();
    auto& toasts = m_app->state().toasts;
    toasts.info("Status could not be updated.");
    QCoro::waitFor(m_app->state().auth.logout());
    ASSERT_TRUE(waitUntil([&] { return item("signInView") != nullptr; }));
    // Toasts are not part of the signed-in state: they leave on their own timer.
    ASSERT_EQ(toasts.toasts().size(), 1);
    EXPECT_TRUE(shown(item("toastStack")));
}

} // namespace
