#include "views/workspace/WorkspaceSnaps.h"

#include "views/AppContext.h"
#include "views/SnapDemoService.h"
#include "views/SnapRegistry.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QQmlComponent>
#include <QQuickItem>
#include <cstdio>

namespace parlino::views {

namespace {

// A window over the workspace signed in as the demo user, loaded, its first server selected.
std::unique_ptr<QQuickWindow> workspaceWindow(QQmlEngine& engine, bool openAddServer)
{
    auto window = std::make_unique<QQuickWindow>();
    AppContext* app = signedInDemoContext(window.get());
    if (!app)
        return nullptr;

    QQuickItem* page = loadWorkspaceFrame(engine, *window);
    QObject* model = page ? page->property("model").value<QObject*>() : nullptr;
    if (!model)
        return nullptr;
    const bool ready =
        pumpUntil([model] { return !model->property("stageChannel").toMap().isEmpty(); }, 15000);
    if (!ready)
        std::fprintf(stderr, "the workspace selected no channel\n");
    if (openAddServer)
        QMetaObject::invokeMethod(page, "openAddServer");
    return window;
}

} // namespace

bool registerWorkspaceSnaps()
{
    auto& registry = SnapRegistry::instance();
    registry.add(QStringLiteral("workspace"),
                 QStringLiteral("the workspace with demo data, first server selected"),
                 [](QQmlEngine& engine) { return workspaceWindow(engine, false); });
    registry.add(QStringLiteral("add-server"),
                 QStringLiteral("the add-server dialog over the demo workspace"),
                 [](QQmlEngine& engine) { return workspaceWindow(engine, true); });
    return true;
}

} // namespace parlino::views
