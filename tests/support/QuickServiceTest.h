#pragma once

// One interface of the client against its own local service, with a QML engine and room for a
// window: what the Qt Quick suites of the views start from. Any QML warning fails the test
// unless the suite expects it.

#include "LocalServiceProcess.h"
#include "TestUtil.h"
#include "context/AppContext.h"
#include "host/HostApp.h"
#include "i18n/Language.h"
#include "service/Endpoints.h"
#include "service/SecretStore.h"
#include "service/rest/AuthApi.h"
#include "state/AppState.h"
#include "state/settings/SettingsStore.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QQmlEngine>
#include <QQuickWindow>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace parlino::test {

class QuickServiceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        i18n::setSystemLanguageSource([] { return std::optional<QString>("en-US"); });
        state::SettingsStore::shared().setLocalePreference(QStringLiteral("en"));
        m_service = std::make_unique<LocalServiceProcess>();
        ASSERT_TRUE(m_service->isRunning()) << m_service->startupLog().toStdString();
        service::Endpoints::overrideOrigins(m_service->origin(), m_service->origin());
        m_app = std::make_unique<context::AppContext>(m_secrets, desktop());
        m_engine = host::createEngine();
        m_app->attach(*m_engine);
    }

    void TearDown() override
    {
        m_window.reset();
        m_engine.reset();
        m_app.reset();
        m_service.reset();
        i18n::setSystemLanguageSource({});
        QStringList warnings = m_warnings.warnings();
        warnings.removeIf([this](const QString& line) { return expectedWarning(line); });
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
    }

    // What the interface gets from around it; a suite may give it more (a media stack).
    virtual context::Desktop desktop() { return {}; }

    // Lines a suite expects, such as its own areas' logs where it makes the service fail.
    virtual bool expectedWarning(const QString&) const { return false; }

    // Signs the interface in as a demo user, as the sign-in view would.
    void signIn(const QString& identifier = QStringLiteral("demo"))
    {
        std::optional<service::Result<service::SessionResponse>> answer;
        QCoro::waitFor(
            [](service::ApiClient& api, QString name, QString password,
               std::optional<service::Result<service::SessionResponse>>& out) -> QCoro::Task<> {
                out = co_await service::authApi::login(api, name, password);
            }(m_app->api(), identifier, m_service->demoPassword(), answer));
        ASSERT_TRUE(answer && answer->ok());
        m_app->state().auth.setAuth(answer->value().user, answer->value().accessToken,
                                    answer->value().refreshToken);
    }

    // A bearer token for a demo user, for acting through the service's REST interface.
    QString tokenOf(const QString& identifier)
    {
        const auto answer = m_service->service(
            "POST", "/api/auth/login",
            QJsonObject{{"identifier", identifier}, {"password", m_service->demoPassword()}});
        EXPECT_EQ(answer.status, 200);
        return answer.json.toObject().value("accessToken").toString();
    }

    WarningCollector m_warnings;
    service::MemorySecretStore m_secrets;
    std::unique_ptr<LocalServiceProcess> m_service;
    std::unique_ptr<context::AppContext> m_app;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
};

} // namespace parlino::test
