#include "service/SecretStore.h"

#include "service/Session.h"

#include <QNetworkAccessManager>
#include <gtest/gtest.h>

using namespace parlino::service;

TEST(SessionStorage, KeepsTokensAndUserAsOneRecordInTheSecretStore)
{
    MemorySecretStore secrets;
    QNetworkAccessManager network;
    Session session(secrets, network);
    EXPECT_FALSE(session.accessToken());

    session.saveSession({" access ", "refresh", QJsonObject{{"id", "u1"}}});
    EXPECT_EQ(session.accessToken(), QStringLiteral("access")); // trimmed
    EXPECT_EQ(session.refreshToken(), QStringLiteral("refresh"));
    EXPECT_EQ(session.storedUser()->value("id").toString(), QStringLiteral("u1"));
    const QByteArray raw = *secrets.read(Session::kSecretKey);
    EXPECT_TRUE(raw.contains("refresh"));

    session.clearSession();
    EXPECT_FALSE(session.accessToken());
    EXPECT_FALSE(session.refreshToken());
    EXPECT_FALSE(session.storedUser());
}

TEST(SessionStorage, BlankOrCorruptRecordsGiveNoToken)
{
    MemorySecretStore secrets;
    QNetworkAccessManager network;
    Session session(secrets, network);
    for (const QByteArray& raw : {QByteArray("{not json"), QByteArray(R"({"accessToken":"  "})"),
                                  QByteArray(R"({"accessToken":42})"), QByteArray("[]")}) {
        secrets.write(Session::kSecretKey, raw);
        EXPECT_FALSE(session.accessToken()) << raw.constData();
    }
}

TEST(SessionRecordTest, RequiresBothTokens)
{
    EXPECT_TRUE(SessionRecord::fromJson(QJsonObject{{"accessToken", "a"}, {"refreshToken", "r"}}));
    EXPECT_FALSE(SessionRecord::fromJson(QJsonObject{{"accessToken", "a"}}));
    EXPECT_FALSE(SessionRecord::fromJson(QJsonObject{{"accessToken", "a"}, {"refreshToken", 1}}));
    EXPECT_FALSE(SessionRecord::fromJson(QJsonValue("a.b.c")));
}
