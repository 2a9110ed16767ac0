#include "WorkspaceSnaps.h"

#include "SnapDemoService.h"
#include "SnapRegistry.h"
#include "views/workspace/WorkspaceModel.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QQmlComponent>
#include <QQuickItem>
#include <cstdio>

namespace parlino::snapshot {

namespace {

// A window over the workspace signed in as the demo user, loaded, its first server selected.
std::unique_ptr<QQuickWindow> workspaceWindow(QQmlEngine& engine, AppContext& app,
                                              bool openAddServer)
{
    auto window = std::make_unique<QQuickWindow>();
    if (!signInDemoContext(app, window.get()))
        return nullptr;

    QQuickItem* page = loadWorkspaceFrame(engine, *window);
    auto* model = page ? page->property("model").value<parlino::views::WorkspaceModel*>() : nullptr;
    if (!model)
        return nullptr;
    const bool ready = pumpUntil([model] { return model->stageChannel().valid(); }, 15000);
    if (!ready)
        std::fprintf(stderr, "the workspace selected no channel\n");
    if (openAddServer)
        QMetaObject::invokeMethod(page, "openAddServer");
    return window;
}

} // namespace

void registerWorkspaceSnaps(SnapRegistry& registry)
{
    registry.add(
        QStringLiteral("workspace"),
        QStringLiteral("the workspace with demo data, first server selected"),
        [](QQmlEngine& engine, AppContext& app) { return workspaceWindow(engine, app, false); });
    registry.add(
        QStringLiteral("add-server"),
        QStringLiteral("the add-server dialog over the demo workspace"),
        [](QQmlEngine& engine, AppContext& app) { return workspaceWindow(engine, app, true); });
}

} // namespace parlino::snapshot
