#include "QuickTestUtil.h"
#include "TestUtil.h"
#include "context/AppContext.h"
#include "context/Client.h"
#include "host/HostApp.h"
#include "host/LaunchArguments.h"
#include "host/MainWindow.h"
#include "host/SingleInstance.h"
#include "host/platform/fake/FakeTrayIcon.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

using namespace parlino::host;
using parlino::test::findItem;
using parlino::test::waitUntil;

namespace {
constexpr int kStillRunning = 7;

// Runs the application's event loop, as the process does, with `action` as its first event.
// Answers the loop's exit code, or kStillRunning when nothing ended it by the time the events the
// action queued were handled.
int execAfter(const std::function<void()>& action)
{
    QObject scope;
    QTimer::singleShot(0, &scope, action);
    QTimer::singleShot(0, &scope, [&scope] {
        QTimer::singleShot(0, &scope, [] { QCoreApplication::exit(kStillRunning); });
    });
    return QCoreApplication::exec();
}
} // namespace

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
    void start(const QStringList& arguments,
               const std::function<void(FakeTrayIcon&)>& desktop = nullptr)
    {
        auto platform = Platform::fake();
        if (desktop)
            desktop(static_cast<FakeTrayIcon&>(*platform->tray));
        host = std::make_unique<HostApp>(std::move(platform), parlino::context::interfaceFactory());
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

    EXPECT_EQ(execAfter([&] { window->close(); }), kStillRunning);
    ASSERT_TRUE(window); // never destroyed
    EXPECT_FALSE(window->isVisible());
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

TEST_F(HostWindowTest, TrayQuitItemEndsTheApplication)
{
    start({"parlino", "--hidden"});
    EXPECT_EQ(execAfter([&] { EXPECT_TRUE(tray().choose("quit")); }), 0);
}

TEST_F(HostWindowTest, WithoutAStatusAreaTheWindowStaysReachableAndClosingQuits)
{
    start({"parlino", "--hidden"}, [](FakeTrayIcon& tray) { tray.desktopHasTray = false; });
    ASSERT_TRUE(host->window());
    EXPECT_TRUE(tray().isInstalled());
    EXPECT_FALSE(host->hasTray());
    // Hidden, nothing could bring it back.
    EXPECT_TRUE(host->window()->isVisible());

    // The interface's close button ends the process instead of leaving it unreachable.
    QQuickItem* closeButton = findItem(host->window()->rootObject(), "closeButton");
    ASSERT_TRUE(closeButton);
    EXPECT_EQ(execAfter([&] { QMetaObject::invokeMethod(closeButton, "clicked"); }), 0);
}

TEST_F(HostWindowTest, SecondStartBringsTheWindowBackAndHandsOverItsArguments)
{
    start({"parlino", "--hidden"});
    MainWindow* window = host->window();
    window->setWindowStates(Qt::WindowMinimized);
    ASSERT_FALSE(window->isVisible());
    ASSERT_FALSE(window->isActive());

    QTemporaryDir dir;
    SingleInstance running(dir.filePath("instance.sock"));
    ASSERT_TRUE(running.claim({"parlino", "--hidden"}));
    host->acceptHandovers(running);
    QStringList received;
    QObject::connect(host.get(), &HostApp::launchArgumentsReceived, host.get(),
                     [&](const QStringList& arguments) { received = arguments; });

    SingleInstance later(dir.filePath("instance.sock"));
    EXPECT_FALSE(later.claim({"parlino", "parlino://invite/abc"}));
    ASSERT_TRUE(waitUntil([&] { return !received.isEmpty(); }));
    EXPECT_EQ(received, (QStringList{"parlino", "parlino://invite/abc"}));
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->windowStates() & Qt::WindowMinimized);
    EXPECT_TRUE(waitUntil([&] { return window->isActive(); }));
}

TEST_F(HostWindowTest, ResizeEdgesLineTheBorderAndRestWhileMaximized)
{
    start({"parlino"});
    MainWindow* window = host->window();
    QQuickItem* root = window->rootObject();
    const qreal w = root->width();
    const qreal h = root->height();
    const struct
    {
        const char* name;
        int edges;
        Qt::CursorShape cursor;
        QPointF at; // a scene point the edge must cover
    } cases[] = {
        {"resizeTop", Qt::TopEdge, Qt::SizeVerCursor, {w / 2, 1}},
        {"resizeBottom", Qt::BottomEdge, Qt::SizeVerCursor, {w / 2, h - 1}},
        {"resizeLeft", Qt::LeftEdge, Qt::SizeHorCursor, {1, h / 2}},
        {"resizeRight", Qt::RightEdge, Qt::SizeHorCursor, {w - 1, h / 2}},
        {"resizeTopLeft", Qt::TopEdge | Qt::LeftEdge, Qt::SizeFDiagCursor, {1, 1}},
        {"resizeTopRight", Qt::TopEdge | Qt::RightEdge, Qt::SizeBDiagCursor, {w - 1, 1}},
        {"resizeBottomLeft", Qt::BottomEdge | Qt::LeftEdge, Qt::SizeBDiagCursor, {1, h - 1}},
        {"resizeBottomRight", Qt::BottomEdge | Qt::RightEdge, Qt::SizeFDiagCursor, {w - 1, h - 1}},
    };
    const QPointF inside(w / 2, h / 2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QQuickItem* edge = findItem(root, QString::fromLatin1(c.name));
        ASSERT_TRUE(edge);
        EXPECT_EQ(edge->property("edges").toInt(), c.edges);
        EXPECT_EQ(edge->cursor().shape(), c.cursor);
        EXPECT_TRUE(edge->contains(edge->mapFromScene(c.at)));
        EXPECT_FALSE(edge->contains(edge->mapFromScene(inside)));
        EXPECT_TRUE(edge->isVisible());
    }

    window->showMaximized();
    ASSERT_TRUE(waitUntil([&] { return !findItem(root, "resizeTop")->isVisible(); }));
    for (const auto& c : cases)
        EXPECT_FALSE(findItem(root, QString::fromLatin1(c.name))->isVisible()) << c.name;

    window->showNormal();
    ASSERT_TRUE(waitUntil([&] { return findItem(root, "resizeTop")->isVisible(); }));
    for (const auto& c : cases)
        EXPECT_TRUE(findItem(root, QString::fromLatin1(c.name))->isVisible()) << c.name;
}

TEST_F(HostWindowTest, TitleBarButtonsTakeKeyboardFocusWithAVisibleRing)
{
    start({"parlino"});
    MainWindow* window = host->window();
    ASSERT_TRUE(waitUntil([&] { return window->isExposed() && window->isActive(); }));
    QQuickItem* root = window->rootObject();
    struct Button
    {
        QQuickItem* item;
        QQuickItem* ring;
    };
    std::vector<Button> buttons;
    for (const char* name : {"minimizeButton", "maximizeButton", "closeButton"}) {
        QQuickItem* item = findItem(root, QString::fromLatin1(name));
        ASSERT_TRUE(item) << name;
        QQuickItem* ring = findItem(item, "focusRing");
        ASSERT_TRUE(ring) << name;
        EXPECT_FALSE(ring->isVisible()) << name;
        buttons.push_back({item, ring});
    }
    auto ringsShown = [&] {
        QList<QQuickItem*> shown;
        for (const Button& button : buttons) {
            if (button.ring->isVisible())
                shown << button.item;
        }
        return shown;
    };

    // Each is reached by Tab alone, and only the focused one shows the ring.
    for (const Button& button : buttons) {
        SCOPED_TRACE(button.item->objectName().toStdString());
        for (int presses = 0; presses < 64 && !button.item->hasActiveFocus(); ++presses)
            QTest::keyClick(window, Qt::Key_Tab);
        ASSERT_TRUE(button.item->hasActiveFocus());
        EXPECT_EQ(ringsShown(), QList<QQuickItem*>{button.item});
    }
    // The ring leaves with the focus.
    QTest::keyClick(window, Qt::Key_Tab);
    EXPECT_FALSE(buttons.back().item->hasActiveFocus());
    EXPECT_FALSE(buttons.back().ring->isVisible());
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
