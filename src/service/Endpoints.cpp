/*
 * Holds the service and web origins in function-local statics seeded from build constants, and
 * builds every address from them. overrideOrigins replaces both values, so each getter called
 * afterwards reads the new ones.
 */
#include "service/Endpoints.h"

#include "BuildConfig.h"

#include <QRegularExpression>

namespace parlino::service {

namespace {
QString& serviceOriginValue()
{
    static QString value = QString::fromUtf8(build::kServiceOrigin);
    return value;
}
QString& webOriginValue()
{
    static QString value = QString::fromUtf8(build::kWebOrigin);
    return value;
}
QString withoutTrailingSlash(QString origin)
{
    // Every trailing slash is removed, so "origin//" becomes "origin" and "/api" is appended
    // without a double slash.
    while (origin.endsWith(u'/'))
        origin.chop(1);
    return origin;
}
} // namespace

QString Endpoints::serviceOrigin()
{
    return serviceOriginValue();
}

QString Endpoints::apiBaseUrl()
{
    return serviceOriginValue() + QStringLiteral("/api");
}

QString Endpoints::hubUrl()
{
    return serviceOriginValue() + QStringLiteral("/hubs/chat");
}

QString Endpoints::webOrigin()
{
    return webOriginValue();
}

void Endpoints::overrideOrigins(const QString& serviceOrigin, const QString& webOrigin)
{
    serviceOriginValue() = withoutTrailingSlash(serviceOrigin);
    webOriginValue() = withoutTrailingSlash(webOrigin);
}

QString inviteLink(const QString& code, const QString& displayLanguage)
{
    // Any language other than "en" gives "tr".
    const QString language =
        displayLanguage == QLatin1String("en") ? QStringLiteral("en") : QStringLiteral("tr");
    return Endpoints::webOrigin() + u'/' + language + QStringLiteral("/invite/") + code;
}

QString extractInviteCode(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return trimmed;
    // The pattern is compiled once and matches case-insensitively.
    static const QRegularExpression pattern(QStringLiteral("invite/([^/?#]+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(trimmed);
    // For text containing "invite/ab?x=1" the capture is "ab", since it stops at /, ? or #. Text
    // without "invite/" is returned trimmed as the code itself.
    return match.hasMatch() ? match.captured(1) : trimmed;
}

} // namespace parlino::service
