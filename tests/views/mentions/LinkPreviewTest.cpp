// The link preview card's rules: address, site line, title, description, picture, and when it
// can be opened.

#include "MentionFixture.h"
#include "state/AppState.h"
#include "views/mentions/LinkPreviewModel.h"

#include <QVariantMap>
#include <gtest/gtest.h>

using namespace parlino;
using namespace parlino::test;
using parlino::views::LinkPreviewCardTexts;
using parlino::views::linkPreviewCardTexts;
using parlino::views::LinkPreviewFields;
using parlino::views::LinkPreviewModel;

namespace {

struct PreviewCase
{
    const char* name;
    LinkPreviewFields preview;
    QString fallback;
    bool loading;
    LinkPreviewCardTexts expected;
};

void PrintTo(const PreviewCase& c, std::ostream* os)
{
    *os << c.name;
}

const QString kSite = QStringLiteral("Harici bağlantı");
const QString kLoadingTitle = QStringLiteral("Bağlantı önizlemesi hazırlanıyor");
const QString kLoadingText = QStringLiteral("Sayfa bilgileri yükleniyor...");

const PreviewCase kCases[] = {
    {"HostIsSiteAndTitleWithoutEither",
     {"https://www.Example.com/a", {}, {}, {}, {}},
     {},
     false,
     {true, "https://www.Example.com/a", "example.com", "example.com", {}, {}, true}},
    {"TrimmedFieldsWin",
     {" https://news.invalid/x ", " News ", " Big story ", " Details ", " https://img.invalid/p "},
     {},
     false,
     {true, "https://news.invalid/x", "News", "Big story", "Details", "https://img.invalid/p",
      true}},
    {"BlankFieldsCountAsMissing",
     {"https://news.invalid/x", "  ", "", " ", ""},
     {},
     false,
     {true, "https://news.invalid/x", "news.invalid", "news.invalid", {}, {}, true}},
    {"FallbackAddressWithoutARecord",
     {},
     "https://fallback.invalid/y",
     false,
     {true, "https://fallback.invalid/y", "fallback.invalid", "fallback.invalid", {}, {}, true}},
    {"LoadingTexts",
     {"https://news.invalid/x", "News", "Big story", "Details", {}},
     {},
     true,
     {true, "https://news.invalid/x", "News", kLoadingTitle, kLoadingText, {}, true}},
    {"LoadingWithoutAnAddressIsShownButDisabled",
     {},
     {},
     true,
     {true, {}, kSite, kLoadingTitle, kLoadingText, {}, false}},
    {"NothingWithoutAnAddress", {}, {}, false, {false, {}, {}, {}, {}, {}, false}},
    {"OnlyWebAddressesOpen",
     {"ftp://files.invalid/a", {}, {}, {}, {}},
     {},
     false,
     {true, "ftp://files.invalid/a", "files.invalid", "files.invalid", {}, {}, false}},
    {"AnAddressWithoutHostShowsTheFixedSiteLine",
     {"not an address", {}, "Title", {}, {}},
     {},
     false,
     {true, "not an address", kSite, "Title", {}, {}, false}},
};

class PreviewRules : public testing::TestWithParam<PreviewCase>
{
};

TEST_P(PreviewRules, FollowTheTable)
{
    const PreviewCase& c = GetParam();
    EXPECT_EQ(linkPreviewCardTexts(c.preview, c.fallback, c.loading), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cards, PreviewRules, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<PreviewCase>& param) {
                             return std::string(param.param.name);
                         });

class LinkPreviewModelTest : public MentionFixture
{
};

TEST_F(LinkPreviewModelTest, ActivatingOpensTheConfirmationOnlyForAWebAddress)
{
    LinkPreviewModel card(app->views());
    card.setPreview(QVariantMap{{"url", "ftp://files.invalid/a"}, {"title", 42}});
    EXPECT_TRUE(card.shown());
    EXPECT_FALSE(card.enabled());
    EXPECT_EQ(card.title(), "files.invalid") << "a title that is no text is missing";
    EXPECT_FALSE(card.activate());
    EXPECT_FALSE(app->state().linkOpen.pendingLink());

    card.setPreview(QVariantMap{{"url", "https://www.example.com/a"}, {"title", " Story "}});
    ASSERT_TRUE(card.enabled());
    EXPECT_TRUE(card.activate());
    EXPECT_EQ(app->state().linkOpen.pendingLink(),
              (state::PendingLink{"Story", "https://www.example.com/a", "example.com"}));

    card.setPreview(QVariant());
    EXPECT_FALSE(card.shown());
    card.setFallbackUrl("https://fallback.invalid");
    EXPECT_TRUE(card.shown());
    EXPECT_EQ(card.siteLine(), "fallback.invalid");
}

} // namespace
