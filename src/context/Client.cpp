#include "context/Client.h"

#include "context/AppContext.h"
#include "host/MainWindow.h"
#include "realtime/notifications/NotificationBridge.h"
#include "state/settings/SettingsStore.h"

#include <QPointer>
#include <QWindow>

namespace parlino::context {

namespace {

QCoro::Task<actions::HostCommandAnswer> invokeHost(QPointer<host::HostApp> app, QString command)
{
    if (!app)
        co_return actions::HostCommandAnswer{false, {}, {}};
    const host::CommandResult result = co_await app->bridge().invoke(command, {});
    co_return actions::HostCommandAnswer{result.ok, result.value, result.error};
}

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

QWindow* mainWindow()
{
    return host::findWindow(QString::fromLatin1(host::kMainWindowLabel));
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
        desktop.inBackground = [] {
            return realtime::NotificationBridge::windowInBackground(mainWindow());
        };
        desktop.bringForward = [] {
            host::show_main_window();
            if (QWindow* window = mainWindow())
                window->alert(0);
        };
        desktop.deepLinks = &app.deepLinks();
        desktop.updater = updaterHost(app);
        desktop.restartInterface = [host = QPointer<host::HostApp>(&app)] {
            if (host)
                host->requestRestart();
        };
        auto context = std::make_unique<AppContext>(*app.platform().secrets, std::move(desktop));
        context->attach(engine);
        return context;
    };
}

AppContext* currentContext(const host::HostApp& host)
{
    return qobject_cast<AppContext*>(host.currentInterface());
}

int run(int argc, char** argv)
{
    return host::run(argc, argv, interfaceFactory());
}

} // namespace parlino::context
