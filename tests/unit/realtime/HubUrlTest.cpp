/*
 * Pins HubUrl's address rules by exact expected strings: building the negotiate and transport
 * addresses, redaction, and origin and scheme checks.
 */
#include "realtime/signalr/HubUrl.h"

#include <gtest/gtest.h>

using parlino::signalr::HubUrl;

namespace {

TEST(HubUrl, NegotiateAddressKeepsTheHubQuery)
{
    const struct
    {
        const char* hub;
        const char* negotiate;
    } cases[] = {
        {"https://api.example/hubs/chat",
         "https://api.example/hubs/chat/negotiate?negotiateVersion=1"},
        {"https://api.example/hubs/chat/",
         "https://api.example/hubs/chat/negotiate?negotiateVersion=1"},
        {"http://127.0.0.1:5080/hubs/chat?tenant=a%2Bb",
         "http://127.0.0.1:5080/hubs/chat/negotiate?tenant=a%2Bb&negotiateVersion=1"},
    };
    // A trailing slash on the hub path is not doubled, and an existing query is kept with
    // negotiateVersion appended after it, its escapes left intact.
    for (const auto& c : cases)
        EXPECT_EQ(HubUrl::negotiate(QUrl(c.hub)).toString(QUrl::FullyEncoded), c.negotiate)
            << c.hub;
}

TEST(HubUrl, TransportAddressEscapesIdAndToken)
{
    // https maps to wss and http to ws; reserved characters in the id and token are
    // percent-encoded, and an empty token leaves access_token out.
    const QUrl secure = HubUrl::transport(QUrl("https://api.example/hubs/chat"), "a+b/c=", "t k&n");
    EXPECT_EQ(secure.toString(QUrl::FullyEncoded),
              "wss://api.example/hubs/chat?id=a%2Bb%2Fc%3D&access_token=t%20k%26n");
    const QUrl plain = HubUrl::transport(QUrl("http://127.0.0.1:5080/hub"), "x", QString());
    EXPECT_EQ(plain.toString(QUrl::FullyEncoded), "ws://127.0.0.1:5080/hub?id=x");
}

TEST(HubUrl, RedactedDropsQueryAndUserInfo)
{
    // User info, query and fragment are all dropped, so the result can be logged without the
    // token.
    EXPECT_EQ(HubUrl::redacted(QUrl("wss://user:pw@api.example/hub?id=1&access_token=secret#f")),
              "wss://api.example/hub");
}

TEST(HubUrl, OriginsCompareSchemeHostAndPort)
{
    // Host case is ignored and an explicit 443 equals the implicit https port; further down, an
    // address with no host does not count as http.
    EXPECT_TRUE(
        HubUrl::sameOrigin(QUrl("https://API.example/a"), QUrl("https://api.example:443/b")));
    EXPECT_FALSE(HubUrl::sameOrigin(QUrl("https://api.example/a"), QUrl("http://api.example/a")));
    EXPECT_FALSE(HubUrl::sameOrigin(QUrl("https://api.example/a"), QUrl("https://edge.example/a")));
    EXPECT_FALSE(HubUrl::sameOrigin(QUrl("http://h:1/a"), QUrl("http://h:2/a")));
    EXPECT_EQ(HubUrl::asHttp(QUrl("wss://h/hub")), QUrl("https://h/hub"));
    EXPECT_FALSE(HubUrl::isHttp(QUrl("ftp://h/hub")));
    EXPECT_FALSE(HubUrl::isHttp(QUrl("https:///nohost")));
}

} // namespace
