#pragma once

#include "host/CommandBridge.h"
#include "host/HostEvents.h"
#include "host/platform/Platform.h"

#include <QObject>
#include <QQmlEngine>
#include <memory>
#include <optional>

namespace parlino::views {
class AppContext;
}

namespace parlino::host {

class MainWindow;

// The desktop host: facilities, the one main window over the QML root, the tray, the command
// bridge and the host events.
class HostApp : public QObject
{
    Q_OBJECT
public:
    explicit HostApp(std::unique_ptr<Platform> platform, QObject* parent = nullptr);
    ~HostApp() override;

    // Creates the window and runs the start-up step. On failure returns the error report.
    std::optional<QString> start(const QStringList& arguments);

    MainWindow* window() const { return m_window.get(); }
    views::AppContext* context() const { return m_context.get(); }
    // Drops every piece of the current interface (pending work, stores, views) and builds it
    // again from storage. The window stays.
    void restartInterface();
    QQmlEngine& engine() { return *m_engine; }
    CommandBridge& bridge() { return m_bridge; }
    HostEvents& events() { return m_events; }
    Platform& platform() { return *m_platform; }

private:
    std::optional<QString> startupStep(const QStringList& arguments);
    bool buildInterface();
    void onTrayClicked();

    std::unique_ptr<Platform> m_platform;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<views::AppContext> m_context;
    std::unique_ptr<QQmlEngine> m_engine;
    bool m_restartQueued = false;
    CommandBridge m_bridge;
    HostEvents m_events;
};

// Registers the C++ types the views use; safe to call more than once.
void registerQmlTypes();
// A QML engine with our import path and the content policy installed.
std::unique_ptr<QQmlEngine> createEngine();
QIcon applicationIcon();

// The process entry: builds and runs the host; returns when the event loop ends.
int run(int argc, char** argv);

} // namespace parlino::host
