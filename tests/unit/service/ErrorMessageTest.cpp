/*
 * Checks how a failed request becomes one translated sentence: errorMessage uses a known service
 * code found in an error body, else the caller's fallback key, and a network text when no answer
 * came. The rejected helper mimics how the REST client reads a response body, and
 * DisplayLanguageScope fixes the display language within each test. The helpers apiErrorMessage,
 * errorBody and metadataValues are checked on their own.
 */
#include "service/ErrorMessage.h"

#include "I18nTestEnvironment.h"
#include "i18n/Dictionary.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace parlino::i18n;
using namespace parlino::service;
using parlino::service::ApiError;

namespace {

// The English text expected whenever no response arrived.
const char* const kNetwork =
    "The server could not be reached. Check your connection and try again.";

// A rejection as the REST client reports it: the parsed body, and what it read from it.
ApiError rejected(int status, const char* body)
{
    // The body is kept as an object or array by the JSON's shape and left unset for text that is
    // not JSON; document.object() is empty in those cases, so code, message and metadata come out
    // empty.
    ApiError error;
    error.status = status;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(body));
    if (document.isObject())
        error.body = document.object();
    else if (document.isArray())
        error.body = document.array();
    const QJsonObject object = document.object();
    error.code = object.value(QLatin1String("code")).toString();
    error.message = object.value(QLatin1String("message")).toString();
    error.metadata = object.value(QLatin1String("metadata")).toObject();
    return error;
}

// fallbackKey is a dictionary key and expected is the English sentence errorMessage must return.
struct ErrorCase
{
    const char* name;
    ApiError failure;
    const char* fallbackKey;
    const char* expected;
};

class ErrorMessage : public testing::TestWithParam<ErrorCase>
{
};

TEST_P(ErrorMessage, PicksOneSentence)
{
    parlino::test::DisplayLanguageScope english(QStringLiteral("en"), std::nullopt);
    const auto& c = GetParam();
    EXPECT_EQ(errorMessage(c.failure, QString::fromUtf8(c.fallbackKey)).toStdString(), c.expected);
}

// A known code wins; an unknown code, a missing code, a code of another type (42 reads as an empty
// string), a non-JSON body and an empty error all give the fallback, and the server's own message
// text never appears in these results.
INSTANTIATE_TEST_SUITE_P(
    Failures, ErrorMessage,
    testing::Values(
        ErrorCase{"KnownCodeWinsOverFallback",
                  rejected(401, R"({"code":"auth.invalid_credentials","message":"bad"})"),
                  "chat.sendFailed", "The username or password is incorrect."},
        ErrorCase{"UnknownCodeGivesFallback",
                  rejected(400, R"({"code":"auth.no_such_code","message":"Server says no"})"),
                  "chat.sendFailed", "The message could not be sent"},
        ErrorCase{"NoResponseGivesNetworkText", ApiError::network(QStringLiteral("refused")),
                  "chat.sendFailed", kNetwork},
        ErrorCase{"BodyWithoutCodeGivesFallback", rejected(500, R"({"message":"boom"})"),
                  "chat.sendFailed", "The message could not be sent"},
        ErrorCase{"BodyThatIsNotJsonGivesFallback", rejected(502, "<html>Bad gateway</html>"),
                  "chat.sendFailed", "The message could not be sent"},
        ErrorCase{"CodeOfWrongTypeGivesFallback", rejected(400, R"({"code":42})"),
                  "chat.sendFailed", "The message could not be sent"},
        ErrorCase{"DefaultFallbackIsUnexpected", rejected(500, ""), "errors.common.unexpected",
                  "An unexpected error occurred."},
        ErrorCase{"StatusAloneGivesFallback", ApiError{}, "chat.sendFailed",
                  "The message could not be sent"}),
    [](const testing::TestParamInfo<ErrorCase>& testCase) {
        return std::string(testCase.param.name);
    });

// Without a key the unexpected-error text is used, and given values fill the fallback's
// placeholders: count 4 gives "4 members".
TEST(ErrorMessage, DefaultFallbackKeyAndValues)
{
    parlino::test::DisplayLanguageScope english(QStringLiteral("en"), std::nullopt);
    EXPECT_EQ(errorMessage(ApiError{}), u"An unexpected error occurred.");
    // The fallback is filled with the caller's values.
    EXPECT_EQ(errorMessage(ApiError{}, QStringLiteral("common.membersCount"), {{"count", 4}}),
              u"4 members");
}

// With Turkish as display language the network text must equal the Turkish dictionary entry.
TEST(ErrorMessage, FollowsTheDisplayLanguage)
{
    parlino::test::DisplayLanguageScope turkish(QStringLiteral("tr"), std::nullopt);
    EXPECT_EQ(errorMessage(ApiError::network()),
              translateIn(Language::Tr, QStringLiteral("errors.common.network")));
}

// An empty or unknown code gives no sentence, so callers can tell a known code apart.
TEST(ApiErrorMessage, NothingWithoutAKnownCode)
{
    parlino::test::DisplayLanguageScope english(QStringLiteral("en"), std::nullopt);
    EXPECT_EQ(apiErrorMessage(QString()), std::nullopt);
    EXPECT_EQ(apiErrorMessage(QStringLiteral("invites.nope")), std::nullopt);
    EXPECT_EQ(apiErrorMessage(QStringLiteral("invites.already_member")),
              u"You are already a member of this server.");
}

// errorBody yields a body only when it is a JSON object; an array, non-JSON text or a network
// failure give none.
TEST(ErrorBody, OnlyAnObjectCounts)
{
    const ApiError error = rejected(403, R"({"code":"messages.send_blocked","extra":1})");
    ASSERT_TRUE(errorBody(error));
    EXPECT_EQ(errorBody(error)->value(QLatin1String("extra")).toInt(), 1);
    EXPECT_FALSE(errorBody(rejected(400, "[1,2]")));
    EXPECT_FALSE(errorBody(rejected(502, "<html></html>")));
    EXPECT_FALSE(errorBody(ApiError::network()));
}

// The code is taken from the body, not from the code field: a client failure carrying only the
// field falls back, while an unparsed body with the code gives its sentence.
TEST(ErrorMessage, CodeWithoutABodyIsNotTheServices)
{
    parlino::test::DisplayLanguageScope english(QStringLiteral("en"), std::nullopt);
    // A client-side failure that merely carries a code string falls back.
    ApiError local = ApiError::client(QStringLiteral("malformed answer"));
    local.code = QStringLiteral("auth.invalid_credentials");
    EXPECT_EQ(errorMessage(local, QStringLiteral("chat.sendFailed")),
              u"The message could not be sent");
    // A body the client did not pick apart still gives its code.
    ApiError raw;
    raw.status = 401;
    raw.body = QJsonObject{{"code", "auth.invalid_credentials"}};
    EXPECT_EQ(errorMessage(raw), u"The username or password is incorrect.");
}

// Numbers stay doubles, booleans and arrays become their JSON text, and null entries are left out.
TEST(MetadataValues, NumbersStayNumbersAndTheRestIsText)
{
    const QJsonObject metadata =
        QJsonDocument::fromJson(R"({"limit":5,"name":"x","flag":true,"gone":null,"list":[1,2]})")
            .object();
    const QVariantMap values = metadataValues(metadata);
    EXPECT_EQ(values.value("limit").typeId(), QMetaType::Double);
    EXPECT_EQ(values.value("limit").toDouble(), 5.0);
    EXPECT_EQ(values.value("name"), QVariant(QStringLiteral("x")));
    EXPECT_EQ(values.value("flag"), QVariant(QStringLiteral("true")));
    EXPECT_EQ(values.value("list"), QVariant(QStringLiteral("[1,2]")));
    EXPECT_FALSE(values.contains("gone"));
}

} // namespace
