#include "NotificationSnaps.h"

#include "SnapDemoService.h"
#include "SnapRegistry.h"
#include "service/rest/NotificationApi.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QQmlComponent>
#include <QQuickItem>
#include <QTimer>
#include <cstdio>

namespace parlino::snapshot {

namespace {

// One JSON request to the service as another member would make it; null on any failure.
QJsonValue call(QNetworkAccessManager& network, const DemoService& service,
                const QByteArray& method, const QString& path, const QJsonObject& body,
                const QString& bearer = {})
{
    QNetworkRequest request(QUrl(service.origin + QStringLiteral("/api") + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    if (!bearer.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + bearer.toUtf8());
    const QByteArray payload =
        body.isEmpty() && method == "GET" ? QByteArray() : QJsonDocument(body).toJson();
    std::unique_ptr<QNetworkReply> reply(network.sendCustomRequest(request, method, payload));
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    if (!reply->isFinished() || reply->error() != QNetworkReply::NoError) {
        std::fprintf(stderr, "%s %s failed\n", method.constData(), qPrintable(path));
        return QJsonValue::Null;
    }
    return QJsonDocument::fromJson(reply->readAll()).object();
}

QJsonValue callArray(QNetworkAccessManager& network, const DemoService& service,
                     const QString& path, const QString& bearer)
{
    QNetworkRequest request(QUrl(service.origin + QStringLiteral("/api") + path));
    request.setRawHeader("Authorization", "Bearer " + bearer.toUtf8());
    std::unique_ptr<QNetworkReply> reply(network.get(request));
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    if (!reply->isFinished() || reply->error() != QNetworkReply::NoError)
        return QJsonValue::Null;
    return QJsonDocument::fromJson(reply->readAll()).array();
}

QString tokenOf(QNetworkAccessManager& network, const DemoService& service, const QString& who)
{
    return call(network, service, "POST", QStringLiteral("/auth/login"),
                QJsonObject{{"identifier", who}, {"password", service.password}})
        .toObject()
        .value("accessToken")
        .toString();
}

// A mention, a reply and a reaction for the demo user from three other members, so the center
// has fresh unread entries of several kinds beside the seeded ones.
bool raiseNotifications(const DemoService& service, const QString& demoUserId)
{
    QNetworkAccessManager network;
    const QString demo = tokenOf(network, service, service.identifier);
    const QString ada = tokenOf(network, service, QStringLiteral("ada"));
    const QString linus = tokenOf(network, service, QStringLiteral("linus"));
    const QString grace = tokenOf(network, service, QStringLiteral("grace"));
    if (demo.isEmpty() || ada.isEmpty() || linus.isEmpty() || grace.isEmpty())
        return false;
    QString general;
    for (const QJsonValue& server : callArray(network, service, "/servers", demo).toArray()) {
        const QString serverId = server.toObject().value("id").toString();
        for (const QJsonValue& channel :
             callArray(network, service, "/servers/" + serverId + "/channels", demo).toArray()) {
            if (general.isEmpty() && channel.toObject().value("name") == QLatin1String("general"))
                general = channel.toObject().value("id").toString();
        }
    }
    if (general.isEmpty())
        return false;
    const QString messages = "/channels/" + general + "/messages";
    const QString mine =
        call(network, service, "POST", messages,
             QJsonObject{{"content", "Release notes for 0.9 are up, feedback welcome."}}, demo)
            .toObject()
            .value("id")
            .toString();
    if (mine.isEmpty())
        return false;
    call(network, service, "PUT", messages + "/" + mine + "/reactions/me",
         QJsonObject{{"unicodeEmoji", "🎉"}}, grace);
    call(network, service, "POST", messages,
         QJsonObject{{"content", "Looks good. One question on the migration section."},
                     {"replyToMessageId", mine}},
         linus);
    call(network, service, "POST", messages,
         QJsonObject{{"content",
                      "<@" + demoUserId + "> can you take the voice check before Friday's call?"}},
         ada);
    return true;
}

// The demo workspace with the notification center open; `empty` clears the list first.
std::unique_ptr<QQuickWindow> centerWindow(QQmlEngine& engine, AppContext& app, bool empty)
{
    auto window = std::make_unique<QQuickWindow>();
    DemoService service;
    if (!signInDemoContext(app, window.get(), &service))
        return nullptr;
    if (!empty && !raiseNotifications(service, app.state().auth.user()->id))
        std::fprintf(stderr, "the demo notifications could not be raised\n");

    if (!loadWorkspaceFrame(engine, *window))
        return nullptr;
    // The start-up load has put the center into the store; the empty view clears it.
    if (empty)
        app.state().notifications.applyCenterSnapshot({}, {}, 0);
    QQuickItem* launcher = findItem(window->contentItem(), QStringLiteral("notificationLauncher"));
    if (!launcher) {
        std::fprintf(stderr, "the notification launcher is not in the workspace\n");
        return nullptr;
    }
    QMetaObject::invokeMethod(launcher, "openPanel");
    return window;
}

} // namespace

void registerNotificationSnaps(SnapRegistry& registry)
{
    registry.add(
        QStringLiteral("notifications"),
        QStringLiteral("the notification center over the demo workspace"),
        [](QQmlEngine& engine, AppContext& app) { return centerWindow(engine, app, false); });
    registry.add(
        QStringLiteral("notifications-empty"),
        QStringLiteral("the notification center with nothing in it"),
        [](QQmlEngine& engine, AppContext& app) { return centerWindow(engine, app, true); });
}

} // namespace parlino::snapshot
