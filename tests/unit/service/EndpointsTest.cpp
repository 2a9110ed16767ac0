/*
 * Checks that the API, hub and invite addresses come from the origins given to overrideOrigins,
 * and that extractInviteCode gets one code from a bare code, a web invite link or a parlino link.
 */
#include "service/Endpoints.h"

#include <gtest/gtest.h>

using namespace parlino::service;

TEST(Endpoints, AddressesDeriveFromTheOrigins)
{
    // The trailing slash on the chat origin must not double the slash before "api" or "hubs"; the
    // invite link puts the language before "/invite".
    Endpoints::overrideOrigins("https://chat.parlino.example/", "https://parlino.example");
    EXPECT_EQ(Endpoints::apiBaseUrl(), QStringLiteral("https://chat.parlino.example/api"));
    EXPECT_EQ(Endpoints::hubUrl(), QStringLiteral("https://chat.parlino.example/hubs/chat"));
    EXPECT_EQ(inviteLink("AbC123", "en"),
              QStringLiteral("https://parlino.example/en/invite/AbC123"));
    EXPECT_EQ(inviteLink("AbC123", "tr"),
              QStringLiteral("https://parlino.example/tr/invite/AbC123"));
}

// Blanks around the text, a query, a fragment and a trailing slash are dropped, and "INVITE"
// matches in any case; a web link without a code comes back whole, and blank text gives an empty
// code.
TEST(Endpoints, ExtractsTheSameCodeFromEveryForm)
{
    const struct
    {
        const char* text;
        const char* code;
    } cases[] = {
        {"  AbC123  ", "AbC123"},
        {"https://parlino.example/en/invite/AbC123?utm=x", "AbC123"},
        {"https://parlino.example/tr/INVITE/AbC123#top", "AbC123"},
        {"parlino://invite/AbC123", "AbC123"},
        {"parlino://invite/AbC123/", "AbC123"},
        {"https://parlino.example/en/invite/", "https://parlino.example/en/invite/"},
        {"", ""},
        {"   ", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(extractInviteCode(QString::fromUtf8(c.text)), QString::fromUtf8(c.code))
            << c.text;
}
