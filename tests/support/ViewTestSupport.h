/*
 * Scaffolding for tests that need English texts or a running local service. EnglishScope forces
 * the language to English for its lifetime and then restores the saved locale preference.
 * ServiceSuite starts one service process per suite, points the client's origins at it, and gives
 * each test fixture an EnglishScope of its own.
 */
#pragma once

#include "i18n/Language.h"
#include "service/Endpoints.h"
#include "state/settings/SettingsStore.h"

#include <LocalServiceProcess.h>
#include <QString>
#include <TestUtil.h>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

namespace parlino::test {

// English texts for the assertions, whatever the machine's language.
class EnglishScope
{
public:
    // The previous preference is read before it is overwritten, so the destructor can put it back.
    EnglishScope()
        : m_previous(state::SettingsStore::shared().localePreference())
    {
        i18n::setSystemLanguageSource([] { return std::optional<QString>(QStringLiteral("en")); });
        state::SettingsStore::shared().setLocalePreference(QStringLiteral("en"));
    }
    ~EnglishScope()
    {
        state::SettingsStore::shared().setLocalePreference(m_previous);
        // Passing an empty function removes the language override again; this happens after the
        // preference has been restored.
        i18n::setSystemLanguageSource({});
    }
    EnglishScope(const EnglishScope&) = delete;
    EnglishScope& operator=(const EnglishScope&) = delete;

private:
    QString m_previous;
};

// One local service for a whole suite; the client is pointed at it.
class ServiceSuite : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_service = std::make_unique<LocalServiceProcess>();
        // If the service failed to start, the assertion stops suite setup and prints the service's
        // startup log.
        ASSERT_TRUE(s_service->isRunning()) << s_service->startupLog().toStdString();
        service::Endpoints::overrideOrigins(s_service->origin(), s_service->origin());
    }
    static void TearDownTestSuite() { s_service.reset(); }
    void TearDown() override
    {
        // Sends DELETE to the service's injection control path after each test, so one test's
        // injections are not left on the shared service for the next.
        if (s_service)
            s_service->control("DELETE", QStringLiteral("/control/inject"));
    }

    static LocalServiceProcess& service() { return *s_service; }

    // Shared by all tests of the suite; TearDownTestSuite destroys the process object.
    inline static std::unique_ptr<LocalServiceProcess> s_service;
    EnglishScope m_english;
};

} // namespace parlino::test
