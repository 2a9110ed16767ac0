#pragma once

#include "realtime/signalr/HubResult.h"

#include <QByteArrayView>
#include <QString>
#include <optional>

namespace parlino::signalr {

// The answer to POST <hub>/negotiate. Read tolerantly: absent, null and wrongly typed fields all
// count as absent.
struct NegotiateResponse
{
    int negotiateVersion = 0;
    QString connectionId;
    QString connectionToken;
    // Set when the service sends the client elsewhere, optionally with a token for that place.
    QString url;
    QString accessToken;
    // False only when the service lists its transports and WebSockets with text is not among them.
    bool webSocketsOffered = true;

    static constexpr qsizetype kMaxBodyBytes = 64 * 1024;

    // A body that is not a JSON object, or one carrying "error", is a failure.
    static HubResult<NegotiateResponse> fromJson(QByteArrayView body);

    bool isRedirect() const { return !url.isEmpty(); }
    // What the transport sends as ?id=: the token from version 1 on, the id before.
    QString transportId() const;
};

} // namespace parlino::signalr
