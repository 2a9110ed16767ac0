#include "i18n/LinkText.h"

#include <gtest/gtest.h>

using namespace parlino::i18n;

namespace {

LinkSegment text(const char* value)
{
    return {LinkSegment::Kind::Text, QString::fromUtf8(value)};
}

LinkSegment url(const char* value)
{
    return {LinkSegment::Kind::Url, QString::fromUtf8(value)};
}

struct SplitCase
{
    const char* name;
    const char* input;
    QList<LinkSegment> expected;
};

class SplitLinks : public testing::TestWithParam<SplitCase>
{
};

TEST_P(SplitLinks, SplitsTextAndLinks)
{
    EXPECT_EQ(splitLinks(QString::fromUtf8(GetParam().input)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitLinks,
    testing::Values(
        SplitCase{"PlainText", "no links here", {text("no links here")}},
        SplitCase{"LinkInSentence",
                  "see https://example.com/a?b=1, then",
                  {text("see "), url("https://example.com/a?b=1"), text(", then")}},
        // A closing bracket belongs to the address only while it has an opening one inside it.
        SplitCase{"BracketsInPath",
                  "(https://wiki.example.org/a_(b)).",
                  {text("("), url("https://wiki.example.org/a_(b)"), text(").")}},
        SplitCase{"TrailingPunctuationRuns",
                  "go to http://x.io/p?!.;: now",
                  {text("go to "), url("http://x.io/p"), text("?!.;: now")}},
        SplitCase{"SchemeCaseIgnored", "HTTPS://Example.com", {url("HTTPS://Example.com")}},
        // "<" ends a candidate; ">" is an address character like any other.
        SplitCase{"EndsAtAngleBracket",
                  "https://a.example/x<b>",
                  {url("https://a.example/x"), text("<b>")}},
        SplitCase{"EndsAtNoBreakSpace",
                  "https://a.example/x\u00a0next",
                  {url("https://a.example/x"), text("\u00a0next")}},
        // Only a word boundary starts a candidate.
        SplitCase{"GluedToAWord", "xhttps://a.example", {text("xhttps://a.example")}},
        SplitCase{"BareScheme", "https:// and more", {text("https:// and more")}},
        SplitCase{"OtherScheme", "ftp://files.example/x", {text("ftp://files.example/x")}},
        SplitCase{"TwoLinks",
                  "https://a.example and http://b.example.",
                  {url("https://a.example"), text(" and "), url("http://b.example"), text(".")}}),
    [](const testing::TestParamInfo<SplitCase>& param) { return param.param.name; });

TEST(LinkText, FirstLinkSkipsCandidatesThatAreNoLinks)
{
    EXPECT_EQ(firstLink("https:// then https://b.example/x)."), QString("https://b.example/x"));
    EXPECT_EQ(firstLink("nothing at all"), std::nullopt);
}

TEST(LinkText, AWebLinkNeedsAnHttpSchemeAndAHost)
{
    EXPECT_TRUE(isWebLink("https://example.com"));
    EXPECT_TRUE(isWebLink("http://127.0.0.1:5080/x"));
    EXPECT_FALSE(isWebLink("https://"));
    EXPECT_FALSE(isWebLink("https:///path-only"));
    EXPECT_FALSE(isWebLink("mailto:someone@example.com"));
    EXPECT_FALSE(isWebLink("javascript:alert(1)"));
    EXPECT_FALSE(isWebLink("example.com/no-scheme"));
    EXPECT_FALSE(isWebLink("https://exa mple.com"));
}

TEST(LinkText, TheShownHostDropsALeadingWww)
{
    EXPECT_EQ(linkHost("https://www.example.com/a"), "example.com");
    EXPECT_EQ(linkHost("https://WWW.Example.com"), "example.com");
    EXPECT_EQ(linkHost("https://wwwexample.com"), "wwwexample.com");
    EXPECT_EQ(linkHost("https://docs.example.com"), "docs.example.com");
}

} // namespace
