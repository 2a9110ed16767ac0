#include "service/TokenExpiry.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace parlino::service;

namespace {
QString tokenWithPayload(const QByteArray& payloadJson)
{
    const QByteArray payload =
        payloadJson.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    return QStringLiteral("eyJhbGciOiJIUzI1NiJ9.") + QString::fromLatin1(payload) +
           QStringLiteral(".c2ln");
}
} // namespace

TEST(TokenExpiry, DecodesTheExpClaimOnly)
{
    const struct
    {
        QString token;
        std::optional<double> exp;
    } cases[] = {
        {tokenWithPayload(R"({"exp":1700000000,"sub":"u1"})"), 1700000000},
        {tokenWithPayload(R"({"exp":1700000000.5})"), 1700000000.5},
        {tokenWithPayload(R"({"exp":"1700000000"})"), std::nullopt}, // not a number
        {tokenWithPayload(R"({"sub":"u1"})"), std::nullopt},
        {tokenWithPayload(R"([1,2])"), std::nullopt},
        {tokenWithPayload("not json"), std::nullopt},
        {QStringLiteral("header.%%%%.sig"), std::nullopt},
        {QStringLiteral("no-dots-at-all"), std::nullopt},
        {QString(), std::nullopt},
        // "-" and "_" of the url-safe alphabet, and padding added back
        {tokenWithPayload(R"({"exp":1,"n":"??>>"})"), 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decodeTokenExpiry(c.token), c.exp) << c.token.toStdString();
}

TEST(TokenExpiry, ExpiringMeansAtMostTheMinimumValidityLeft)
{
    const double now = 1'000'000;
    const QString in50 = tokenWithPayload(R"({"exp":1000050})");
    EXPECT_FALSE(isTokenExpiring(in50, 45, now)); // the REST client keeps it
    EXPECT_TRUE(isTokenExpiring(in50, 60, now));  // a 60 s caller renews it
    EXPECT_TRUE(isTokenExpiring(in50, 50, now));  // exactly the minimum counts as expiring
    EXPECT_TRUE(isTokenExpiring(tokenWithPayload(R"({"exp":999000})"), 0, now));
    // No exp, exp 0 and undecodable tokens are never expiring: the service's 401 decides.
    EXPECT_FALSE(isTokenExpiring(tokenWithPayload(R"({"exp":0})"), 60, now));
    EXPECT_FALSE(isTokenExpiring(tokenWithPayload(R"({})"), 60, now));
    EXPECT_FALSE(isTokenExpiring(QStringLiteral("garbage"), 60, now));
}
