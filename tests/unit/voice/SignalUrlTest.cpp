/*
 * Checks buildSignalUrl, which turns a server address and SignalUrlParams into the /rtc signalling
 * URL. Secure wss or https servers are accepted; plain ws or http is accepted only for a loopback
 * host when development is set; anything else is refused with an empty URL. The query carries the
 * token and the other params in a fixed order. redactedSignalUrl strips that query for display.
 */
#include "voice/livekit/SignalUrl.h"

#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace parlino::voice::livekit;

namespace {

struct UrlCase
{
    const char* name;
    const char* server;
    bool development;
    const char* expected; // empty: refused
};

const UrlCase kCases[] = {
    {"wss", "wss://media.example.com", false,
     "wss://media.example.com/rtc?access_token=t&auto_subscribe=1&sdk=cpp&protocol=9"},
    {"https becomes wss", "https://media.example.com:7443/", false,
     "wss://media.example.com:7443/rtc?access_token=t&auto_subscribe=1&sdk=cpp&protocol=9"},
    {"base path kept", "wss://example.com/livekit/", false,
     "wss://example.com/livekit/rtc?access_token=t&auto_subscribe=1&sdk=cpp&protocol=9"},
    {"ws to loopback in development", "ws://127.0.0.1:7880", true,
     "ws://127.0.0.1:7880/rtc?access_token=t&auto_subscribe=1&sdk=cpp&protocol=9"},
    {"http to localhost in development", "http://localhost:7880", true,
     "ws://localhost:7880/rtc?access_token=t&auto_subscribe=1&sdk=cpp&protocol=9"},
    {"ws to loopback in production", "ws://127.0.0.1:7880", false, ""},
    {"ws to a remote host in development", "ws://media.example.com", true, ""},
    {"http to a remote host", "http://media.example.com", true, ""},
    {"other scheme", "ftp://media.example.com", true, ""},
    {"not a URL", "://", true, ""},
    {"no host", "wss:///rtc", true, ""},
};

TEST(SignalUrlTest, OnlySecureOrDevelopmentLoopbackAddressesAreUsed)
{
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        SignalUrlParams params;
        params.token = QStringLiteral("t");
        const auto result = buildSignalUrl(QString::fromUtf8(c.server), params, c.development);
        // An empty expected string marks a refusal, and a refusal must also leave the URL empty
        // rather than half built.
        if (*c.expected == '\0') {
            EXPECT_FALSE(result.ok());
            EXPECT_TRUE(result.url.isEmpty());
        } else {
            ASSERT_TRUE(result.ok()) << result.error.toStdString();
            EXPECT_EQ(result.url.toString(QUrl::FullyEncoded).toStdString(), c.expected);
        }
    }
}

TEST(SignalUrlTest, TokenIsEscapedAndResumeCarriesTheSession)
{
    SignalUrlParams params;
    params.token = QStringLiteral("a+b&c=d/e");
    params.autoSubscribe = false;
    params.reconnect = true;
    params.participantSid = QStringLiteral("PA_1");
    params.reconnectReason = 1;
    const auto result = buildSignalUrl(QStringLiteral("wss://m.example.com"), params, false);
    ASSERT_TRUE(result.ok());
    // Percent-encoding keeps the token's + & = / from splitting into extra query fields. The
    // resume fields come after protocol; in the first test, where reconnect stays unset, they do
    // not appear.
    EXPECT_EQ(result.url.query(QUrl::FullyEncoded).toStdString(),
              "access_token=a%2Bb%26c%3Dd%2Fe&auto_subscribe=0&sdk=cpp&protocol=9&reconnect=1&"
              "sid=PA_1&reconnect_reason=1");
    // The redacted form drops the whole query, so the access token does not appear in it.
    EXPECT_EQ(redactedSignalUrl(result.url), QStringLiteral("wss://m.example.com/rtc"));
}

TEST(SignalUrlTest, MissingTokenOrSessionIsRefused)
{
    SignalUrlParams noToken;
    EXPECT_FALSE(buildSignalUrl(QStringLiteral("wss://m.example.com"), noToken, false).ok());
    SignalUrlParams noSession;
    noSession.token = QStringLiteral("t");
    // Resuming needs participantSid, so reconnect without it is refused even when a token is
    // present.
    noSession.reconnect = true;
    EXPECT_FALSE(buildSignalUrl(QStringLiteral("wss://m.example.com"), noSession, false).ok());
}

} // namespace
