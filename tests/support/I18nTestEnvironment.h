/*
 * Holds a chosen display language for the lifetime of one scope object. Construction saves the
 * current locale preference, then installs a system-language source that always answers
 * `systemTag` and sets `preference`. Destruction writes the saved preference back and resets the
 * source to empty.
 */
#pragma once

#include "TestUtil.h"
#include "i18n/Language.h"
#include "state/settings/SettingsStore.h"

#include <QString>
#include <optional>
#include <ostream>

namespace parlino::test {

// Pins the display language for one test: a system language and a preference, restored after.
class DisplayLanguageScope
{
public:
    DisplayLanguageScope(const QString& preference, std::optional<QString> systemTag)
        : m_previous(state::SettingsStore::shared().localePreference())
    {
        i18n::setSystemLanguageSource([systemTag] { return systemTag; });
        state::SettingsStore::shared().setLocalePreference(preference);
    }
    ~DisplayLanguageScope()
    {
        state::SettingsStore::shared().setLocalePreference(m_previous);
        i18n::setSystemLanguageSource({});
    }
    // Copying is deleted so that only one destructor restores the saved preference.
    DisplayLanguageScope(const DisplayLanguageScope&) = delete;
    DisplayLanguageScope& operator=(const DisplayLanguageScope&) = delete;

private:
    QString m_previous;
};

} // namespace parlino::test
