/*
 * Builds the signal WebSocket URL from a configured server address and session parameters, or
 * returns an error message in place of a URL. It also strips the secret parts of a URL for
 * logging. Checks run before any rewriting, in this order: address, scheme, token, then resume id.
 */
#include "voice/livekit/SignalUrl.h"

#include <QHostAddress>

namespace parlino::voice::livekit {

namespace {

void appendQuery(QByteArray& query, const char* name, const QString& value)
{
    if (!query.isEmpty())
        query += '&';
    query += name;
    query += '=';
    // Every reserved byte escaped: a '+' left alone would reach the server as a space.
    query += QUrl::toPercentEncoding(value);
}

bool isLoopbackHost(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

SignalUrlResult buildSignalUrl(const QString& serverUrl, const SignalUrlParams& params,
                               bool allowInsecureLoopback)
{
    // StrictMode rejects malformed input. A bare 'example.com' parses as a path with no host and
    // is refused here.
    QUrl url(serverUrl.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return {{}, QStringLiteral("the media server address is not a valid URL")};
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        url.setScheme(QStringLiteral("wss"));
    else if (scheme == QLatin1String("http"))
        url.setScheme(QStringLiteral("ws"));
    else if (scheme != QLatin1String("ws") && scheme != QLatin1String("wss"))
        return {{}, QStringLiteral("the media server address must use wss")};

    if (url.scheme() == QLatin1String("ws") &&
        !(allowInsecureLoopback && isLoopbackHost(url.host()))) {
        return {{}, QStringLiteral("the media server address must use wss")};
    }
    if (params.token.isEmpty())
        return {{}, QStringLiteral("no access token for the media server")};
    if (params.reconnect && params.participantSid.isEmpty())
        return {{}, QStringLiteral("a resume needs the participant id of the session")};

    QString path = url.path();
    while (path.endsWith(u'/'))
        path.chop(1);
    url.setPath(path + QStringLiteral("/rtc"));
    url.setFragment({});

    QByteArray query;
    appendQuery(query, "access_token", params.token);
    appendQuery(query, "auto_subscribe",
                params.autoSubscribe ? QStringLiteral("1") : QStringLiteral("0"));
    appendQuery(query, "sdk", QStringLiteral("cpp"));
    appendQuery(query, "protocol", QString::number(kProtocolVersion));
    if (params.reconnect) {
        appendQuery(query, "reconnect", QStringLiteral("1"));
        appendQuery(query, "sid", params.participantSid);
        appendQuery(query, "reconnect_reason", QString::number(params.reconnectReason));
    }
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return {url, {}};
}

QString redactedSignalUrl(const QUrl& url)
{
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
}

} // namespace parlino::voice::livekit
