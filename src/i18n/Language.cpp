#include "i18n/Language.h"

#include "i18n/LocalePreference.h"

#include <QLocale>

namespace parlino::i18n {

namespace {

std::function<std::optional<QString>()>& systemLanguageSource()
{
    static std::function<std::optional<QString>()> source;
    return source;
}

} // namespace

QString languageCode(Language language)
{
    return language == Language::En ? QStringLiteral("en") : QStringLiteral("tr");
}

std::optional<Language> parseLanguage(QStringView code)
{
    if (code == u"en")
        return Language::En;
    if (code == u"tr")
        return Language::Tr;
    return std::nullopt;
}

bool isLocalePreference(QStringView preference)
{
    return preference == kLocalePreferenceSystem || parseLanguage(preference).has_value();
}

Language detectLocale(const std::optional<QString>& systemTag)
{
    const QString tag = systemTag.value_or(QString()).trimmed().toLower();
    return tag.startsWith(u"en") ? Language::En : Language::Tr;
}

Language resolveLocale(QStringView preference, const std::optional<QString>& systemTag)
{
    if (auto language = parseLanguage(preference))
        return *language;
    return detectLocale(systemTag);
}

Language currentLocale()
{
    return resolveLocale(LocalePreference::instance().value(), systemLanguageTag());
}

QString toIntlLocale(Language language)
{
    return language == Language::Tr ? QStringLiteral("tr-TR") : QStringLiteral("en-US");
}

std::optional<QString> systemLanguageTag()
{
    if (const auto& source = systemLanguageSource())
        return source();
    const QStringList languages = QLocale::system().uiLanguages();
    if (languages.isEmpty())
        return std::nullopt;
    return languages.first();
}

void setSystemLanguageSource(std::function<std::optional<QString>()> source)
{
    systemLanguageSource() = std::move(source);
}

} // namespace parlino::i18n
