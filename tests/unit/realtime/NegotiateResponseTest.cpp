#include "realtime/signalr/NegotiateResponse.h"

#include <gtest/gtest.h>

using namespace parlino::signalr;

namespace {

struct NegotiateCase
{
    const char* name;
    QByteArray body;
    const char* error; // substring, or nullptr when the answer is usable
    QString transportId;
    QString url;
    QString accessToken;
    bool webSockets = true;
};

std::ostream& operator<<(std::ostream& out, const NegotiateCase& c)
{
    return out << c.name;
}

const NegotiateCase kCases[] = {
    {"VersionOneUsesTheToken",
     R"({"negotiateVersion":1,"connectionId":"id-1","connectionToken":"tok-1",
         "availableTransports":[{"transport":"WebSockets","transferFormats":["Text","Binary"]}]})",
     nullptr, "tok-1"},
    {"VersionZeroUsesTheId", R"({"negotiateVersion":0,"connectionId":"id-0"})", nullptr, "id-0"},
    {"VersionOneWithoutTokenFallsBackToId", R"({"negotiateVersion":1,"connectionId":"id-2"})",
     nullptr, "id-2"},
    {"Redirect", R"({"url":"https://edge.example/hub","accessToken":"edge-token"})", nullptr, "",
     "https://edge.example/hub", "edge-token"},
    {"ErrorField", R"({"error":"Negotiate refused by policy"})", "Negotiate refused by policy"},
    {"ErrorOfWrongType", R"({"error":42,"connectionId":"x"})", "negotiate refused"},
    {"NotJson", "<html>gateway</html>", "not a JSON object"},
    {"JsonArray", "[]", "not a JSON object"},
    {"Empty", "", "not a JSON object"},
    {"NoWebSockets",
     R"({"connectionId":"a","availableTransports":[{"transport":"LongPolling","transferFormats":["Text"]}]})",
     nullptr, "a", "", "", false},
    {"WebSocketsBinaryOnly",
     R"({"connectionId":"a","availableTransports":[{"transport":"WebSockets","transferFormats":["Binary"]}]})",
     nullptr, "a", "", "", false},
    {"WrongTypesCountAsAbsent",
     R"({"negotiateVersion":"1","connectionId":7,"connectionToken":["t"],"url":false,
         "availableTransports":"WebSockets"})",
     nullptr, ""},
    {"HugeVersionIgnored", R"({"negotiateVersion":1e300,"connectionId":"z","connectionToken":"t"})",
     nullptr, "z"},
};

class NegotiateAnswers : public ::testing::TestWithParam<NegotiateCase>
{
};

TEST_P(NegotiateAnswers, ReadTolerantly)
{
    const NegotiateCase& c = GetParam();
    const auto result = NegotiateResponse::fromJson(c.body);
    if (c.error) {
        ASSERT_FALSE(result.ok());
        EXPECT_TRUE(result.error().message.contains(QLatin1String(c.error)))
            << result.error().message.toStdString();
        return;
    }
    ASSERT_TRUE(result.ok()) << result.error().message.toStdString();
    EXPECT_EQ(result.value().transportId(), c.transportId);
    EXPECT_EQ(result.value().url, c.url);
    EXPECT_EQ(result.value().accessToken, c.accessToken);
    EXPECT_EQ(result.value().isRedirect(), !c.url.isEmpty());
    EXPECT_EQ(result.value().webSocketsOffered, c.webSockets);
}

INSTANTIATE_TEST_SUITE_P(Bodies, NegotiateAnswers, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<NegotiateCase>& param) {
                             return std::string(param.param.name);
                         });

TEST(NegotiateResponse, OversizedBodyIsRefused)
{
    QByteArray body = R"({"connectionId":"a","padding":")";
    body += QByteArray(NegotiateResponse::kMaxBodyBytes, 'x');
    body += "\"}";
    const auto result = NegotiateResponse::fromJson(body);
    ASSERT_FALSE(result.ok());
    EXPECT_TRUE(result.error().message.contains(QLatin1String("too large")));
}

} // namespace
