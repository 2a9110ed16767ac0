#include "I18nTestEnvironment.h"
#include "i18n/Dictionary.h"
#include "i18n/MessageTemplates.h"

#include <QFile>
#include <QJsonObject>
#include <QSet>
#include <QTextStream>
#include <TestUtil.h>
#include <cmath>
#include <gtest/gtest.h>

using namespace parlino::i18n;

namespace {

// Real texts of the templates these tests exercise, plus a few made-up keys for the fallbacks.
Dictionary sampleDictionary()
{
    const QJsonObject english{
        {"common.membersCount", "{count} members"},
        {"moderation.toast.userBlocked", "{name} was blocked"},
        {"notifications.headline.tag", "{actor} mentioned you"},
        {"signalr.voicePingInvite", "{actor} invites you to {label}"},
        {"settings.audio.inputGain", "Input gain · %{value}"},
        {"serverSettings.invites.uses", "Uses: {used} / {max}"},
        {"serverSettings.invites.lifetimeDaysHours", "{days}d {hours}h left"},
        {"app.updater.installingTitle", "Updating Parlino · v{version}"},
        {"sample.plainWithSlot", "Hello {who}!"},
        {"sample.plain", "No {slots here"},
        {"sample.emptyEnglish", ""},
        {"sample.both", "English"},
    };
    const QJsonObject turkish{
        {"common.membersCount", "{count} üye"},
        {"notifications.headline.tag", "{actor} senden bahsetti"},
        {"serverSettings.invites.uses", "Kullanım: {used} / {max}"},
        {"sample.both", "Türkçe"},
        {"sample.onlyTurkish", "Yalnızca Türkçe"},
        {"sample.emptyEnglish", "Boş değil"},
    };
    return Dictionary(english, turkish);
}

TEST(Lookup, FallsBackToTurkishKeyByKey)
{
    const Dictionary dictionary = sampleDictionary();
    auto both = dictionary.lookup(Language::En, QStringLiteral("sample.both"));
    ASSERT_TRUE(both);
    EXPECT_EQ(both->text, u"English");
    EXPECT_EQ(both->language, Language::En);

    auto onlyTurkish = dictionary.lookup(Language::En, QStringLiteral("sample.onlyTurkish"));
    ASSERT_TRUE(onlyTurkish);
    EXPECT_EQ(onlyTurkish->text, u"Yalnızca Türkçe");
    EXPECT_EQ(onlyTurkish->language, Language::Tr);
    EXPECT_EQ(dictionary.translateIn(Language::En, QStringLiteral("sample.onlyTurkish")),
              u"Yalnızca Türkçe");

    EXPECT_FALSE(dictionary.lookup(Language::En, QStringLiteral("sample.nowhere")));
    EXPECT_FALSE(dictionary.lookup(Language::Tr, QStringLiteral("sample.both.missing")));
}

TEST(Lookup, MissingOrEmptyTextShowsTheKey)
{
    const Dictionary dictionary = sampleDictionary();
    EXPECT_EQ(dictionary.translateIn(Language::En, QStringLiteral("sample.nowhere")),
              u"sample.nowhere");
    EXPECT_EQ(dictionary.translateIn(Language::Tr, QStringLiteral("sample.nowhere")),
              u"sample.nowhere");
    // An empty text is an entry, but not one worth showing.
    EXPECT_EQ(dictionary.translateIn(Language::En, QStringLiteral("sample.emptyEnglish")),
              u"sample.emptyEnglish");
}

TEST(Lookup, NonTextEntriesAreSkipped)
{
    const Dictionary dictionary(QJsonObject{{"a", 5}, {"b", "B"}}, QJsonObject{{"a", "A-tr"}});
    EXPECT_EQ(dictionary.translateIn(Language::En, QStringLiteral("a")), u"A-tr");
    EXPECT_EQ(dictionary.translateIn(Language::En, QStringLiteral("b")), u"B");
}

struct FillCase
{
    const char* name;
    Language language;
    const char* key;
    QVariantMap values;
    const char* expected;
};

class Filling : public testing::TestWithParam<FillCase>
{
};

TEST_P(Filling, FollowsTheTemplateRule)
{
    const auto& c = GetParam();
    const Dictionary dictionary = sampleDictionary();
    EXPECT_EQ(dictionary.translateIn(c.language, QString::fromUtf8(c.key), c.values).toStdString(),
              c.expected);
}

const QVariant kNull = QVariant::fromValue(nullptr);

INSTANTIATE_TEST_SUITE_P(
    Templates, Filling,
    testing::Values(
        FillCase{"CountGiven", Language::En, "common.membersCount", {{"count", 3}}, "3 members"},
        FillCase{"CountMissing", Language::En, "common.membersCount", {}, "0 members"},
        FillCase{"CountNull", Language::Tr, "common.membersCount", {{"count", kNull}}, "0 üye"},
        FillCase{"CountDouble", Language::En, "common.membersCount", {{"count", 2.0}}, "2 members"},
        FillCase{
            "CountFraction", Language::En, "common.membersCount", {{"count", 2.5}}, "2.5 members"},
        FillCase{"CountZero", Language::En, "common.membersCount", {{"count", 0}}, "0 members"},
        FillCase{"NameMissing", Language::En, "moderation.toast.userBlocked", {}, " was blocked"},
        FillCase{"NameGiven",
                 Language::En,
                 "moderation.toast.userBlocked",
                 {{"name", "deniz"}},
                 "deniz was blocked"},
        FillCase{"DaysHoursMissing",
                 Language::En,
                 "serverSettings.invites.lifetimeDaysHours",
                 {},
                 "0d 0h left"},
        FillCase{"HeadlineActorMissing",
                 Language::En,
                 "notifications.headline.tag",
                 {},
                 "Someone mentioned you"},
        FillCase{"HeadlineActorMissingTr",
                 Language::Tr,
                 "notifications.headline.tag",
                 {},
                 "Birisi senden bahsetti"},
        FillCase{"HeadlineActorGiven",
                 Language::En,
                 "notifications.headline.tag",
                 {{"actor", "Ada"}},
                 "Ada mentioned you"},
        FillCase{"OtherActorMissingIsEmpty",
                 Language::En,
                 "signalr.voicePingInvite",
                 {{"label", "Lobby"}},
                 " invites you to Lobby"},
        FillCase{
            "PercentageMissing", Language::En, "settings.audio.inputGain", {}, "Input gain · %0"},
        FillCase{"UsesWithMaximum",
                 Language::En,
                 "serverSettings.invites.uses",
                 {{"used", 3}, {"max", 10}},
                 "Uses: 3 / 10"},
        FillCase{"UsesUnlimited",
                 Language::En,
                 "serverSettings.invites.uses",
                 {{"used", 3}},
                 "Uses: 3 / unlimited"},
        FillCase{"UsesNullMaximum",
                 Language::En,
                 "serverSettings.invites.uses",
                 {{"used", 3}, {"max", kNull}},
                 "Uses: 3 / unlimited"},
        FillCase{"UsesEmptyMaximum",
                 Language::En,
                 "serverSettings.invites.uses",
                 {{"used", 3}, {"max", ""}},
                 "Uses: 3 / unlimited"},
        FillCase{"UsesUnlimitedTr",
                 Language::Tr,
                 "serverSettings.invites.uses",
                 {{"used", 0}},
                 "Kullanım: 0 / sınırsız"},
        FillCase{"UsesNothingGiven",
                 Language::En,
                 "serverSettings.invites.uses",
                 {},
                 "Uses:  / unlimited"},
        FillCase{"InstallingWithVersion",
                 Language::En,
                 "app.updater.installingTitle",
                 {{"version", "0.2.0"}},
                 "Updating Parlino · v0.2.0"},
        FillCase{"InstallingWithoutVersion",
                 Language::En,
                 "app.updater.installingTitle",
                 {},
                 "Updating Parlino"},
        FillCase{"InstallingEmptyVersion",
                 Language::En,
                 "app.updater.installingTitle",
                 {{"version", ""}},
                 "Updating Parlino"},
        FillCase{
            "PlainSlotGiven", Language::En, "sample.plainWithSlot", {{"who", "Ece"}}, "Hello Ece!"},
        FillCase{"PlainSlotMissing", Language::En, "sample.plainWithSlot", {}, "Hello !"},
        FillCase{
            "PlainBoolean", Language::En, "sample.plainWithSlot", {{"who", true}}, "Hello true!"},
        FillCase{"PlainUnclosedBraceKept",
                 Language::En,
                 "sample.plain",
                 {{"slots", "x"}},
                 "No {slots here"}),
    [](const testing::TestParamInfo<FillCase>& testCase) {
        return std::string(testCase.param.name);
    });

TEST(Filling, InstallingTitleWithoutSlotGetsTheVersionAppended)
{
    const Dictionary dictionary(QJsonObject{{"app.updater.installingTitle", "Updating Parlino"}},
                                QJsonObject{});
    EXPECT_EQ(dictionary.translateIn(Language::En, QStringLiteral("app.updater.installingTitle"),
                                     {{"version", "1.4.0"}}),
              u"Updating Parlino · v1.4.0");
    EXPECT_EQ(dictionary.translateIn(Language::En, QStringLiteral("app.updater.installingTitle")),
              u"Updating Parlino");
}

TEST(Filling, TurkishFallbackUsesTurkishWords)
{
    // The English table lacks the entry, so the Turkish text and its "Birisi" are used together.
    const Dictionary dictionary(QJsonObject{},
                                QJsonObject{{"notifications.headline.reply", "{actor} yanıtladı"}});
    EXPECT_EQ(dictionary.translateIn(Language::En, QStringLiteral("notifications.headline.reply")),
              u"Birisi yanıtladı");
}

TEST(MessageValueText, ReadsLikeText)
{
    EXPECT_EQ(messageValueText(QVariant()), std::nullopt);
    EXPECT_EQ(messageValueText(kNull), std::nullopt);
    EXPECT_EQ(messageValueText(QVariant(QString())), QString());
    EXPECT_EQ(messageValueText(42), u"42");
    EXPECT_EQ(messageValueText(1e21), u"1e+21");
    EXPECT_EQ(messageValueText(0.1), u"0.1");
    EXPECT_EQ(messageValueText(std::nan("")), u"NaN");
}

TEST(Templates, TableMatchesTheKeyList)
{
    QFile file(parlino::test::sourcePath(QStringLiteral("tests/fixtures/i18n/keys.txt")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    QSet<QString> keys;
    QTextStream stream(&file);
    while (!stream.atEnd())
        keys.insert(stream.readLine().trimmed());

    const auto templates = allTemplates();
    EXPECT_EQ(templates.size(), 116u);
    for (std::size_t i = 0; i < templates.size(); ++i) {
        const QString key =
            QString::fromLatin1(templates[i].key.data(), qsizetype(templates[i].key.size()));
        EXPECT_TRUE(keys.contains(key)) << key.toStdString();
        EXPECT_EQ(findTemplate(key), &templates[i]) << key.toStdString();
        EXPECT_FALSE(templates[i].values[0].empty()) << key.toStdString();
        if (i > 0) {
            EXPECT_LT(templates[i - 1].key, templates[i].key);
        }
    }
    EXPECT_EQ(findTemplate(u"common.add"), nullptr);
    EXPECT_EQ(findTemplate(u"zzz"), nullptr);
    EXPECT_EQ(findTemplate(u""), nullptr);
}

TEST(Translate, FollowsTheCurrentDisplayLanguage)
{
    const QString key = QStringLiteral("errors.common.unexpected");
    {
        parlino::test::DisplayLanguageScope scope(QStringLiteral("system"),
                                                  QStringLiteral("en-US"));
        EXPECT_EQ(translate(key), u"An unexpected error occurred.");
        parlino::state::SettingsStore::shared().setLocalePreference(QStringLiteral("tr"));
        EXPECT_EQ(translate(key), translateIn(Language::Tr, key));
    }
    EXPECT_NE(translateIn(Language::Tr, key), translateIn(Language::En, key));
    EXPECT_EQ(translate(QStringLiteral("no.such.key")), u"no.such.key");
}

} // namespace
