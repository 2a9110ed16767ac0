#include "MemberListSnaps.h"

#include "LocalServiceProcess.h"
#include "SnapDemoService.h"
#include "SnapRegistry.h"
#include "state/AppState.h"
#include "views/members/MemberListModel.h"
#include "views/workspace/WorkspaceModel.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QQuickItem>
#include <algorithm>
#include <cstdio>

namespace parlino::snapshot {

namespace {

// The demo workspace with the member list of its first server; `extra` generated members join
// that server before the client loads it.
std::unique_ptr<QQuickWindow> memberWindow(QQmlEngine& engine, AppContext& app, int extra)
{
    auto window = std::make_unique<QQuickWindow>();
    DemoService service;
    if (!signInDemoContext(app, window.get(), &service))
        return nullptr;
    if (extra > 0) {
        const auto login = service.process->service(
            "POST", "/api/auth/login",
            QJsonObject{{"identifier", service.identifier}, {"password", service.password}});
        const QString token = login.json.toObject().value("accessToken").toString();
        const auto servers = service.process->service("GET", "/api/servers", {}, token);
        const QString serverId = servers.json.toArray().at(0).toObject().value("id").toString();
        const auto grown = service.process->control(
            "POST", "/control/seed-large", QJsonObject{{"serverId", serverId}, {"count", extra}});
        if (grown.status != 200) {
            std::fprintf(stderr, "the large server was not generated (status %d)\n", grown.status);
            return nullptr;
        }
    }
    QQuickItem* page = loadWorkspaceFrame(engine, *window);
    auto* model = page ? page->property("model").value<views::WorkspaceModel*>() : nullptr;
    if (!model)
        return nullptr;
    const bool ready = pumpUntil(
        [window = window.get()] {
            QQuickItem* list = findItem(window->contentItem(), QStringLiteral("memberList"));
            auto* members =
                list ? list->property("model").value<views::MemberListModel*>() : nullptr;
            return members && members->memberCount() > 0 && !members->loading();
        },
        15000);
    if (!ready)
        std::fprintf(stderr, "the member list stayed empty\n");
    // In the stacked layouts the list sits below the channel: scroll the page down to it.
    QQuickItem* list = findItem(window->contentItem(), QStringLiteral("memberList"));
    for (QQuickItem* up = list ? list->parentItem() : nullptr; up; up = up->parentItem()) {
        if (!up->property("contentY").isValid())
            continue;
        const qreal top =
            list->mapToItem(up->property("contentItem").value<QQuickItem*>(), QPointF(0, 0)).y();
        const qreal last = up->property("contentHeight").toReal() - up->height();
        up->setProperty("contentY", std::clamp<qreal>(top - 8, 0, std::max<qreal>(0, last)));
        break;
    }
    return window;
}

} // namespace

void registerMemberListSnaps(SnapRegistry& registry)
{
    registry.add(QStringLiteral("members"),
                 QStringLiteral("the member list of the demo's first server in the workspace"),
                 [](QQmlEngine& engine, AppContext& app) { return memberWindow(engine, app, 0); });
    registry.add(
        QStringLiteral("members-large"),
        QStringLiteral("the member list of a server with 5,000 members, first page loaded"),
        [](QQmlEngine& engine, AppContext& app) { return memberWindow(engine, app, 5000); });
}

} // namespace parlino::snapshot
