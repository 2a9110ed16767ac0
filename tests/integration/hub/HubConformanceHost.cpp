// Runs the official SignalR JavaScript client (tests/conformance) against the hub: one run through
// every kind of step, one with a token the hub refuses. Passes when node exits 0 each time.

#include "hub/HubServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <cstdio>

namespace {

// The only access token authenticate accepts, and the user id it maps to.
const QString kUser = QStringLiteral("conformance-user");
const QString kToken = QStringLiteral("conformance-token");
// Upper bound on one node run, 120000ms, enforced by the timer in runNode.
constexpr int kRunLimitMs = 120000;

// Answers each method by pushing an event back, as the real service does after a change.
class ConformanceBackend : public ls::HubBackend
{
public:
    // Exact string match only. Any other token gives nullopt, which the refused run expects to
    // surface to the client as a 401.
    std::optional<QString> authenticate(const QString& accessToken) override
    {
        if (accessToken == kToken)
            return kUser;
        return std::nullopt;
    }

    // Records each method name for the final check in main. Echo pushes Echoed to the calling
    // connection and returns the first argument. Notify pushes Notified to every connection of the
    // user. Any other name fails with the message the Missing step expects.
    ls::HubCallResult invoke(const QString& userId, const QString& connectionId,
                             const QString& method, const QJsonArray& arguments) override
    {
        invoked.append(method);
        if (method == QLatin1String("Echo")) {
            hub->sendToConnection(connectionId, QStringLiteral("Echoed"), arguments);
            return ls::HubCallResult::success(arguments.at(0));
        }
        if (method == QLatin1String("Notify")) {
            hub->sendToUser(userId, QStringLiteral("Notified"), arguments);
            return ls::HubCallResult::success();
        }
        return ls::HubCallResult::failure(QStringLiteral("Unknown method %1.").arg(method));
    }

    // Counted so main can check that the client connected twice, once before and once after the
    // drop.
    void connected(const QString&, const QString&) override { ++connections; }
    void disconnected(const QString&, const QString&) override { ++disconnections; }

    // Set in main right after the hub is built, since the hub takes the backend in its constructor
    // and invoke needs the hub to push events.
    ls::HubServer* hub = nullptr;
    QStringList invoked;
    int connections = 0;
    int disconnections = 0;
};

void fail(const QString& message)
{
    std::fprintf(stderr, "[conformance] FAIL %s\n", qPrintable(message));
}

// Runs node on the script and returns its exit code, or -1 when it could not run to the end.
int runNode(const QString& node, const QString& script, const QStringList& arguments)
{
    QProcess process;
    // Forwarded channels put node's own output in this process's output, so a failing step is
    // visible.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    // node runs from the script's directory, where the node_modules checked in main live.
    process.setWorkingDirectory(QFileInfo(script).absolutePath());
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    // Only FailedToStart quits here, because then no finished signal follows; the other errors are
    // left to finished.
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            loop.quit();
    });
    QTimer limit;
    limit.setSingleShot(true);
    // On the time limit, node is killed; its finished signal then ends the loop and the abnormal
    // exit yields -1.
    QObject::connect(&limit, &QTimer::timeout, &loop, [&] {
        fail(QStringLiteral("node did not finish within %1 ms").arg(kRunLimitMs));
        process.kill();
    });
    process.start(node, QStringList{script} + arguments);
    limit.start(kRunLimitMs);
    loop.exec();
    // Gives node up to 5s more if the loop ended while it was still running.
    if (process.state() != QProcess::NotRunning)
        process.waitForFinished(5000);
    if (process.exitStatus() != QProcess::NormalExit || process.error() == QProcess::FailedToStart)
        return -1;
    return process.exitCode();
}

// Returns the step unchanged for node, after checking here that it parses as JSON; qFatal aborts
// the whole run otherwise.
QString step(const char* json)
{
    // Validated here so that a typo fails loudly on this side too.
    QJsonParseError error{};
    QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("bad step %s", json);
    return QString::fromUtf8(json);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);

    // PARLINO_SOURCE_DIR is fixed at build time, so the script is found regardless of the working
    // directory.
    const QString dir = QStringLiteral(PARLINO_SOURCE_DIR "/tests/conformance");
    const QString script = dir + QStringLiteral("/hub-conformance.mjs");
    // The client package must be installed beforehand; its package.json is the marker checked.
    if (!QFileInfo::exists(dir + QStringLiteral("/node_modules/@microsoft/signalr/package.json"))) {
        fail(QStringLiteral("%1/node_modules is missing: run `make npm-deps` (npm ci in "
                            "tests/conformance) first")
                 .arg(dir));
        return 1;
    }
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (node.isEmpty()) {
        fail(QStringLiteral("node is not on PATH"));
        return 1;
    }

    // The backend is built first and outlives the hub that refers to it, and backend.hub is set
    // before any request can arrive.
    ConformanceBackend backend;
    QHttpServer http;
    ls::HubServer hub(backend);
    backend.hub = &hub;
    hub.attach(http);
    // Stands in for a REST change that the service announces on the hub.
    http.route(QStringLiteral("/conformance/broadcast"), QHttpServerRequest::Method::Post,
               [&](const QHttpServerRequest& request) {
                   hub.sendToUser(kUser, QStringLiteral("Broadcast"),
                                  {QJsonDocument::fromJson(request.body()).object()});
                   return QHttpServerResponse(QHttpServerResponse::StatusCode::NoContent);
               });
    // A network drop, after which the client must reconnect through negotiate again.
    http.route(QStringLiteral("/conformance/drop"), QHttpServerRequest::Method::Post, [&] {
        // Deferred with a zero timer so the drop runs after this handler has returned its 204.
        QTimer::singleShot(0, &hub, [&] { hub.dropAllConnections(); });
        return QHttpServerResponse(QHttpServerResponse::StatusCode::NoContent);
    });
    // Port 0 lets the system pick a free port; listen returns 0 when it fails.
    const quint16 port = http.listen(QHostAddress::LocalHost, 0);
    if (port == 0) {
        fail(QStringLiteral("could not listen on loopback"));
        return 1;
    }
    const QString hubUrl = QStringLiteral("http://127.0.0.1:%1/hubs/chat").arg(port);

    // The script gets the hub URL and token, then one JSON step per argument, run in order:
    // invokes, sends, expected events, HTTP calls to the routes above, and a wait for reconnection
    // after the drop.
    const int full = runNode(
        node, script,
        {hubUrl, kToken, step(R"({"invoke":"Echo","args":["hello",{"n":1}],"result":"hello"})"),
         step(R"({"expect":"Echoed","args":["hello",{"n":1}]})"),
         step(R"({"send":"Notify","args":[42]})"), step(R"({"expect":"Notified","args":[42]})"),
         step(R"({"invoke":"Missing","args":[],"error":"Unknown method Missing."})"),
         step(R"({"http":"POST","path":"/conformance/broadcast","body":{"text":"hi"}})"),
         step(R"({"expect":"Broadcast","args":[{"text":"hi"}]})"),
         step(R"({"http":"POST","path":"/conformance/drop"})"), step(R"({"reconnected":true})"),
         step(R"({"invoke":"Echo","args":["again"],"result":"again"})"),
         step(R"({"expect":"Echoed","args":["again"]})")});
    if (full != 0) {
        fail(QStringLiteral("the client run failed (exit %1)").arg(full));
        return 1;
    }
    // With a token authenticate refuses, the client must fail to start with status 401, and the
    // hub sees no calls or connections from this run.
    const int refused = runNode(node, script,
                                {hubUrl, QStringLiteral("wrong-token"),
                                 step(R"({"expectStartError":"Status code '401'"})")});
    if (refused != 0) {
        fail(QStringLiteral("the refused-token run failed (exit %1)").arg(refused));
        return 1;
    }

    // The service side saw what the client did: two connections (one after the drop), both gone.
    const QStringList expectedCalls{QStringLiteral("Echo"), QStringLiteral("Notify"),
                                    QStringLiteral("Missing"), QStringLiteral("Echo")};
    if (backend.invoked != expectedCalls) {
        fail(QStringLiteral("hub saw calls %1").arg(backend.invoked.join(QLatin1Char(','))));
        return 1;
    }
    // The socket may close after node exits, so events are pumped for up to 5s until the hub has
    // no connections left.
    QDeadlineTimer settle(5000);
    while (hub.connectionCount() != 0 && !settle.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Exactly two connections: the first run's original and its reconnection; the refused run
    // never connects.
    if (backend.connections != 2 || hub.connectionCount() != 0) {
        fail(QStringLiteral("hub saw %1 connections, %2 still open")
                 .arg(backend.connections)
                 .arg(hub.connectionCount()));
        return 1;
    }
    std::printf("[conformance] passed\n");
    return 0;
}
