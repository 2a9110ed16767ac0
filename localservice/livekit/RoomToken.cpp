/*
 * Turns a signed room access token into a RoomGrant or a reason for refusing it. The signature is
 * checked first, then the time window with a small leeway, then the identity and the video grant;
 * the permissions take defaults when the claims leave them out.
 */
#include "livekit/RoomToken.h"

#include "core/Crypto.h"

#include <QJsonArray>
#include <QJsonObject>

namespace ls {

namespace {
// Clock skew between the service that signs and this server is zero here, but a token minted
// in the same second as the join must not be refused for it.
constexpr qint64 kLeewaySeconds = 5;

RoomTokenCheck refuse(const QString& error)
{
    return {std::nullopt, error};
}
} // namespace

RoomTokenCheck checkRoomToken(const Signer& signer, const QString& token, qint64 nowSeconds)
{
    if (token.isEmpty())
        return refuse(QStringLiteral("no access token"));
    const std::optional<QJsonObject> claims = signer.verifyJwt(token);
    if (!claims)
        return refuse(QStringLiteral("invalid token signature"));
    const QJsonValue exp = claims->value("exp");
    // exp is required and allowed five seconds late: with exp 100 a check at 104 passes (105 >
    // 104) and one at 105 fails.
    if (!exp.isDouble() || qint64(exp.toDouble()) + kLeewaySeconds <= nowSeconds)
        return refuse(QStringLiteral("token expired"));
    const QJsonValue nbf = claims->value("nbf");
    // nbf is optional and allowed five seconds early: with nbf 100 a check at 95 passes and one at
    // 94 fails.
    if (nbf.isDouble() && qint64(nbf.toDouble()) - kLeewaySeconds > nowSeconds)
        return refuse(QStringLiteral("token not valid yet"));

    const QString identity = claims->value("sub").toString();
    if (identity.isEmpty())
        return refuse(QStringLiteral("token has no identity"));
    const QJsonObject video = claims->value("video").toObject();
    const QString room = video.value("room").toString();
    if (room.isEmpty() || !video.value("roomJoin").toBool())
        return refuse(QStringLiteral("token does not grant joining a room"));

    RoomGrant grant;
    grant.identity = identity;
    grant.name = claims->value("name").toString();
    grant.room = room;
    // Missing flags default to true, so a grant that names only a room may both publish and
    // subscribe.
    grant.canPublish = video.value("canPublish").toBool(true);
    grant.canSubscribe = video.value("canSubscribe").toBool(true);
    const QJsonValue sources = video.value("canPublishSources");
    if (sources.isArray()) {
        for (const QJsonValue& source : sources.toArray())
            grant.canPublishSources << source.toString();
    } else {
        // With no list in the token, every source is allowed.
        grant.canPublishSources = {QStringLiteral("camera"), QStringLiteral("microphone"),
                                   QStringLiteral("screen_share"),
                                   QStringLiteral("screen_share_audio")};
    }
    return {grant, {}};
}

} // namespace ls
