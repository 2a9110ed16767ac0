#include "SnapDemoService.h"

#include "LocalServiceProcess.h"
#include "context/AppContext.h"
#include "service/Endpoints.h"
#include "service/SecretStore.h"
#include "service/rest/AuthApi.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDeadlineTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <cstdio>

namespace parlino::snapshot {

namespace {

constexpr char kWorkspaceFrameQml[] = R"(
import QtQuick
import Parlino

Rectangle {
    anchors.fill: parent
    color: Theme.background
    property alias page: page
    TitleBar { id: bar; anchors { left: parent.left; right: parent.right; top: parent.top } }
    WorkspacePage {
        id: page
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: parent.bottom }
    }
}
)";

} // namespace

std::optional<DemoService> startDemoService(QObject* owner)
{
    auto* service = new test::LocalServiceProcess;
    // Stopped before the owner's children go, so the service never outlives the window.
    QObject::connect(owner, &QObject::destroyed, [service] { delete service; });
    if (!service->isRunning()) {
        std::fprintf(stderr, "the local service did not start:\n%s\n",
                     qPrintable(service->startupLog()));
        return std::nullopt;
    }
    return DemoService{service->origin(), service->demoIdentifier(), service->demoPassword(),
                       service};
}

bool signInDemo(AppContext& app, const DemoService& service)
{
    // waitFor needs a default-constructible answer; Result has none.
    std::optional<service::Result<service::SessionResponse>> answer;
    QCoro::waitFor(
        [](AppContext& context, DemoService demo,
           std::optional<service::Result<service::SessionResponse>>& out) -> QCoro::Task<> {
            out = co_await service::authApi::login(context.api(), demo.identifier, demo.password);
        }(app, service, answer));
    if (!answer || !answer->ok()) {
        std::fprintf(stderr, "demo sign-in failed (status %d)\n",
                     answer ? answer->error().status : 0);
        return false;
    }
    app.state().auth.setAuth(answer->value().user, answer->value().accessToken,
                             answer->value().refreshToken);
    return true;
}

bool signInDemoContext(AppContext& app, QObject* owner, DemoService* service)
{
    const auto started = startDemoService(owner);
    if (!started)
        return false;
    service::Endpoints::overrideOrigins(started->origin, started->origin);
    if (!signInDemo(app, *started))
        return false;
    if (service)
        *service = *started;
    return true;
}

QQuickItem* loadWorkspaceFrame(QQmlEngine& engine, QQuickWindow& window)
{
    QQmlComponent component(&engine);
    component.setData(kWorkspaceFrameQml, QUrl(QStringLiteral("qrc:/snap/WorkspaceFrame.qml")));
    QObject* created = component.beginCreate(engine.rootContext());
    auto* frame = qobject_cast<QQuickItem*>(created);
    if (!frame) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        delete created;
        return nullptr;
    }
    frame->setParent(&window);
    frame->setParentItem(window.contentItem());
    component.completeCreate();

    auto* page = frame->property("page").value<QQuickItem*>();
    QObject* model = page ? page->property("model").value<QObject*>() : nullptr;
    if (!model)
        return nullptr;
    if (!pumpUntil([model] { return !model->property("loading").toBool(); }, 15000))
        std::fprintf(stderr, "the workspace did not finish loading\n");
    return page;
}

QQuickItem* findItem(QQuickItem* root, const QString& name)
{
    if (!root || root->objectName() == name)
        return root;
    for (QQuickItem* child : root->childItems()) {
        if (QQuickItem* found = findItem(child, name))
            return found;
    }
    return nullptr;
}

bool pumpUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

} // namespace parlino::snapshot
