#include "views/workspace/WorkspaceSnaps.h"

#include "service/Endpoints.h"
#include "service/SecretStore.h"
#include "service/rest/AuthApi.h"
#include "views/AppContext.h"
#include "views/SnapRegistry.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QQmlComponent>
#include <QQuickItem>
#include <QRegularExpression>
#include <cstdio>

namespace parlino::views {

namespace {

// The local service binary: $PARLINO_LOCALSERVICE, else where the build tree puts it.
QString localServicePath()
{
    const QString configured = qEnvironmentVariable("PARLINO_LOCALSERVICE");
    if (!configured.isEmpty())
        return configured;
    QDir dir(QCoreApplication::applicationDirPath());
    for (int up = 0; up < 4; ++up) {
        const QString candidate = dir.filePath(QStringLiteral("localservice/parlino-localservice"));
        if (QFileInfo(candidate).isExecutable())
            return candidate;
        if (!dir.cdUp())
            break;
    }
    return {};
}

struct DemoService
{
    QString origin;
    QString identifier;
    QString password;
};

// Starts the service with demo data on a free port; the process belongs to `owner`.
std::optional<DemoService> startDemoService(QObject* owner)
{
    const QString path = localServicePath();
    if (path.isEmpty()) {
        std::fprintf(stderr, "the local service binary was not found; set PARLINO_LOCALSERVICE\n");
        return std::nullopt;
    }
    auto* process = new QProcess(owner);
    // Stopped before the owner's children go, so the service never outlives the window.
    QObject::connect(owner, &QObject::destroyed, process, [process] {
        process->terminate();
        if (!process->waitForFinished(3000))
            process->kill();
        process->waitForFinished(3000);
    });
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->start(path, {"--port", "0", "--seed", "demo"});
    static const QRegularExpression listening("listening on (http://127\\.0\\.0\\.1:\\d+)");
    static const QRegularExpression demo("demo account: (\\S+) / (\\S+)");
    QString log;
    QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired() && process->state() != QProcess::NotRunning) {
        process->waitForReadyRead(100);
        log += QString::fromUtf8(process->readAll());
        const auto l = listening.match(log), d = demo.match(log);
        if (l.hasMatch() && d.hasMatch())
            return DemoService{l.captured(1), d.captured(1), d.captured(2)};
    }
    std::fprintf(stderr, "the local service did not start:\n%s\n", qPrintable(log));
    return std::nullopt;
}

bool signIn(AppContext& app, const DemoService& service)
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
    app.auth().setAuth(answer->value().user, answer->value().accessToken,
                       answer->value().refreshToken);
    return true;
}

constexpr char kFrame[] = R"(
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

bool waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// A window over the workspace signed in as the demo user, loaded, its first server selected.
std::unique_ptr<QQuickWindow> workspaceWindow(QQmlEngine& engine, bool openAddServer)
{
    auto window = std::make_unique<QQuickWindow>();
    const auto service = startDemoService(window.get());
    if (!service)
        return nullptr;
    service::Endpoints::overrideOrigins(service->origin, service->origin);
    static service::MemorySecretStore secrets;
    auto* app = new AppContext(secrets, window.get());
    if (!signIn(*app, *service))
        return nullptr;

    QQmlComponent component(&engine);
    component.setData(kFrame, QUrl(QStringLiteral("qrc:/snap/WorkspaceFrame.qml")));
    QObject* created = component.beginCreate(engine.rootContext());
    auto* frame = qobject_cast<QQuickItem*>(created);
    if (!frame) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        delete created;
        return nullptr;
    }
    frame->setParent(window.get());
    frame->setParentItem(window->contentItem());
    component.completeCreate();

    auto* page = frame->property("page").value<QQuickItem*>();
    QObject* model = page ? page->property("model").value<QObject*>() : nullptr;
    if (!model)
        return nullptr;
    const bool ready = waitFor(
        [model] {
            return !model->property("loading").toBool() &&
                   !model->property("stageChannel").toMap().isEmpty();
        },
        15000);
    if (!ready)
        std::fprintf(stderr, "the workspace did not finish loading\n");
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
