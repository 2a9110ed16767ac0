/*
 * Gives integration tests a client wired the way the app wires one, plus a fixture that drives a
 * local service process. TestClient's session reads time as wall clock plus clockOffset, and its
 * sign-out hooks only count their calls so tests can check them. ServiceFixture starts the
 * service, points Endpoints at its origin, and uses its control routes to move the clock, read or
 * clear recorded requests and post injections. uploadToSession posts a multipart form and waits on
 * a local event loop until it is answered or ten seconds pass.
 */
#include "ClientHarness.h"

#include "service/Endpoints.h"
#include "service/TokenExpiry.h"
#include "service/rest/AuthApi.h"

#include <QEventLoop>
#include <QHttpMultiPart>
#include <QJsonObject>
#include <QNetworkReply>
#include <QTimer>

namespace parlino::test {

using namespace parlino::service;

TestClient::TestClient()
{
    // advanceClocks raises clockOffset in step with the service clock, so token expiry checks see
    // the same time on both sides.
    session.clock = [this] { return currentEpochSeconds() + clockOffset; };
    session.reloadInterface = [this] { ++reloads; };
    session.stopRealtime = [this] { ++realtimeStops; };
    // The hook must return a task, so it counts the call and completes at once.
    session.restartRealtime = [this]() -> QCoro::Task<void> {
        ++realtimeRestarts;
        co_return;
    };
}

SessionResponse TestClient::signIn(const QString& identifier, const QString& password)
{
    const SessionResponse answer = PARLINO_OK(sync(authApi::login(api, identifier, password)));
    session.saveSession({answer.accessToken, answer.refreshToken, answer.user.toJson()});
    return answer;
}

QString TestClient::currentUserId() const
{
    const auto user = session.storedUser();
    return user ? user->value("id").toString() : QString();
}

void ServiceFixture::SetUp()
{
    service = std::make_unique<LocalServiceProcess>();
    // A failed assert in SetUp stops the test before its body runs, and the startup log goes into
    // the failure message.
    ASSERT_TRUE(service->isRunning()) << service->startupLog().toStdString();
    // The service origin is passed for both arguments, so every request the client builds goes to
    // the local service.
    Endpoints::overrideOrigins(service->origin(), service->origin());
}

std::unique_ptr<TestClient> ServiceFixture::signedIn(const QString& username)
{
    auto client = std::make_unique<TestClient>();
    client->signIn(username, service->demoPassword());
    return client;
}

void ServiceFixture::advanceClocks(TestClient& client, int seconds)
{
    const ControlAnswer answer =
        service->control("POST", "/control/clock/advance", QJsonObject{{"seconds", seconds}});
    ASSERT_EQ(answer.status, 200) << answer.json.toString().toStdString();
    // The assert returns before this line when the service refuses, so the client's offset only
    // moves when the service clock did.
    client.clockOffset += seconds;
}

QJsonArray ServiceFixture::recorded()
{
    return service->control("GET", "/control/requests").json.toArray();
}

int ServiceFixture::countRecorded(const QByteArray& method, const QString& apiPath)
{
    int count = 0;
    for (const QJsonValue& entry : recorded()) {
        const QJsonObject request = entry.toObject();
        // Recorded paths carry the /api prefix, so callers pass paths without it. For example,
        // countRecorded("GET", "/servers") matches a recorded GET of /api/servers.
        if (request.value("method").toString() == QLatin1String(method) &&
            request.value("path").toString() == "/api" + apiPath)
            ++count;
    }
    return count;
}

void ServiceFixture::clearRecorded()
{
    // Any status under 300 counts as cleared.
    ASSERT_LT(service->control("DELETE", "/control/requests").status, 300);
}

void ServiceFixture::inject(const QJsonObject& injection)
{
    const ControlAnswer answer = service->control("POST", "/control/inject", injection);
    ASSERT_LT(answer.status, 300) << answer.json.toString().toStdString();
}

int uploadToSession(QNetworkAccessManager& network, const UploadSession& session,
                    const QByteArray& bytes, const QString& fileName)
{
    // The form is created on the heap and reparented to the reply below, so it is freed when the
    // reply is.
    auto* form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    // Each session field becomes its own text part, placed before the file part.
    for (auto it = session.fields.begin(); it != session.fields.end(); ++it) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"%1\"").arg(it.key()));
        part.setBody(it.value().toString().toUtf8());
        form->append(part);
    }
    QHttpPart file;
    file.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QStringLiteral("form-data; name=\"file\"; filename=\"%1\"").arg(fileName));
    file.setBody(bytes);
    form->append(file);
    std::unique_ptr<QNetworkReply> reply(
        network.post(QNetworkRequest(QUrl(session.uploadUrl)), form));
    // The reply is deleted by the unique_ptr on return, taking the form with it.
    form->setParent(reply.get());
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // If the reply never finishes, the timer ends the wait. The status attribute is then unset and
    // toInt gives 0.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

} // namespace parlino::test
