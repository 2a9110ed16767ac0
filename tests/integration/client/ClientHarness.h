#pragma once

#include "LocalServiceProcess.h"
#include "service/ApiClient.h"
#include "service/SecretStore.h"
#include "service/Session.h"
#include "service/records/MiscRecords.h"
#include "service/records/UserRecords.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace parlino::test {

// One signed-in (or signed-out) client as the app wires it: a keychain, a session and the shared
// REST client over a real network manager. Its clock runs ahead of wall time by clockOffset so a
// test can move it together with the service's clock; hooks count sign-out effects.
class TestClient
{
public:
    TestClient();

    service::MemorySecretStore secrets;
    QNetworkAccessManager network;
    service::Session session{secrets, network};
    service::ApiClient api{session, network};

    double clockOffset = 0;
    int reloads = 0;
    int realtimeStops = 0;
    int realtimeRestarts = 0;

    // Signs in through authApi and stores the session; fails the test when it cannot.
    service::SessionResponse signIn(const QString& identifier, const QString& password);
    QString currentUserId() const;
};

// The service, a fresh demo seed, with its origin installed for the client.
class ServiceFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    // Makes another client for a demo user (they all share the demo password).
    std::unique_ptr<TestClient> signedIn(const QString& username);
    // Moves the service clock and the client's clock forward together.
    void advanceClocks(TestClient& client, int seconds);

    // Requests the service recorded, and how many matched method and path (under /api).
    QJsonArray recorded();
    int countRecorded(const QByteArray& method, const QString& apiPath);
    void clearRecorded();
    void inject(const QJsonObject& injection);

    std::unique_ptr<LocalServiceProcess> service;
};

// Sends a file to a presigned form upload the way the host's transfer does: the session's fields
// first, then the file. Gives the HTTP status.
int uploadToSession(QNetworkAccessManager& network, const service::UploadSession& session,
                    const QByteArray& bytes, const QString& fileName);

// Runs a task to its end on the event loop and gives its value (QCoro::waitFor needs a
// default-constructible value, which Result is not).
template <typename T> T sync(QCoro::Task<T>&& task)
{
    std::optional<T> out;
    QCoro::waitFor([](QCoro::Task<T> running, std::optional<T>& into) -> QCoro::Task<void> {
        into.emplace(co_await running);
    }(std::move(task), out));
    return std::move(*out);
}

// Waits for tasks that were started together (tasks start when created).
template <typename T> std::vector<T> awaitAll(std::vector<QCoro::Task<T>>& tasks)
{
    std::vector<T> results;
    results.reserve(tasks.size());
    for (auto& task : tasks)
        results.push_back(sync(std::move(task)));
    return results;
}

// Unwraps a result or fails the test with the service's answer (the throw ends the test).
template <typename T> T unwrap(service::Result<T>&& result, const char* expression)
{
    if (!result.ok()) {
        const service::ApiError& e = result.error();
        ADD_FAILURE() << expression << " failed: " << e.status << ' ' << e.code.toStdString() << ' '
                      << e.message.toStdString();
        throw std::runtime_error(expression);
    }
    return std::move(result).value();
}
#define PARLINO_OK(expr) ::parlino::test::unwrap((expr), #expr)

} // namespace parlino::test
