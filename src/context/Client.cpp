/*
 * Builds one AppContext per interface the host asks for, filling its Desktop from the host's
 * platform services, main window, deep links, updater commands and tray events. Most callbacks
 * handed to the context reach the host through a QPointer, so a call made after that host object
 * is gone does nothing or answers a failure. The factory attaches the finished context to the QML
 * engine before returning it, and run passes the factory to the host's event loop.
 */
#include "context/Client.h"

#include "context/AppContext.h"
#include "host/MainWindow.h"
#include "realtime/notifications/NotificationBridge.h"
#include "state/settings/SettingsStore.h"

#include <QJsonObject>
#include <QPointer>
#include <QWindow>

namespace parlino::context {

namespace {

// The pointer is checked only before the await; a host already gone answers ok false with empty
// value and error, so the updater's await still completes.
QCoro::Task<actions::HostCommandAnswer> invokeHost(QPointer<host::HostApp> app, QString command)
{
    if (!app)
        co_return actions::HostCommandAnswer{false, {}, {}};
    const host::CommandResult result = co_await app->bridge().invoke(command, {});
    co_return actions::HostCommandAnswer{result.ok, result.value, result.error};
}

// All three callbacks capture the host through a QPointer; listening on a gone host returns id 0,
// and unlistening then does nothing.
actions::UpdaterHost updaterHost(host::HostApp& app)
{
    QPointer<host::HostApp> host = &app;
    actions::UpdaterHost updater;
    updater.invoke = [host](QString command) { return invokeHost(host, std::move(command)); };
    updater.listenProgress = [host](std::function<void(const QJsonObject&)> handler) {
        return host ? host->events().listen(QString::fromLatin1(host::kUpdaterProgressEvent),
                                            std::move(handler))
                    : 0;
    };
    updater.unlisten = [host](int id) {
        if (host)
            host->events().unlisten(id);
    };
    return updater;
}

// Looked up by label on each call instead of cached, so every callback sees the window as it is at
// that moment.
QWindow* mainWindow()
{
    return host::findWindow(QString::fromLatin1(host::kMainWindowLabel));
}

// The host outlives every interface it builds, and its bridge with it.
QCoro::Task<std::optional<QString>> syncTrayMenu(host::CommandBridge* bridge, QString command,
                                                 QJsonObject args)
{
    // Success answers nothing and a failure answers the bridge's error text, so any returned
    // string means the sync failed.
    const host::CommandResult result = co_await bridge->invoke(std::move(command), std::move(args));
    if (result.ok)
        co_return std::nullopt;
    co_return result.error;
}

actions::TrayLink trayLinkOf(host::HostApp& app)
{
    actions::TrayLink link;
    // The bridge's tray-sync command requires exactly these two keys, a boolean and a string; a
    // missing or mistyped one is rejected before any body runs.
    link.syncTrayMenu = [bridge = &app.bridge()](bool isAuthenticated, QString presencePreference) {
        return syncTrayMenu(
            bridge, QString::fromLatin1(host::CommandBridge::kSyncTrayMenuState),
            QJsonObject{{QStringLiteral("isAuthenticated"), isAuthenticated},
                        {QStringLiteral("presencePreference"), std::move(presencePreference)}});
    };
    // Returns a release function; with the events object gone, both listening and releasing are
    // no-ops, and the release checks again because the object may go between the two.
    link.listenTrayActions = [events = QPointer<host::HostEvents>(&app.events())](
                                 std::function<void(const QJsonObject&)> handler) {
        if (!events)
            return std::function<void()>([] {});
        const int id =
            events->listen(QString::fromLatin1(host::kTrayActionEvent), std::move(handler));
        return std::function<void()>([events, id] {
            if (events)
                events->unlisten(id);
        });
    };
    return link;
}

} // namespace

host::InterfaceFactory interfaceFactory()
{
    return [](host::HostApp& app, QQmlEngine& engine) -> std::unique_ptr<QObject> {
        // The stored language choice reaches the dictionaries before the first view is built.
        state::SettingsStore::shared();
        Desktop desktop;
        desktop.notifier = app.platform().notifier.get();
        desktop.saveDialog = app.platform().saveDialog.get();
        desktop.shortcuts = app.platform().shortcuts.get();
        // Evaluated per notification, so it follows the window's current state rather than its
        // state at build time.
        desktop.inBackground = [] {
            return realtime::NotificationBridge::windowInBackground(mainWindow());
        };
        // An alert of 0 keeps the window's attention request up until the window is activated.
        desktop.bringForward = [] {
            host::show_main_window();
            if (QWindow* window = mainWindow())
                window->alert(0);
        };
        desktop.deepLinks = &app.deepLinks();
        desktop.updater = updaterHost(app);
        // Only asks the host; nothing happens if the host is already gone.
        desktop.restartInterface = [host = QPointer<host::HostApp>(&app)] {
            if (host)
                host->requestRestart();
        };
        desktop.tray = trayLinkOf(app);
        // The keychain is dereferenced, so the platform must provide one; the Desktop is moved
        // into the context, which owns it.
        auto context = std::make_unique<AppContext>(*app.platform().secrets, std::move(desktop));
        // Attached before it is returned, so views the engine loads can reach this context.
        context->attach(engine);
        return context;
    };
}

// Null when the host shows no interface or its current one is not an AppContext.
AppContext* currentContext(const host::HostApp& host)
{
    return qobject_cast<AppContext*>(host.currentInterface());
}

int run(int argc, char** argv)
{
    return host::run(argc, argv, interfaceFactory());
}

} // namespace parlino::context
