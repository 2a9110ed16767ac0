#include "i18n/TextCompare.h"

#include <QStringList>
#include <algorithm>
#include <gtest/gtest.h>

using namespace parlino::i18n;

namespace {

int sign(int value)
{
    return (value > 0) - (value < 0);
}

struct CompareCase
{
    const char* name;
    Language language;
    const char* left;
    const char* right;
    int expected; // -1, 0 or 1
};

class CompareText : public testing::TestWithParam<CompareCase>
{
};

TEST_P(CompareText, OrdersLikeTheLanguage)
{
    const auto& c = GetParam();
    const QString left = QString::fromUtf8(c.left);
    const QString right = QString::fromUtf8(c.right);
    EXPECT_EQ(sign(compareText(left, right, c.language)), c.expected);
    EXPECT_EQ(sign(compareText(right, left, c.language)), -c.expected);
    // Sort keys give the same order, ties included.
    EXPECT_EQ(sign(textSortKey(left, c.language).compare(textSortKey(right, c.language))),
              c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, CompareText,
    testing::Values(CompareCase{"CaseIgnored", Language::En, "alpha", "Alpha", 0},
                    CompareCase{"CaseIgnoredTr", Language::Tr, "alpha", "ALPHA", 0},
                    CompareCase{"AccentsIgnored", Language::En, "résumé", "resume", 0},
                    CompareCase{"DigitsAsNumbers", Language::En, "item 9", "item 10", -1},
                    CompareCase{"DigitsAsNumbersTr", Language::Tr, "oda 2", "oda 10", -1},
                    CompareCase{"CedillaIsALetterInTurkish", Language::Tr, "ç", "c", 1},
                    CompareCase{"CedillaIsAnAccentInEnglish", Language::En, "ç", "c", 0},
                    CompareCase{"DotlessIBeforeI", Language::Tr, "ılık", "ilik", -1},
                    CompareCase{"CapitalIIsDotless", Language::Tr, "Irmak", "ırmak", 0},
                    CompareCase{"CapitalDottedI", Language::Tr, "İzmir", "izmir", 0},
                    CompareCase{"SoftGAfterG", Language::Tr, "dağ", "dag", 1},
                    CompareCase{"UmlautAfterU", Language::Tr, "üzüm", "uzun", 1},
                    CompareCase{"SBeforeSCedilla", Language::Tr, "şeker", "sokak", 1}),
    [](const testing::TestParamInfo<CompareCase>& testCase) {
        return std::string(testCase.param.name);
    });

TEST(CompareText, SortsTheTurkishAlphabet)
{
    QStringList letters = QString::fromUtf8("z ü u ş s ö o ı i ğ g ç c").split(u' ');
    std::sort(letters.begin(), letters.end(), [](const QString& a, const QString& b) {
        return compareText(a, b, Language::Tr) < 0;
    });
    EXPECT_EQ(letters.join(u' ').toStdString(), "c ç g ğ ı i o ö s ş u ü z");
}

TEST(CompareText, ExtraOptionsAreLaidOver)
{
    CollationOptions variant;
    variant.sensitivity = QStringLiteral("variant");
    EXPECT_NE(compareText(QStringLiteral("alpha"), QStringLiteral("Alpha"), Language::En, variant),
              0);
    CollationOptions textual;
    textual.numeric = false;
    EXPECT_GT(
        compareText(QStringLiteral("item 9"), QStringLiteral("item 10"), Language::En, textual), 0);
    // Base sensitivity stays while only numeric changes.
    EXPECT_EQ(compareText(QStringLiteral("Item"), QStringLiteral("item"), Language::En, textual),
              0);
}

struct LowerCase
{
    const char* name;
    Language language;
    const char* text;
    const char* expected;
};

class LocaleLower : public testing::TestWithParam<LowerCase>
{
};

TEST_P(LocaleLower, FollowsTheLanguageRules)
{
    const auto& c = GetParam();
    EXPECT_EQ(toLocaleLower(QString::fromUtf8(c.text), c.language).toStdString(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, LocaleLower,
    testing::Values(LowerCase{"TurkishDotlessI", Language::Tr, "IŞIK", "ışık"},
                    LowerCase{"TurkishDottedI", Language::Tr, "İSTANBUL", "istanbul"},
                    LowerCase{"EnglishI", Language::En, "IŞIK", "işik"},
                    LowerCase{"Mixed", Language::Tr, "Çağrı ÖZEL", "çağrı özel"}),
    [](const testing::TestParamInfo<LowerCase>& testCase) {
        return std::string(testCase.param.name);
    });

} // namespace
