#pragma once

#include <QString>
#include <QStringView>
#include <functional>
#include <optional>

namespace parlino::i18n {

// The two display languages. Turkish is the reference: every other system language shows it.
enum class Language { En, Tr };

// "en" or "tr".
QString languageCode(Language language);
// "en" and "tr" (exactly); anything else is not a display language.
std::optional<Language> parseLanguage(QStringView code);

// The stored choice: "system", "tr" or "en".
inline constexpr QStringView kLocalePreferenceSystem = u"system";
bool isLocalePreference(QStringView preference);

// A system tag starting with "en" (after trimming, any case) gives English; anything else Turkish.
Language detectLocale(const std::optional<QString>& systemTag);
// "en" and "tr" win; "system" and anything unknown follow the system language.
Language resolveLocale(QStringView preference, const std::optional<QString>& systemTag);
// The pushed-in preference, system language read now.
Language currentLocale();
// "en-US" or "tr-TR": the tag for dates, numbers, collation and case mapping.
QString toIntlLocale(Language language);

// The first of the platform's preferred UI languages, or nothing.
std::optional<QString> systemLanguageTag();
// Replaces where the system language comes from (tests, and platforms that report it elsewhere);
// an empty function restores the platform's answer.
void setSystemLanguageSource(std::function<std::optional<QString>()> source);

} // namespace parlino::i18n
