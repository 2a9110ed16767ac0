#pragma once

#include <QString>
#include <QUrl>

namespace parlino::signalr {

// The addresses a hub connection derives from the hub's URL.
struct HubUrl
{
    // ws and wss name the same hub as http and https; negotiation needs the http form.
    static QUrl asHttp(QUrl url);
    static bool isHttp(const QUrl& url);
    static bool sameOrigin(const QUrl& a, const QUrl& b);
    // <hub>/negotiate?negotiateVersion=1, keeping any query the hub URL has.
    static QUrl negotiate(const QUrl& hub);
    // ws(s)://<hub>?id=<id>&access_token=<token>; the token is left out when empty.
    static QUrl transport(const QUrl& hub, const QString& id, const QString& token);
    // Only scheme, host, port and path: query strings can carry tokens.
    static QString redacted(const QUrl& url);
};

} // namespace parlino::signalr
