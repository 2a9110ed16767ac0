#include "i18n/Language.h"

#include "I18nTestEnvironment.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace parlino::i18n;

namespace {

struct DetectCase
{
    std::optional<QString> systemTag;
    Language expected;
};

class DetectLocale : public testing::TestWithParam<DetectCase>
{
};

TEST_P(DetectLocale, EnglishOnlyForEnglishTags)
{
    const auto& c = GetParam();
    EXPECT_EQ(detectLocale(c.systemTag), c.expected)
        << c.systemTag.value_or("<none>").toStdString();
    EXPECT_EQ(resolveLocale(u"system", c.systemTag), c.expected);
}

INSTANTIATE_TEST_SUITE_P(SystemTags, DetectLocale,
                         testing::Values(DetectCase{QStringLiteral("en-GB"), Language::En},
                                         DetectCase{QStringLiteral("EN"), Language::En},
                                         DetectCase{QStringLiteral("  en-US \t"), Language::En},
                                         DetectCase{QStringLiteral("tr-TR"), Language::Tr},
                                         DetectCase{QStringLiteral("de-DE"), Language::Tr},
                                         DetectCase{QStringLiteral(""), Language::Tr},
                                         DetectCase{std::nullopt, Language::Tr}));

TEST(ResolveLocale, ExplicitPreferenceWinsOverTheSystem)
{
    EXPECT_EQ(resolveLocale(u"tr", QStringLiteral("en-US")), Language::Tr);
    EXPECT_EQ(resolveLocale(u"en", QStringLiteral("tr-TR")), Language::En);
    EXPECT_EQ(resolveLocale(u"en", std::nullopt), Language::En);
    // A preference the interface never writes follows the system.
    EXPECT_EQ(resolveLocale(u"fr", QStringLiteral("en-US")), Language::En);
    EXPECT_EQ(resolveLocale(u"fr", QStringLiteral("fr-FR")), Language::Tr);
}

TEST(ToIntlLocale, GivesTheFormattingTag)
{
    EXPECT_EQ(toIntlLocale(Language::Tr), u"tr-TR");
    EXPECT_EQ(toIntlLocale(Language::En), u"en-US");
}

TEST(CurrentLocale, ReadsThePreferenceAndTheSystemLanguageAtEachCall)
{
    parlino::test::DisplayLanguageScope scope(QStringLiteral("system"), QStringLiteral("en-US"));
    EXPECT_EQ(currentLocale(), Language::En);
    setSystemLanguageSource([] { return std::optional<QString>(QStringLiteral("tr-TR")); });
    EXPECT_EQ(currentLocale(), Language::Tr);
    parlino::state::SettingsStore::shared().setLocalePreference(QStringLiteral("en"));
    EXPECT_EQ(currentLocale(), Language::En);
}

TEST(SystemLanguageTag, ComesFromThePlatformByDefault)
{
    setSystemLanguageSource({});
    const QStringList languages = QLocale::system().uiLanguages();
    const auto tag = systemLanguageTag();
    if (languages.isEmpty())
        EXPECT_FALSE(tag.has_value());
    else
        EXPECT_EQ(tag, languages.first());
}

} // namespace
