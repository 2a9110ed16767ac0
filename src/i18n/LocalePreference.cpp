#include "i18n/LocalePreference.h"

#include "i18n/Language.h"

namespace parlino::i18n {

LocalePreference& LocalePreference::instance()
{
    static LocalePreference preference;
    return preference;
}

void LocalePreference::push(const QString& preference)
{
    const QString next =
        isLocalePreference(preference) ? preference : kLocalePreferenceSystem.toString();
    if (next == m_value)
        return;
    m_value = next;
    emit changed();
}

void LocalePreference::request(const QString& preference)
{
    if (m_writer)
        m_writer(preference);
    else
        push(preference);
}

} // namespace parlino::i18n
