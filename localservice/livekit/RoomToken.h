#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace ls {

class Signer;

// What a room access token grants: who joins which room and what they may publish.
struct RoomGrant
{
    QString identity;
    QString name;
    QString room;
    bool canPublish = false;
    bool canSubscribe = false;
    // Protocol source names: "microphone", "screen_share", "screen_share_audio", "camera".
    QStringList canPublishSources;
};

struct RoomTokenCheck
{
    std::optional<RoomGrant> grant;
    // Why the token was refused; never contains the token.
    QString error;
};

// Checks the signature with the service key, nbf/exp against `nowSeconds`, and the room grant.
RoomTokenCheck checkRoomToken(const Signer& signer, const QString& token, qint64 nowSeconds);

} // namespace ls
