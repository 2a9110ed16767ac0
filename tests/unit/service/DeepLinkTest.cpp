/*
 * Checks reading parlino links into an auth code and an invite code, picking one set of codes from
 * several arguments, the validity rule for codes and the test for what counts as a link.
 * parseDeepLink gives a DeepLinkCodes pair, pickDeepLinkCodes takes the first argument that yields
 * any code, and isValidLinkCode and hasValidCodes judge those codes afterwards.
 */
#include "service/DeepLink.h"

#include <gtest/gtest.h>

using namespace parlino::service;

namespace {

// An empty optional QString, so brace-built cases stay short.
std::optional<QString> none()
{
    return std::nullopt;
}

} // namespace

// Scheme and host match in any case, codes are percent-decoded and trimmed, empty or blank codes
// become absent, extra slashes before an invite code are skipped, and other hosts, schemes or text
// give no codes. Decoding comes before validity, so "%2e%2e" yields "..", which isValidLinkCode
// refuses later.
TEST(DeepLinkTest, LinksGiveTheirCodes)
{
    struct Case
    {
        QString link;
        DeepLinkCodes codes;
    };
    const Case cases[] = {
        {"parlino://auth?code=h1", {"h1", none()}},
        {"parlino://auth?code=h1&invite=i1", {"h1", "i1"}},
        // Host in capitals, blanks around the code.
        {"parlino://AUTH?code=%20%20h2%20", {"h2", none()}},
        {"PARLINO://auth?code=h3", {"h3", none()}},
        {"parlino://auth?code=&invite=%20", {none(), none()}},
        {"parlino://auth?invite=i2", {none(), "i2"}},
        {"parlino://invite/abc", {none(), "abc"}},
        {"parlino://invite///abc", {none(), "abc"}},
        {"parlino://Invite/abc", {none(), "abc"}},
        {"parlino://invite/", {none(), none()}},
        {"parlino://invite", {none(), none()}},
        {"parlino://invite/%20x%20", {none(), "x"}},
        // Escapes are judged as what they stand for.
        {"parlino://invite/%2e%2e", {none(), ".."}},
        {"parlino://invite/a%2Fb", {none(), "a/b"}},
        {"parlino://settings/abc", {none(), none()}},
        {"https://example.com/invite/abc", {none(), none()}},
        {"parlino:", {none(), none()}},
        {"not a link", {none(), none()}},
        {"", {none(), none()}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseDeepLink(c.link), c.codes) << c.link.toStdString();
}

// The invite link wins over the later auth link because it comes first; links that parse to no
// code are passed over, and if none has a code the result is empty.
TEST(DeepLinkTest, TheFirstLinkWithACodeIsPicked)
{
    EXPECT_TRUE(pickDeepLinkCodes(std::nullopt).empty());
    EXPECT_TRUE(pickDeepLinkCodes(QStringList{}).empty());
    EXPECT_EQ(pickDeepLinkCodes(QStringList{"https://example.com", "parlino://invite/abc",
                                            "parlino://auth?code=later"}),
              (DeepLinkCodes{none(), "abc"}));
    EXPECT_TRUE(pickDeepLinkCodes(QStringList{"parlino://other/x", "parlino://invite/"}).empty());
}

// A valid code has 1 to 128 characters, is not "." or "..", and holds no slash, backslash, '?',
// '#', whitespace or control or separator character; "..." and non-ASCII letters pass.
// hasValidCodes accepts absent codes and fails when either present code is invalid.
TEST(DeepLinkTest, OnlyCodesThatStayOneSegmentAreValid)
{
    const std::pair<QString, bool> cases[] = {
        {"abc", true},
        {"AbC-12_x.y~", true},
        {"...", true},
        {"ü", true},
        {QString(128, u'a'), true},
        {QString(129, u'a'), false},
        {"", false},
        {".", false},
        {"..", false},
        {"a/b", false},
        {"../../x", false},
        {"a\\b", false},
        {"a?b", false},
        {"a#b", false},
        {"a b", false},
        {"a\tb", false},
        {QStringLiteral("a") + QChar(0x01), false},
        {QStringLiteral("a") + QChar(0x7f), false},
        {QStringLiteral("a") + QChar(0x85), false},
        {QStringLiteral("a") + QChar(0x2028), false},
    };
    for (const auto& [code, valid] : cases)
        EXPECT_EQ(isValidLinkCode(code), valid) << code.toStdString();
    EXPECT_TRUE(hasValidCodes({none(), none()}));
    EXPECT_TRUE(hasValidCodes({"h", "i"}));
    EXPECT_FALSE(hasValidCodes({"h", ".."}));
    EXPECT_FALSE(hasValidCodes({"a/b", none()}));
}

// Only arguments with the parlino scheme, in any case, count as links; flags, file paths and web
// links do not.
TEST(DeepLinkTest, OnlyParlinoArgumentsAreLinks)
{
    EXPECT_TRUE(isDeepLink("parlino://invite/x"));
    EXPECT_TRUE(isDeepLink("Parlino:x"));
    EXPECT_FALSE(isDeepLink("--hidden"));
    EXPECT_FALSE(isDeepLink("/usr/bin/parlino"));
    EXPECT_FALSE(isDeepLink("https://parlino.example/invite/x"));
}
