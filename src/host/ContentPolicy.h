#pragma once

#include <QString>
#include <QUrl>

namespace parlino::host {

// What a load is for; each kind has its own list of allowed sources.
enum class ResourceKind { Image, Media, Font, Connect, Code };

// The one content policy for every load the views make. "Self" is our own compiled-in code
// (qrc:) and assets (asset:). Public origins are the public web origin's host and its
// subdomains over https (wss for connections). A development build also allows loopback hosts.
class ContentPolicy
{
public:
    static ContentPolicy production(const QUrl& webOrigin);
    static ContentPolicy development(const QUrl& webOrigin);
    static ContentPolicy forBuild();

    bool isDevelopment() const { return m_development; }
    bool allows(ResourceKind kind, const QUrl& url) const;
    // The header form, attached to HTML assets when served.
    QString headerValue() const;

private:
    ContentPolicy(QString publicHost, bool development);
    bool isPublicOrigin(const QUrl& url, bool socket) const;
    static bool isLoopback(const QUrl& url);

    QString m_publicHost;
    bool m_development = false;
};

} // namespace parlino::host
