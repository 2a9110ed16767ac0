/*
 * Derives a hub's negotiate and WebSocket addresses from its URL, maps ws and wss to the http
 * forms, compares origins with default ports filled in, and strips everything but scheme, host,
 * port and path for display. Query parameters are appended as text that is already encoded, so
 * their escapes survive.
 */
#include "realtime/signalr/HubUrl.h"

namespace parlino::signalr {

namespace {

// Appends name=value with every reserved byte escaped; QUrlQuery would leave '+' alone and the
// server would read it as a space.
void appendQuery(QUrl& url, const char* name, const QByteArray& encodedValue)
{
    // The existing query is read fully encoded, so its escapes are kept when it is set again in
    // strict mode.
    QByteArray query = url.query(QUrl::FullyEncoded).toLatin1();
    if (!query.isEmpty())
        query += '&';
    query += name;
    query += '=';
    query += encodedValue;
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
}

int defaultPort(const QUrl& url)
{
    return url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("wss") ? 443
                                                                                          : 80;
}

} // namespace

QUrl HubUrl::asHttp(QUrl url)
{
    if (url.scheme() == QLatin1String("ws"))
        url.setScheme(QStringLiteral("http"));
    else if (url.scheme() == QLatin1String("wss"))
        url.setScheme(QStringLiteral("https"));
    return url;
}

bool HubUrl::isHttp(const QUrl& url)
{
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

bool HubUrl::sameOrigin(const QUrl& a, const QUrl& b)
{
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(defaultPort(a)) == b.port(defaultPort(b));
}

QUrl HubUrl::negotiate(const QUrl& hub)
{
    QUrl url = hub;
    QString path = url.path();
    // Strips every trailing slash, so /hub// becomes /hub/negotiate and not /hub///negotiate.
    while (path.endsWith(u'/'))
        path.chop(1);
    url.setPath(path + QStringLiteral("/negotiate"));
    appendQuery(url, "negotiateVersion", "1");
    return url;
}

QUrl HubUrl::transport(const QUrl& hub, const QString& id, const QString& token)
{
    QUrl url = hub;
    // https maps to wss; every other scheme maps to ws.
    url.setScheme(hub.scheme() == QLatin1String("https") ? QStringLiteral("wss")
                                                         : QStringLiteral("ws"));
    // Percent-encoding escapes '+', '&' and '=' too, so an id or token cannot break the query.
    appendQuery(url, "id", QUrl::toPercentEncoding(id));
    if (!token.isEmpty())
        appendQuery(url, "access_token", QUrl::toPercentEncoding(token));
    return url;
}

QString HubUrl::redacted(const QUrl& url)
{
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment).toString();
}

} // namespace parlino::signalr
