/*
 * Decides, for each kind of load, whether a URL may be fetched, and writes out a comparable set of
 * rules as a Content-Security-Policy header string. A policy holds only the lowercased host of the
 * web origin and a development flag, and forBuild reads both from build constants. allows works in
 * a fixed order: first the scheme, then qrc: and asset: as self, then the extras for each kind
 * (data:, blob:, public https or wss origins), and last, in development only, loopback http(s) and
 * ws(s). headerValue lists the sources for each directive in CSP syntax, for HTML assets.
 */
#include "host/ContentPolicy.h"

#include "BuildConfig.h"

#include <QLibraryInfo>

namespace parlino::host {

ContentPolicy::ContentPolicy(QString publicHost, bool development)
    : m_publicHost(std::move(publicHost))
    , m_development(development)
{}

ContentPolicy ContentPolicy::production(const QUrl& webOrigin)
{
    // The host is lowercased here because isPublicOrigin compares it with lowercased URL hosts; an
    // origin without a host leaves it empty, and then no URL counts as public.
    return ContentPolicy(webOrigin.host().toLower(), false);
}

ContentPolicy ContentPolicy::development(const QUrl& webOrigin)
{
    return ContentPolicy(webOrigin.host().toLower(), true);
}

ContentPolicy ContentPolicy::forBuild()
{
    const QUrl origin(QString::fromUtf8(build::kWebOrigin));
    // The branch is on a compile-time constant, so a build only ever produces one of the two
    // policies.
    return build::kDevelopment ? development(origin) : production(origin);
}

bool ContentPolicy::isPublicOrigin(const QUrl& url, bool socket) const
{
    const QString scheme = url.scheme().toLower();
    // Public origins use only https, or wss when socket is set; plain http or ws to the public
    // host is refused here.
    if (scheme != QLatin1String(socket ? "wss" : "https"))
        return false;
    const QString host = url.host().toLower();
    if (m_publicHost.isEmpty() || host.isEmpty())
        return false;
    // The dot before the suffix lets subdomains match but not lookalikes: with public host
    // example.com, chat.example.com passes and notexample.com fails.
    return host == m_publicHost || host.endsWith(u'.' + m_publicHost);
}

bool ContentPolicy::isLoopback(const QUrl& url)
{
    const QString host = url.host().toLower();
    return host == QLatin1String("localhost") || host == QLatin1String("127.0.0.1");
}

bool ContentPolicy::allows(ResourceKind kind, const QUrl& url) const
{
    // An invalid URL is refused for every kind before its scheme is read.
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    // self is computed for every kind, but Code accepts only qrc:, so asset: never serves code.
    const bool self = scheme == QLatin1String("qrc") || scheme == QLatin1String("asset");

    if (kind == ResourceKind::Code) {
        if (scheme == QLatin1String("qrc"))
            return true;
        // Qt's own QML modules are loaded from its installation; nothing else on disk is code.
        if (scheme == QLatin1String("file")) {
            // A file URL counts as code only under Qt's QML imports directory, and a path
            // containing /../ is refused so it cannot climb back out after passing the prefix
            // check.
            const QString qtQml = QLibraryInfo::path(QLibraryInfo::QmlImportsPath);
            const QString path = url.toLocalFile();
            return !qtQml.isEmpty() && !path.contains(QLatin1String("/../")) &&
                   path.startsWith(qtQml + u'/');
        }
        return false;
    }

    // qrc: and asset: are allowed for every kind except Code.
    if (self)
        return true;
    const bool data = scheme == QLatin1String("data");
    const bool blob = scheme == QLatin1String("blob");
    switch (kind) {
    case ResourceKind::Image:
    case ResourceKind::Media:
        // Images and media accept data: and blob: as well as public https.
        if (data || blob || isPublicOrigin(url, false))
            return true;
        break;
    case ResourceKind::Font:
        // Fonts take data: but not blob:.
        if (data || isPublicOrigin(url, false))
            return true;
        break;
    case ResourceKind::Connect:
        // Connections accept the public host over both https and wss.
        if (isPublicOrigin(url, false) || isPublicOrigin(url, true))
            return true;
        break;
    case ResourceKind::Code:
        break;
    }
    // This is reached only when the rules for the kind did not allow the URL; ws and wss to
    // loopback count only for Connect.
    if (m_development && isLoopback(url)) {
        if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
            return true;
        if (kind == ResourceKind::Connect &&
            (scheme == QLatin1String("ws") || scheme == QLatin1String("wss")))
            return true;
    }
    return false;
}

QString ContentPolicy::headerValue() const
{
    // The *.host form covers subdomains, as the suffix check in isPublicOrigin does; with no
    // public host these directives gain nothing.
    const QString pub = m_publicHost.isEmpty()
                            ? QString()
                            : QStringLiteral(" https://%1 https://*.%1").arg(m_publicHost);
    const QString pubWs = m_publicHost.isEmpty()
                              ? QString()
                              : QStringLiteral(" wss://%1 wss://*.%1").arg(m_publicHost);
    // Ports are wildcarded here, while allows ignores the port entirely.
    const QString local = m_development ? QStringLiteral(" http://localhost:* http://127.0.0.1:* "
                                                         "https://localhost:* https://127.0.0.1:*")
                                        : QString();
    const QString localWs =
        m_development ? QStringLiteral(" ws://localhost:* ws://127.0.0.1:* wss://localhost:* "
                                       "wss://127.0.0.1:*")
                      : QString();
    QStringList parts{
        QStringLiteral("default-src 'self' asset: data: blob:"),
        QStringLiteral("base-uri 'self'"),
        QStringLiteral("form-action 'self'"),
        QStringLiteral("object-src 'none'"),
        QStringLiteral("frame-ancestors 'none'"),
        QStringLiteral("img-src 'self' asset: data: blob:") + pub + local,
        QStringLiteral("media-src 'self' asset: data: blob:") + pub + local,
        QStringLiteral("font-src 'self' data:") + pub + local,
        QStringLiteral("style-src 'self' 'unsafe-inline'"),
        QStringLiteral("script-src 'self' 'wasm-unsafe-eval'") +
            (m_development ? QStringLiteral(" 'unsafe-eval'") : QString()),
        QStringLiteral("worker-src 'self' blob:"),
        QStringLiteral("connect-src 'self' ipc: http://ipc.localhost https://ipc.localhost") + pub +
            pubWs + local + localWs,
    };
    // The directives are joined as "default-src ...; base-uri 'self'; ...".
    return parts.join(QStringLiteral("; "));
}

} // namespace parlino::host
