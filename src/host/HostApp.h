#pragma once

#include "host/CommandBridge.h"
#include "host/HostEvents.h"
#include "host/links/DeepLinkSource.h"
#include "host/platform/Platform.h"
#include "host/tray/TrayMenu.h"
#include "host/updater/Updater.h"

#include <QIcon>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <functional>
#include <memory>
#include <optional>

namespace parlino::host {

class HostApp;
class CursorRest;
class MainWindow;
class SingleInstance;

// Builds one interface (its state, services and actions) and attaches it to the engine the views
// are loaded in. The host owns what it answers and drops it whole on a restart.
using InterfaceFactory = std::function<std::unique_ptr<QObject>(HostApp& host, QQmlEngine& engine)>;

// The desktop host: facilities, the one main window over the QML root, the tray, the command
// bridge and the host events.
class HostApp : public QObject
{
    Q_OBJECT
public:
    HostApp(std::unique_ptr<Platform> platform, InterfaceFactory buildInterface,
            QObject* parent = nullptr);
    ~HostApp() override;

    // Creates the window and runs the start-up step. On failure returns the error report.
    std::optional<QString> start(const QStringList& arguments);
    // Later starts of the client hand their arguments to this one: each brings the window back.
    void acceptHandovers(SingleInstance& instance);
    // Ends the event loop with exit code 0, whatever the window would say to a close.
    void quit();
    // Whether a tray icon is shown that can bring a hidden window back.
    bool hasTray() const;

    MainWindow* window() const { return m_window.get(); }
    QObject* currentInterface() const { return m_interface.get(); }
    // Drops every piece of the current interface (pending work, stores, views) and builds it
    // again from storage. The window stays.
    void restartInterface();
    // The same, from inside the interface: runs once the current event is over.
    void requestRestart();
    QQmlEngine& engine() { return *m_engine; }
    CommandBridge& bridge() { return m_bridge; }
    HostEvents& events() { return m_events; }
    Platform& platform() { return *m_platform; }
    // Registered while the tray is built; none before start.
    const TrayMenuState* trayMenu() const { return m_trayMenu.get(); }
    // A presence chosen in the tray: the mark moves at once, the interface applies it.
    void handle_presence_menu_action(const QString& presence);
    DeepLinkSource& deepLinks() { return m_deepLinks; }
    Updater& updater() { return *m_updater; }

signals:
    // The arguments of a later start, kept for the links it may carry.
    void launchArgumentsReceived(const QStringList& arguments);

private:
    std::optional<QString> setupTray();
    std::optional<QString> startupStep(const QStringList& arguments);
    bool buildInterface();
    void onTrayClicked();
    void onTrayItemChosen(const QString& id);
    void onWindowCloseRequested();
    void onLaunchArguments(const QStringList& arguments);

    std::unique_ptr<Platform> m_platform;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<CursorRest> m_cursorRest;
    QIcon m_icon;
    std::unique_ptr<TrayMenuState> m_trayMenu;
    InterfaceFactory m_buildInterface;
    std::unique_ptr<QObject> m_interface;
    std::unique_ptr<QQmlEngine> m_engine;
    bool m_restartQueued = false;
    CommandBridge m_bridge;
    HostEvents m_events;
    DeepLinkSource m_deepLinks;
    QNetworkAccessManager m_updateNetwork;
    QPointer<SingleInstance> m_instance;
    std::unique_ptr<Updater> m_updater;
};

// Registers the C++ types the views use; safe to call more than once.
void registerQmlTypes();
// A QML engine with our import path and the content policy installed.
std::unique_ptr<QQmlEngine> createEngine();
QIcon applicationIcon();
// Before the application object and any thread: sizes Qt Quick's texture atlas to our pictures
// and caps malloc's arenas.
void tuneFootprint();

using PlatformFactory = std::function<std::unique_ptr<Platform>()>;

// The process entry: builds and runs the host over the interfaces `buildInterface` makes, on the
// facilities `makePlatform` builds once the application object exists; returns when the event
// loop ends.
int run(int argc, char** argv, InterfaceFactory buildInterface,
        const PlatformFactory& makePlatform = &Platform::native);

} // namespace parlino::host
