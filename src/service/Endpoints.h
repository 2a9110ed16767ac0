#pragma once

#include <QString>
#include <QUrl>

namespace parlino::service {

// Service addresses, all derived from the two build-time origins. Tests point them elsewhere.
class Endpoints
{
public:
    static QString serviceOrigin();
    static QString apiBaseUrl();
    static QString hubUrl();
    static QString webOrigin();
    // For tests and development: serve everything from another origin.
    static void overrideOrigins(const QString& serviceOrigin, const QString& webOrigin);
};

// <webOrigin>/<en|tr>/invite/<code>
QString inviteLink(const QString& code, const QString& displayLanguage);
// The code of a bare code, a web invite link or a deep link; blanks around it are dropped.
QString extractInviteCode(const QString& text);

} // namespace parlino::service
