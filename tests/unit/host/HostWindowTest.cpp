#include "TestUtil.h"
#include "context/AppContext.h"
#include "context/Client.h"
#include "host/HostApp.h"
#include "host/LaunchArguments.h"
#include "host/MainWindow.h"
#include "host/platform/fake/FakeTrayIcon.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickStyle>
#include <gtest/gtest.h>

using namespace parlino::host;
using parlino::test::waitUntil;

TEST(LaunchArguments, HidesOnlyOnAnExactHiddenArgument)
{
    const struct
    {
        QStringList arguments;
        bool hidden;
    } cases[] = {
        {{"/usr/bin/parlino"}, false},
        {{"/usr/bin/parlino", "--hidden"}, true},
        {{"/usr/bin/parlino", "--other", "--hidden"}, true},
        {{"/usr/bin/parlino", "--hidden=1"}, false},
        {{"/usr/bin/parlino", "--hiddenx"}, false},
        {{"/usr/bin/parlino", "--HIDDEN"}, false},
        {{"/usr/bin/parlino", " --hidden"}, false},
        {{"/usr/bin/parlino", "-hidden"}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hasHiddenArgument(c.arguments), c.hidden) << c.arguments.join(' ').toStdString();
}

TEST(HostEngine, LaterEnginesKeepTheStyleWithoutWarnings)
{
    // An interface restart builds a new engine after controls were loaded by the previous one.
    auto first = createEngine();
    QQmlComponent component(first.get());
    component.setData("import QtQuick.Controls\nButton {}\n", QUrl());
    std::unique_ptr<QObject> button(component.create());
    ASSERT_TRUE(button) << component.errorString().toStdString();

    parlino::test::WarningCollector collector;
    auto second = createEngine();
    EXPECT_TRUE(collector.warnings().isEmpty()) << collector.warnings().join('\n').toStdString();
    EXPECT_EQ(QQuickStyle::name(), QStringLiteral("Basic"));
}

class HostWindowTest : public ::testing::Test
{
protected:
    void start(const QStringList& arguments)
    {
        host = std::make_unique<HostApp>(Platform::fake(), parlino::context::interfaceFactory());
        auto error = host->start(arguments);
        ASSERT_FALSE(error) << error->toStdString();
    }
    FakeTrayIcon& tray() { return static_cast<FakeTrayIcon&>(*host->platform().tray); }

    std::unique_ptr<HostApp> host;
};

TEST_F(HostWindowTest, CreatesTheMainWindowFromItsConfiguration)
{
    parlino::test::WarningCollector collector;
    start({"parlino"});
    waitUntil([] { return false; }, 200); // let images and bindings settle
    EXPECT_TRUE(collector.warnings().isEmpty()) << collector.warnings().join('\n').toStdString();
    MainWindow* window = host->window();
    ASSERT_TRUE(window);
    EXPECT_EQ(findWindow("main"), window);
    EXPECT_EQ(window->title(), QStringLiteral("Parlino"));
    EXPECT_EQ(window->size(), QSize(1280, 800));
    EXPECT_EQ(window->minimumSize(), QSize(900, 600));
    EXPECT_TRUE(window->flags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(QGuiApplication::quitOnLastWindowClosed());
    ASSERT_TRUE(window->rootObject());
    EXPECT_EQ(window->rootObject()->objectName(), QStringLiteral("root"));
    EXPECT_TRUE(tray().isInstalled());
    EXPECT_EQ(tray().tooltip(), QStringLiteral("Parlino"));
}

TEST_F(HostWindowTest, HiddenArgumentHidesTheWindowAndTheTrayBringsItBack)
{
    start({"parlino", "--hidden"});
    EXPECT_FALSE(host->window()->isVisible());
    EXPECT_TRUE(tray().isInstalled());
    tray().click();
    EXPECT_TRUE(host->window()->isVisible());
    tray().click();
    EXPECT_FALSE(host->window()->isVisible());
}

TEST_F(HostWindowTest, LongerArgumentDoesNotHide)
{
    start({"parlino", "--hidden-please"});
    EXPECT_TRUE(host->window()->isVisible());
}

TEST_F(HostWindowTest, CloseHidesAndTheProcessKeepsRunning)
{
    start({"parlino"});
    QPointer<MainWindow> window = host->window();
    bool quitRequested = false;
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [&] { quitRequested = true; });

    window->close();
    QCoreApplication::processEvents();
    ASSERT_TRUE(window); // never destroyed
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(quitRequested);
    ASSERT_TRUE(window->rootObject()); // the interface keeps running

    window->setWindowStates(Qt::WindowMinimized);
    show_main_window();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->windowStates() & Qt::WindowMinimized);
}

TEST_F(HostWindowTest, FailingTrayEndsStartUp)
{
    auto platform = Platform::fake();
    static_cast<FakeTrayIcon&>(*platform->tray).failInstall = true;
    HostApp failing(std::move(platform), parlino::context::interfaceFactory());
    EXPECT_TRUE(failing.start({"parlino"}).has_value());
}

TEST(ShowMainWindow, DoesNothingWithoutAWindow)
{
    ASSERT_EQ(findWindow("main"), nullptr);
    show_main_window(); // must not crash
}

TEST_F(HostWindowTest, RestartingTheInterfaceDropsItsStateAndKeepsTheWindow)
{
    start({"parlino"});
    QPointer<MainWindow> window = host->window();
    QPointer<QQuickItem> oldRoot = window->rootObject();
    parlino::service::Server server;
    server.id = QStringLiteral("s1");
    parlino::context::currentContext(*host)->state().servers.setServers({server});

    // A forced sign-out asks for the restart; several at once restart once.
    parlino::context::currentContext(*host)->session().saveSession(
        {"access", "refresh", QJsonObject{{"id", "u1"}}});
    parlino::context::currentContext(*host)->session().forceSignOut();
    parlino::context::currentContext(*host)->session().forceSignOut();
    EXPECT_TRUE(waitUntil([&] { return oldRoot.isNull(); }));
    ASSERT_TRUE(window);
    EXPECT_EQ(window, host->window());
    ASSERT_TRUE(window->rootObject());
    EXPECT_TRUE(parlino::context::currentContext(*host)->state().servers.servers().empty());
    EXPECT_FALSE(parlino::context::currentContext(*host)->session().accessToken());
}
