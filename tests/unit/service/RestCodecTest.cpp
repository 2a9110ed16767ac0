#include "service/rest/RestCodec.h"

#include "service/records/ServerRecords.h"

#include <QJsonArray>
#include <QUrl>
#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace parlino::service;

namespace {
ApiResponse answer(QJsonValue body)
{
    return {200, std::move(body)};
}

const QJsonObject kMessage{{"id", "m1"}, {"channelId", "c1"}, {"content", "hi"}};
} // namespace

TEST(RestCodecTest, PathSegmentsCannotChangeThePath)
{
    const std::pair<QString, QString> cases[] = {
        {"3f0c9a4e-1b2d-4c5e-9f00-aa11bb22cc33", "3f0c9a4e-1b2d-4c5e-9f00-aa11bb22cc33"},
        {"AbC_123.x~", "AbC_123.x~"},
        {"a/b", "a%2Fb"},
        {"../admin", "..%2Fadmin"},
        {"code?x=1#f", "code%3Fx%3D1%23f"},
        {"a b", "a%20b"},
        {"%2F", "%252F"},
        {"ü", "%C3%BC"},
        // Dots alone would name this or the parent segment; with other text they are ordinary.
        {".", "%2E"},
        {"..", "%2E%2E"},
        {"...", "..."},
        {".hidden", ".hidden"},
        {"v1.2", "v1.2"},
    };
    for (const auto& [raw, encoded] : cases)
        EXPECT_EQ(rest::segment(raw), encoded) << raw.toStdString();
}

TEST(RestCodecTest, QueryValuesAreSentOnlyWhenSetAndAsTyped)
{
    QUrlQuery query;
    rest::addQuery(query, "cursor", std::nullopt);
    rest::addQuery(query, "empty", QString());
    rest::addQueryNumber(query, "limit", std::nullopt);
    EXPECT_TRUE(query.isEmpty());

    rest::addQuery(query, "q", QString("c++ & 100% =x #y"));
    rest::addQueryNumber(query, "limit", 120);
    EXPECT_EQ(query.queryItemValue("q", QUrl::FullyDecoded), "c++ & 100% =x #y");
    EXPECT_EQ(query.queryItemValue("limit"), "120");
    const QString wire = query.query(QUrl::FullyEncoded);
    EXPECT_TRUE(wire.startsWith("q=c%2B%2B%20%26%20100%25%20%3Dx%20%23y&")) << wire.toStdString();
}

TEST(RestCodecTest, FreeTextReachesTheServiceAsTyped)
{
    // The address as the client sends it, read back the way an HTTP server splits and decodes
    // its query.
    const QString texts[] = {
        "c++",
        "100%",
        "%41%2B",
        "a&b=c",
        "key=value&other",
        "#fragment?",
        "a+b c",
        QString("nul") + QChar(0) + "inside",
        QString::fromUtf8("\u202Eevil\u202C \u200Fmark\u200E \u2066iso\u2069"),
        QString::fromUtf8("party \U0001F600\U0001F389 \u00E7\u0131\u015F"),
        "%+&#=",
        "  spaced  ",
        QString(10000, 'x'),
    };
    for (const QString& text : texts) {
        QUrlQuery query;
        rest::addQuery(query, "q", text);
        rest::addQuery(query, "authorId", QString("u1"));
        QUrl url("http://127.0.0.1/api/channels/c1/messages/search");
        url.setQuery(query);
        const QByteArray wire = url.toEncoded();
        const QUrlQuery received(QUrl::fromEncoded(wire));
        EXPECT_EQ(received.queryItemValue("q", QUrl::FullyDecoded), text)
            << wire.left(200).toStdString();
        EXPECT_EQ(received.queryItemValue("authorId", QUrl::FullyDecoded), "u1");
        EXPECT_FALSE(wire.contains('#')) << "a fragment would cut the query short";
        EXPECT_EQ(received.queryItems().size(), 2) << wire.left(200).toStdString();
    }
}

TEST(RestCodecTest, ReactionQueryNamesOneEmoji)
{
    EXPECT_EQ(rest::reactionQuery(ReactionKey::custom("e1")).query(), "customEmojiId=e1");
    EXPECT_EQ(rest::reactionQuery(ReactionKey::unicode("👍"))
                  .queryItemValue("unicodeEmoji", QUrl::FullyDecoded),
              "👍");
    EXPECT_FALSE(rest::reactionQuery(ReactionKey::unicode("x")).hasQueryItem("customEmojiId"));
}

TEST(RestCodecTest, RecordAnswersMustBeObjectsAndListAnswersArrays)
{
    const QJsonValue bodies[] = {QJsonValue(QJsonValue::Undefined), QJsonValue(QJsonValue::Null),
                                 QJsonValue("server"), QJsonValue(QJsonArray{}), QJsonValue(3)};
    for (const QJsonValue& body : bodies) {
        const auto record = rest::decodeRecord<Server>(answer(body));
        ASSERT_FALSE(record.ok());
        EXPECT_FALSE(record.error().noResponse) << "a malformed answer is the client's failure";
        EXPECT_EQ(record.error().status, 0);
        EXPECT_FALSE(record.error().message.isEmpty());
        if (!body.isArray()) {
            EXPECT_FALSE(rest::decodeList<Server>(answer(body)).ok());
        }
    }
    const auto server = rest::decodeRecord<Server>(answer(QJsonObject{{"id", "s1"}}));
    ASSERT_TRUE(server.ok());
    EXPECT_EQ(server.value().id, "s1");

    const auto list = rest::decodeList<Server>(
        answer(QJsonArray{QJsonObject{{"id", "a"}}, 7, QJsonObject{{"id", "b"}}}));
    ASSERT_TRUE(list.ok());
    ASSERT_EQ(list.value().size(), 2);
    EXPECT_EQ(list.value()[1].id, "b");
    EXPECT_FALSE(rest::decodeList<Server>(answer(QJsonObject{})).ok());
}

TEST(RestCodecTest, ReactionAnswersCarryTheirListOrNothing)
{
    const QJsonObject reaction{{"kind", "unicode"}, {"unicodeEmoji", "x"}, {"count", 2}};
    const auto listed =
        rest::decodeReactions(answer(QJsonObject{{"reactions", QJsonArray{reaction}}}));
    ASSERT_TRUE(listed.ok());
    ASSERT_TRUE(listed.value().has_value());
    ASSERT_EQ(listed.value()->size(), 1);
    EXPECT_EQ(listed.value()->at(0).count, 2);
    const auto emptied = rest::decodeReactions(answer(QJsonObject{{"reactions", QJsonArray{}}}));
    ASSERT_TRUE(emptied.ok());
    ASSERT_TRUE(emptied.value().has_value()) << "an empty list is an answer: no reactions left";
    EXPECT_TRUE(emptied.value()->isEmpty());

    // The change went through; without a list the caller works the new one out itself.
    const QJsonValue silent[] = {QJsonValue(QJsonValue::Undefined),
                                 QJsonValue(QJsonValue::Null),
                                 QJsonObject{},
                                 QJsonObject{{"reactions", QJsonValue::Null}},
                                 QJsonObject{{"reactions", "x"}},
                                 QJsonArray{reaction}};
    for (const QJsonValue& body : silent) {
        const auto decoded = rest::decodeReactions(answer(body));
        ASSERT_TRUE(decoded.ok());
        EXPECT_FALSE(decoded.value().has_value());
    }
}

TEST(RestCodecTest, PinsAcceptEveryWrappingAndAnythingElseIsNone)
{
    struct Case
    {
        const char* name;
        QJsonValue body;
        int count;
    };
    const QJsonObject noId{{"content", "who am I"}};
    const QJsonObject numberId{{"id", 7}, {"content", "seven"}};
    const Case cases[] = {
        {"bare array", QJsonArray{kMessage, kMessage}, 2},
        {"messages", QJsonObject{{"messages", QJsonArray{kMessage}}}, 1},
        {"items", QJsonObject{{"items", QJsonArray{kMessage}}}, 1},
        {"messages wins over items",
         QJsonObject{{"messages", QJsonArray{}}, {"items", QJsonArray{kMessage}}}, 0},
        {"messages that is no list gives way to items",
         QJsonObject{{"messages", "none"}, {"items", QJsonArray{kMessage}}}, 1},
        {"elements without a string id", QJsonArray{kMessage, noId, numberId, 3}, 1},
        {"object without a list", QJsonObject{{"pins", QJsonArray{kMessage}}}, 0},
        {"text", QJsonValue("pins"), 0},
        {"null", QJsonValue(QJsonValue::Null), 0},
        {"no body", QJsonValue(QJsonValue::Undefined), 0},
    };
    for (const Case& c : cases) {
        const auto pins = rest::decodePins(answer(c.body));
        ASSERT_TRUE(pins.ok()) << c.name;
        EXPECT_EQ(pins.value().size(), c.count) << c.name;
    }
}

TEST(RestCodecTest, SearchReadsABareListAndNeverFails)
{
    const auto bare = rest::decodeSearch(answer(QJsonArray{kMessage}));
    ASSERT_TRUE(bare.ok());
    ASSERT_EQ(bare.value().messages.size(), 1);
    EXPECT_FALSE(bare.value().beforeMessageId.has_value());
    for (const QJsonValue& body : {QJsonValue("results"), QJsonValue(QJsonValue::Null),
                                   QJsonValue(QJsonValue::Undefined), QJsonValue(4)}) {
        const auto odd = rest::decodeSearch(answer(body));
        ASSERT_TRUE(odd.ok());
        EXPECT_TRUE(odd.value().messages.isEmpty());
        EXPECT_FALSE(odd.value().beforeMessageId.has_value());
    }
}

TEST(RestCodecTest, PinAnswerMayBeEmpty)
{
    const auto pinned = rest::decodePinned(answer(kMessage));
    ASSERT_TRUE(pinned.ok());
    ASSERT_TRUE(pinned.value().has_value());
    EXPECT_EQ(pinned.value()->id, "m1");
    for (const QJsonValue& body :
         {QJsonValue(QJsonValue::Undefined), QJsonValue(QJsonValue::Null)}) {
        const auto none = rest::decodePinned(answer(body));
        ASSERT_TRUE(none.ok());
        EXPECT_FALSE(none.value().has_value());
    }
}

TEST(RestCodecTest, AccessUrlMustBeThere)
{
    const auto url = rest::decodeAccessUrl(answer(QJsonObject{{"url", "https://files/x"}}));
    ASSERT_TRUE(url.ok());
    EXPECT_EQ(url.value(), "https://files/x");
    for (const QJsonValue& body :
         {QJsonValue(QJsonObject{}), QJsonValue(QJsonObject{{"url", 5}}),
          QJsonValue(QJsonObject{{"url", ""}}), QJsonValue(QJsonValue::Undefined)})
        EXPECT_FALSE(rest::decodeAccessUrl(answer(body)).ok());
}

TEST(RestCodecTest, UploadFileInfoNamesTheFile)
{
    const UploadFileInfo file{"cat.png", "image/png", 5000000000};
    EXPECT_EQ(file.toJson(), (QJsonObject{{"fileName", "cat.png"},
                                          {"contentType", "image/png"},
                                          {"size", qint64(5000000000)}}));
}
