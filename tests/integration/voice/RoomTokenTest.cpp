// The media server's room token check: signature, validity window and room grant.

#include "livekit/RoomToken.h"

#include "core/Crypto.h"

#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace ls;

namespace {

// Passed to checkRoomToken as the current time, so the validity window is tested against a fixed
// clock rather than the wall clock.
constexpr qint64 kNow = 1'800'000'000;

QJsonObject claims()
{
    // Valid from 10 seconds before kNow to 3600 after (JWT times are in seconds), for subject
    // user-1 with join, publish and subscribe in room channel:c1, publishing only the microphone.
    return {{"sub", "user-1"},
            {"name", "User One"},
            {"nbf", double(kNow - 10)},
            {"exp", double(kNow + 3600)},
            {"video", QJsonObject{{"room", "channel:c1"},
                                  {"roomJoin", true},
                                  {"canPublish", true},
                                  {"canSubscribe", true},
                                  {"canPublishSources", QJsonArray{"microphone"}}}}};
}

TEST(RoomTokenTest, ValidTokenGrantsItsRoomAndSources)
{
    const Signer signer;
    // The same Signer signs and checks, so the key always matches here.
    const RoomTokenCheck check = checkRoomToken(signer, signer.signJwt(claims()), kNow);
    ASSERT_TRUE(check.grant) << check.error.toStdString();
    EXPECT_EQ(check.grant->identity, "user-1");
    EXPECT_EQ(check.grant->name, "User One");
    EXPECT_EQ(check.grant->room, "channel:c1");
    EXPECT_TRUE(check.grant->canPublish);
    EXPECT_EQ(check.grant->canPublishSources, QStringList{"microphone"});
}

TEST(RoomTokenTest, RefusesTokensThatDoNotGrantTheRoom)
{
    const Signer signer;
    // The first case expects two separately constructed Signers not to accept each other's tokens.
    const Signer otherKey;
    // Passing QJsonValue::Undefined removes the claim; any other value replaces it.
    auto with = [](const char* key, const QJsonValue& value) {
        QJsonObject c = claims();
        if (value.isUndefined())
            c.remove(key);
        else
            c.insert(key, value);
        return c;
    };
    // Same for the nested video grant; toObject returns a copy, so the changed grant has to be
    // inserted back.
    auto withVideo = [](const char* key, const QJsonValue& value) {
        QJsonObject c = claims();
        QJsonObject video = c.value("video").toObject();
        if (value.isUndefined())
            video.remove(key);
        else
            video.insert(key, value);
        c.insert("video", video);
        return c;
    };
    const struct
    {
        const char* name;
        QString token;
    } cases[] = {
        {"signed with another key", otherKey.signJwt(claims())},
        {"expired", signer.signJwt(with("exp", double(kNow - 60)))},
        {"no expiry", signer.signJwt(with("exp", QJsonValue::Undefined))},
        {"not valid yet", signer.signJwt(with("nbf", double(kNow + 600)))},
        {"no identity", signer.signJwt(with("sub", QJsonValue::Undefined))},
        {"no room", signer.signJwt(withVideo("room", QJsonValue::Undefined))},
        {"join not granted", signer.signJwt(withVideo("roomJoin", false))},
        {"empty", QString()},
        {"malformed", QStringLiteral("a.b.c")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RoomTokenCheck check = checkRoomToken(signer, c.token, kNow);
        // Every case must give no grant and a non-empty reason.
        EXPECT_FALSE(check.grant);
        EXPECT_FALSE(check.error.isEmpty());
        // The reason is safe to log: it never echoes the token.
        if (!c.token.isEmpty()) {
            EXPECT_FALSE(check.error.contains(c.token));
        }
    }
}

} // namespace
