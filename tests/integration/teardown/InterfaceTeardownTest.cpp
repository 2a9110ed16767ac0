#include "LocalServiceProcess.h"
#include "TestUtil.h"
#include "context/AppContext.h"
#include "service/Endpoints.h"
#include "service/SecretStore.h"
#include "service/Session.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <memory>

using namespace parlino;
using parlino::test::LocalServiceProcess;
using parlino::test::waitUntil;

namespace {

struct Outcome
{
    bool finished = false;
    int status = -1;
    bool signedOut = false;
};

// One REST call as a view would make it; `outcome` outlives the interface, so the coroutine
// may write it after the interface is gone.
QCoro::Task<> callApi(service::ApiClient* api, QString path, std::shared_ptr<Outcome> outcome)
{
    auto result = co_await api->get(path);
    outcome->status = result.ok() ? result.value().status : result.error().status;
    outcome->signedOut = !result.ok() && result.error().signedOut;
    outcome->finished = true;
}

class InterfaceTeardownTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_service.isRunning()) << m_service.startupLog().toStdString();
        service::Endpoints::overrideOrigins(m_service.origin(), m_service.origin());
        const auto login = m_service.service("POST", "/api/auth/login",
                                             QJsonObject{{"identifier", m_service.demoIdentifier()},
                                                         {"password", m_service.demoPassword()}});
        ASSERT_EQ(login.status, 200);
        const auto record = service::SessionRecord::fromJson(login.json);
        ASSERT_TRUE(record);
        m_stored = QJsonDocument(record->toJson()).toJson(QJsonDocument::Compact);
        m_secrets.write(QString::fromLatin1(service::Session::kSecretKey), m_stored);
    }

    bool serviceReceived(const QString& path)
    {
        const auto requests = m_service.control("GET", "/control/requests").json.toArray();
        for (const QJsonValue& request : requests) {
            if (request.toObject().value("path").toString() == path)
                return true;
        }
        return false;
    }

    LocalServiceProcess m_service;
    service::MemorySecretStore m_secrets;
    QByteArray m_stored;
};

TEST_F(InterfaceTeardownTest, DroppingTheInterfaceEndsRequestsInFlight)
{
    const struct
    {
        const char* name;
        bool expireTokens;    // the call meets a 401 and waits on the refresh instead
        const char* heldPath; // the service holds this request back
    } cases[] = {
        {"a plain request", false, "/api/users/me/emojis"},
        {"a request waiting on the token refresh", true, "/api/auth/refresh"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(m_service.control("DELETE", "/control/requests").status, 204);
        ASSERT_EQ(m_service
                      .control("POST", "/control/inject",
                               QJsonObject{{"path", c.heldPath}, {"delayMs", 60000}})
                      .status,
                  204);
        if (c.expireTokens) {
            ASSERT_EQ(m_service.control("POST", "/control/tokens/expire").status, 204);
        }

        auto context = std::make_unique<context::AppContext>(m_secrets);
        ASSERT_TRUE(context->authenticated());
        auto outcome = std::make_shared<Outcome>();
        auto call = callApi(&context->api(), QStringLiteral("/users/me/emojis"), outcome);
        ASSERT_TRUE(
            waitUntil([&] { return serviceReceived(QString::fromLatin1(c.heldPath)); }, 10000));
        EXPECT_FALSE(outcome->finished);

        context.reset();
        // The awaiting coroutine ran to its end during the drop, as a network failure.
        EXPECT_TRUE(outcome->finished);
        EXPECT_EQ(outcome->status, 0);
        // Being cut short is not a failed session: nobody is signed out.
        EXPECT_FALSE(outcome->signedOut);
        EXPECT_EQ(m_secrets.read(QString::fromLatin1(service::Session::kSecretKey)), m_stored);

        // Events left over from the dropped interface find nothing to touch.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        ASSERT_EQ(m_service.control("DELETE", "/control/inject").status, 204);
    }
}

TEST_F(InterfaceTeardownTest, AnInterfaceBuiltAfterADropWorks)
{
    ASSERT_EQ(m_service
                  .control("POST", "/control/inject",
                           QJsonObject{
                               {"path", "/api/users/me/emojis"}, {"delayMs", 60000}, {"times", 1}})
                  .status,
              204);
    auto first = std::make_unique<context::AppContext>(m_secrets);
    auto held = std::make_shared<Outcome>();
    auto heldCall = callApi(&first->api(), QStringLiteral("/users/me/emojis"), held);
    ASSERT_TRUE(waitUntil([&] { return serviceReceived("/api/users/me/emojis"); }, 10000));
    first.reset();
    ASSERT_TRUE(held->finished);

    context::AppContext second(m_secrets);
    EXPECT_TRUE(second.authenticated());
    auto fresh = std::make_shared<Outcome>();
    auto freshCall = callApi(&second.api(), QStringLiteral("/users/me/emojis"), fresh);
    ASSERT_TRUE(waitUntil([&] { return fresh->finished; }, 10000));
    EXPECT_EQ(fresh->status, 200);
}

} // namespace
