/*
 * Turns the body of a negotiate answer into a NegotiateResponse or a HubError, and picks the id
 * the transport sends. fromJson checks the size, parses the body, turns any "error" field into a
 * failure, then copies the known fields and reads the transport list only when one is present.
 * transportId works only on the fields that fromJson filled.
 */
#include "realtime/signalr/NegotiateResponse.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace parlino::signalr {

HubResult<NegotiateResponse> NegotiateResponse::fromJson(QByteArrayView body)
{
    // The size check runs before parsing, so a body over 64 KiB is rejected without being read.
    if (body.size() > kMaxBodyBytes)
        return HubError{QStringLiteral("the negotiate answer is too large")};
    QJsonParseError parseError{};
    // fromRawData wraps the view's bytes without copying them; the view outlives the parse because
    // both stay inside this call.
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray::fromRawData(body.data(), body.size()), &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject())
        return HubError{QStringLiteral("the negotiate answer is not a JSON object")};
    const QJsonObject object = doc.object();

    const QJsonValue error = object.value(QStringLiteral("error"));
    if (error.isString())
        return HubError{QStringLiteral("negotiate refused: ") + error.toString()};
    // Any other non-null "error" value, such as a number or an object, still refuses, but without
    // text.
    if (!error.isUndefined() && !error.isNull())
        return HubError{QStringLiteral("negotiate refused")};

    NegotiateResponse response;
    const QJsonValue version = object.value(QStringLiteral("negotiateVersion"));
    // A version that is not a number or lies outside 1..1000 leaves 0; a fraction such as 1.7 is
    // truncated to 1.
    if (version.isDouble() && version.toDouble() >= 1 && version.toDouble() <= 1000)
        response.negotiateVersion = static_cast<int>(version.toDouble());
    // toString gives an empty string for an absent or non-string field, which is how wrongly typed
    // fields count as absent.
    response.connectionId = object.value(QStringLiteral("connectionId")).toString();
    response.connectionToken = object.value(QStringLiteral("connectionToken")).toString();
    response.url = object.value(QStringLiteral("url")).toString();
    response.accessToken = object.value(QStringLiteral("accessToken")).toString();

    const QJsonValue transports = object.value(QStringLiteral("availableTransports"));
    // Once a list is present, WebSockets counts as offered only if an entry names it, so an empty
    // array leaves it false.
    if (transports.isArray()) {
        response.webSocketsOffered = false;
        for (const QJsonValue& entry : transports.toArray()) {
            const QJsonObject transport = entry.toObject();
            if (transport.value(QStringLiteral("transport")).toString() !=
                QLatin1String("WebSockets"))
                continue;
            const QJsonArray formats = transport.value(QStringLiteral("transferFormats")).toArray();
            // An entry without formats is taken at its word; the JSON protocol needs text.
            if (formats.isEmpty() || formats.contains(QStringLiteral("Text")))
                response.webSocketsOffered = true;
        }
    }
    return response;
}

QString NegotiateResponse::transportId() const
{
    // Example: version 1 with token "t" and id "i" gives "t"; version 0, or version 1 with an
    // empty token, gives "i".
    if (negotiateVersion >= 1 && !connectionToken.isEmpty())
        return connectionToken;
    return connectionId;
}

} // namespace parlino::signalr
