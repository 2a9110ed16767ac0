/*
 * Checks the decoder and encoder of the SignalR JSON hub protocol. A table of recorded exchanges
 * feeds frames one at a time to a HubProtocol, optionally after expectHandshake. Each case
 * compares the handshake, the collected messages and the first error against its expectations.
 * After an error it also checks that the decoder refuses further input and keeps no bytes.
 * Separate tests cover the handshake request, encoded messages decoding back to themselves, an
 * omitted invocation id, byte-by-byte delivery and restarting after a fault.
 */
#include "realtime/signalr/HubProtocol.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace parlino::signalr;

namespace {

// The record separator that ends every JSON record in this protocol, including the handshake.
constexpr char RS = '\x1e';

QByteArray rec(const char* json)
{
    return QByteArray(json) + RS;
}

// Invalid JSON yields an empty array, so this is only given well-formed literals.
QJsonArray array(const char* json)
{
    return QJsonDocument::fromJson(json).array();
}

// One recorded exchange: what arrived in each transport message, and what must come out.
struct FrameCase
{
    const char* name;
    // When set, the case calls expectHandshake first, so the first record is read as a handshake
    // response.
    bool handshakeFirst;
    std::vector<QByteArray> frames;
    // The expected handshake response, or nullopt when none may appear.
    std::optional<HandshakeResponse> handshake;
    // Every message expected across all frames, in order of arrival.
    std::vector<HubMessage> messages;
    const char* error; // substring of the decoder's error, or nullptr for none
    // Per-case size limit; the limit cases lower it to 64 bytes.
    qsizetype maxBytes = HubProtocol::kDefaultMaxMessageBytes;
};

// Prints the case name in failure messages instead of the raw struct.
std::ostream& operator<<(std::ostream& out, const FrameCase& c)
{
    return out << c.name;
}

// Shared expectation for the NewMessage record, reused by several cases and the byte-by-byte test;
// an empty invocation id means the record carried none.
const InvocationMessage kNewMessage{{}, "NewMessage", array(R"([{"id":"m1","content":"selam"}])")};

// Each frames entry is one transport message, and records may span entries or share one. Rules
// pinned here: a non-boolean allowReconnect reads as false, and record types 2, 8 and 99 are
// dropped while a ping among them survives. Records decoded before a fault are still delivered. A
// lone separator is malformed JSON, and in the unterminated-tail case 40 plus 40 buffered spaces
// after the ping pass the 64-byte limit without any separator arriving.
const FrameCase kFrameCases[] = {
    {"HandshakeAccepted", true, {rec("{}")}, HandshakeResponse{}, {}, nullptr},
    {"HandshakeAcceptedWithMinorVersion",
     true,
     {rec(R"({"minorVersion":1})")},
     HandshakeResponse{},
     {},
     nullptr},
    {"HandshakeRefused",
     true,
     {rec(R"({"error":"Requested protocol 'json' is not available."})")},
     HandshakeResponse{QStringLiteral("Requested protocol 'json' is not available.")},
     {},
     nullptr},
    {"HandshakeSplitAcrossFrames",
     true,
     {QByteArray(R"({"err)"), QByteArray(R"(or":"no"})") + RS},
     HandshakeResponse{QStringLiteral("no")},
     {},
     nullptr},
    {"HandshakeFollowedByMessagesInOneFrame",
     true,
     {rec("{}") + rec(R"({"type":6})") +
      rec(R"({"type":1,"target":"NewMessage","arguments":[{"id":"m1","content":"selam"}]})")},
     HandshakeResponse{},
     {PingMessage{}, kNewMessage},
     nullptr},
    {"HandshakeThatIsAMessage",
     true,
     {rec(R"({"type":6})")},
     std::nullopt,
     {},
     "expected a handshake response"},
    {"HandshakeMalformed", true, {rec("{oops")}, std::nullopt, {}, "handshake response"},
    {"InvocationEvent",
     false,
     {rec(R"({"type":1,"target":"NewMessage","arguments":[{"id":"m1","content":"selam"}]})")},
     std::nullopt,
     {kNewMessage},
     nullptr},
    {"InvocationExpectingResult",
     false,
     {rec(R"({"type":1,"invocationId":"7","target":"GetState","arguments":[]})")},
     std::nullopt,
     {InvocationMessage{"7", "GetState", {}}},
     nullptr},
    {"InvocationWithoutArgumentsField",
     false,
     {rec(R"({"type":1,"target":"Refresh"})")},
     std::nullopt,
     {InvocationMessage{{}, "Refresh", {}}},
     nullptr},
    {"CompletionWithResult",
     false,
     {rec(R"({"type":3,"invocationId":"1","result":{"ok":true}})")},
     std::nullopt,
     {CompletionMessage{"1", QJsonObject{{"ok", true}}, std::nullopt}},
     nullptr},
    {"CompletionWithNullResult",
     false,
     {rec(R"({"type":3,"invocationId":"2","result":null})")},
     std::nullopt,
     {CompletionMessage{"2", QJsonValue::Null, std::nullopt}},
     nullptr},
    {"CompletionOfVoidMethod",
     false,
     {rec(R"({"type":3,"invocationId":"3"})")},
     std::nullopt,
     {CompletionMessage{"3", QJsonValue::Undefined, std::nullopt}},
     nullptr},
    {"CompletionWithError",
     false,
     {rec(R"({"type":3,"invocationId":"4","error":"Not a member"})")},
     std::nullopt,
     {CompletionMessage{"4", QJsonValue::Undefined, QStringLiteral("Not a member")}},
     nullptr},
    {"Ping", false, {rec(R"({"type":6})")}, std::nullopt, {PingMessage{}}, nullptr},
    {"ClosePlain", false, {rec(R"({"type":7})")}, std::nullopt, {CloseMessage{}}, nullptr},
    {"CloseWithErrorAllowingReconnect",
     false,
     {rec(R"({"type":7,"error":"Server is restarting","allowReconnect":true})")},
     std::nullopt,
     {CloseMessage{"Server is restarting", true}},
     nullptr},
    {"CloseWithMistypedAllowReconnect",
     false,
     {rec(R"({"type":7,"error":"bye","allowReconnect":"yes"})")},
     std::nullopt,
     {CloseMessage{"bye", false}},
     nullptr},
    {"SeveralRecordsInOneFrame",
     false,
     {rec(R"({"type":6})") + rec(R"({"type":3,"invocationId":"9","result":5})") +
      rec(R"({"type":7})")},
     std::nullopt,
     {PingMessage{}, CompletionMessage{"9", 5, std::nullopt}, CloseMessage{}},
     nullptr},
    {"RecordSplitOverThreeFrames",
     false,
     {QByteArray(R"({"type":1,"tar)"), QByteArray(R"(get":"NewMessage","arguments":[{"id":"m1",)"),
      QByteArray(R"("content":"selam"}]})") + RS},
     std::nullopt,
     {kNewMessage},
     nullptr},
    {"SplitRightBeforeTheSeparator",
     false,
     {QByteArray(R"({"type":6})"), QByteArray(1, RS) + R"({"type":7)", QByteArray("}") + RS},
     std::nullopt,
     {PingMessage{}, CloseMessage{}},
     nullptr},
    {"MultibyteCharacterSplitAcrossFrames",
     false,
     {QByteArray("{\"type\":1,\"target\":\"T\",\"arguments\":[\"\xc5"),
      QByteArray("\x9f\xc4\xb1\"]}") + RS},
     std::nullopt,
     {InvocationMessage{{}, "T", QJsonArray{QString::fromUtf8("\xc5\x9f\xc4\xb1")}}},
     nullptr},
    {"EmptyFrame", false, {QByteArray()}, std::nullopt, {}, nullptr},
    {"UnknownTypesIgnored",
     false,
     {rec(R"({"type":99,"whatever":[1,2]})") + rec(R"({"type":2,"invocationId":"1","item":3})") +
      rec(R"({"type":8,"sequenceId":4})") + rec(R"({"type":6})")},
     std::nullopt,
     {PingMessage{}},
     nullptr},
    {"MalformedJsonKeepsEarlierMessages",
     false,
     {rec(R"({"type":6})") + rec(R"({"type":1,"target":)") + rec(R"({"type":7})")},
     std::nullopt,
     {PingMessage{}},
     "malformed JSON"},
    {"RecordIsAnArray", false, {rec("[1,2]")}, std::nullopt, {}, "not a JSON object"},
    {"EmptyRecord", false, {QByteArray(1, RS)}, std::nullopt, {}, "malformed JSON"},
    {"TypeMissing", false, {rec(R"({"target":"X"})")}, std::nullopt, {}, "no valid type"},
    {"TypeIsText", false, {rec(R"({"type":"1"})")}, std::nullopt, {}, "no valid type"},
    {"TypeIsFraction", false, {rec(R"({"type":1.5})")}, std::nullopt, {}, "no valid type"},
    {"TypeIsHuge", false, {rec(R"({"type":1e300})")}, std::nullopt, {}, "no valid type"},
    {"TypeIsNegative", false, {rec(R"({"type":-3})")}, std::nullopt, {}, "no valid type"},
    {"InvocationWithoutTarget",
     false,
     {rec(R"({"type":1,"arguments":[]})")},
     std::nullopt,
     {},
     "no target"},
    {"InvocationArgumentsNotAnArray",
     false,
     {rec(R"({"type":1,"target":"X","arguments":{"a":1}})")},
     std::nullopt,
     {},
     "not an array"},
    {"CompletionWithoutInvocationId",
     false,
     {rec(R"({"type":3,"result":1})")},
     std::nullopt,
     {},
     "no invocation id"},
    {"RecordLargerThanTheLimit",
     false,
     {rec(R"({"type":1,"target":"X","arguments":["0123456789012345678901234567890123456789"]})")},
     std::nullopt,
     {},
     "exceeds 64 bytes",
     64},
    {"UnterminatedTailLargerThanTheLimit",
     false,
     {rec(R"({"type":6})") + QByteArray(40, ' '), QByteArray(40, ' ')},
     std::nullopt,
     {PingMessage{}},
     "exceeds 64 bytes",
     64},
    {"NothingAcceptedAfterAFault",
     false,
     {rec("nope"), rec(R"({"type":6})")},
     std::nullopt,
     {},
     "malformed JSON"},
};

class HubProtocolFrames : public ::testing::TestWithParam<FrameCase>
{
};

TEST_P(HubProtocolFrames, DecodesRecordedFrames)
{
    const FrameCase& c = GetParam();
    // The decoder is built with the case's limit; the default applies unless the case sets one.
    HubProtocol protocol(c.maxBytes);
    if (c.handshakeFirst)
        protocol.expectHandshake();

    std::optional<HandshakeResponse> handshake;
    std::vector<HubMessage> messages;
    QString error;
    // Results are gathered over all frames and only the first error is kept, because every later
    // feed of a failed decoder fails as well.
    for (const QByteArray& frame : c.frames) {
        HubProtocol::Decoded decoded = protocol.feed(frame);
        if (decoded.handshake) {
            // A stream carries at most one handshake response, so a second one is a failure.
            EXPECT_FALSE(handshake) << "a second handshake response";
            handshake = decoded.handshake;
        }
        messages.insert(messages.end(), decoded.messages.begin(), decoded.messages.end());
        if (decoded.failed() && error.isEmpty())
            error = decoded.error;
    }

    EXPECT_EQ(handshake, c.handshake);
    EXPECT_EQ(messages, c.messages);
    if (c.error) {
        EXPECT_TRUE(error.contains(QLatin1String(c.error))) << error.toStdString();
        // A broken stream stays broken, and holds on to nothing.
        EXPECT_TRUE(protocol.feed(rec(R"({"type":6})")).failed());
        EXPECT_EQ(protocol.bufferedBytes(), 0);
    } else {
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_EQ(protocol.bufferedBytes(), 0);
    }
}

// The case name becomes the test name, so names must keep to the characters gtest accepts in
// parameter names: letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Recorded, HubProtocolFrames, ::testing::ValuesIn(kFrameCases),
                         [](const ::testing::TestParamInfo<FrameCase>& param) {
                             return std::string(param.param.name);
                         });

TEST(HubProtocol, HandshakeRequestIsJsonVersionOne)
{
    EXPECT_EQ(HubProtocol::handshakeRequest(), rec(R"({"protocol":"json","version":1})"));
}

TEST(HubProtocol, EncodedMessagesDecodeToThemselves)
{
    // Covers each message kind with and without its optional parts. The separator byte inside a
    // string argument must come out escaped by JSON encoding, so that each encoded record holds
    // exactly one raw separator.
    const std::vector<HubMessage> messages = {
        InvocationMessage{"12", "JoinChannel", QJsonArray{"c-1"}},
        InvocationMessage{{}, "StartTyping", QJsonArray{"c-1", 3, QJsonObject{{"a", "b\x1e"}}}},
        CompletionMessage{"5", QJsonArray{1, 2}, std::nullopt},
        CompletionMessage{"6", QJsonValue::Undefined, QStringLiteral("denied")},
        PingMessage{},
        CloseMessage{"going away", true},
        CloseMessage{},
    };
    // One decoder serves all the messages, so any bytes left over from one record would corrupt
    // the next decode.
    HubProtocol protocol;
    for (const HubMessage& message : messages) {
        const QByteArray bytes = HubProtocol::encode(message);
        ASSERT_EQ(bytes.count(RS), 1) << bytes.toStdString();
        ASSERT_TRUE(bytes.endsWith(RS));
        HubProtocol::Decoded decoded = protocol.feed(bytes);
        ASSERT_FALSE(decoded.failed()) << decoded.error.toStdString();
        ASSERT_EQ(decoded.messages.size(), 1u);
        EXPECT_EQ(decoded.messages.front(), message) << bytes.toStdString();
    }
}

TEST(HubProtocol, SendWithoutInvocationIdOmitsTheField)
{
    const QByteArray bytes = HubProtocol::encode(InvocationMessage{{}, "StartTyping", {"c"}});
    // The trailing separator is chopped off before parsing, since it is not part of the JSON.
    const QJsonObject object = QJsonDocument::fromJson(bytes.chopped(1)).object();
    EXPECT_FALSE(object.contains("invocationId"));
    EXPECT_EQ(object.value("type").toInt(), 1);
    EXPECT_EQ(object.value("target").toString(), "StartTyping");
    EXPECT_EQ(object.value("arguments").toArray(), QJsonArray{"c"});
}

TEST(HubProtocol, RecordArrivingByteByByteDecodesOnce)
{
    const QByteArray bytes =
        rec(R"({"type":1,"target":"NewMessage","arguments":[{"id":"m1","content":"selam"}]})");
    HubProtocol protocol;
    std::vector<HubMessage> messages;
    // The record is fed one byte at a time; it must decode only when the final separator arrives,
    // and no intermediate feed may fail.
    for (char byte : bytes) {
        HubProtocol::Decoded decoded = protocol.feed(QByteArrayView(&byte, 1));
        ASSERT_FALSE(decoded.failed());
        messages.insert(messages.end(), decoded.messages.begin(), decoded.messages.end());
    }
    EXPECT_EQ(messages, std::vector<HubMessage>{kNewMessage});
}

TEST(HubProtocol, ExpectHandshakeStartsOverAfterAFault)
{
    HubProtocol protocol;
    ASSERT_TRUE(protocol.feed(rec("garbage")).failed());
    // Besides arming the handshake, expectHandshake clears the failed state left by the garbage
    // record.
    protocol.expectHandshake();
    HubProtocol::Decoded decoded = protocol.feed(rec("{}") + rec(R"({"type":6})"));
    EXPECT_FALSE(decoded.failed());
    EXPECT_EQ(decoded.handshake, HandshakeResponse{});
    EXPECT_EQ(decoded.messages, std::vector<HubMessage>{PingMessage{}});
}

} // namespace
