/*
 * Reduces parlino: links to a DeepLinkCodes and checks that the codes fit into a request path.
 * parseDeepLink reads one link by its host, and pickDeepLinkCodes takes the first link that yields
 * any code. isValidLinkCode and hasValidCodes are a separate check that callers run on the result.
 */
#include "service/DeepLink.h"

#include <QUrl>
#include <QUrlQuery>

namespace parlino::service {

namespace {

std::optional<QString> present(const QString& value)
{
    // Values are trimmed, so one made only of spaces counts as absent.
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

std::optional<QString> queryValue(const QUrlQuery& query, const QString& key)
{
    if (!query.hasQueryItem(key))
        return std::nullopt;
    // An item that is present with an empty value gives nothing, just like a missing one.
    return present(query.queryItemValue(key, QUrl::FullyDecoded));
}

} // namespace

bool isDeepLink(const QString& text)
{
    const QString prefix = QString::fromLatin1(kDeepLinkScheme) + u':';
    return text.startsWith(prefix, Qt::CaseInsensitive);
}

DeepLinkCodes parseDeepLink(const QString& link)
{
    const QUrl url(link);
    // A relative URL has no scheme, so plain text such as "abc" is turned away here.
    if (!url.isValid() || url.isRelative())
        return {};
    if (url.scheme().compare(QLatin1String(kDeepLinkScheme), Qt::CaseInsensitive) != 0)
        return {};
    const QString host = url.host(QUrl::FullyDecoded).toLower();
    if (host == QLatin1String(kDeepLinkAuthHost)) {
        const QUrlQuery query(url);
        return {queryValue(query, QStringLiteral("code")),
                queryValue(query, QStringLiteral("invite"))};
    }
    if (host == QLatin1String(kDeepLinkInviteHost)) {
        // Fully decoded, so that an escaped slash or dot is judged as what it stands for.
        QString path = url.path(QUrl::FullyDecoded);
        qsizetype start = 0;
        while (start < path.size() && path.at(start) == u'/')
            ++start;
        return {std::nullopt, present(path.mid(start))};
    }
    return {};
}

DeepLinkCodes pickDeepLinkCodes(const std::optional<QStringList>& links)
{
    if (!links)
        return {};
    for (const QString& link : *links) {
        DeepLinkCodes codes = parseDeepLink(link);
        // A link that carries neither code is skipped rather than ending the search.
        if (!codes.empty())
            return codes;
    }
    return {};
}

bool isValidLinkCode(const QString& code)
{
    // The length is counted in UTF-16 code units, so the limit is 128 QChars.
    if (code.isEmpty() || code.size() > kMaxLinkCodeLength)
        return false;
    if (code == QLatin1String(".") || code == QLatin1String(".."))
        return false;
    for (const QChar c : code) {
        if (c.category() == QChar::Other_Control || c.isSpace())
            return false;
        if (c == u'/' || c == u'\\' || c == u'?' || c == u'#')
            return false;
    }
    return true;
}

bool hasValidCodes(const DeepLinkCodes& codes)
{
    // An absent code passes the check, so a DeepLinkCodes with no codes at all counts as valid.
    return (!codes.handoffCode || isValidLinkCode(*codes.handoffCode)) &&
           (!codes.inviteCode || isValidLinkCode(*codes.inviteCode));
}

} // namespace parlino::service
