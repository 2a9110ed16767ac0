#include "i18n/LinkText.h"

#include <QRegularExpression>
#include <QUrl>

namespace parlino::i18n {

namespace {

// "http://" or "https://" at a word boundary (ASCII words), then anything up to a space or "<".
// The spaces are listed so that the no-break and other Unicode spaces end an address too,
// without making the word boundary Unicode-aware.
const QRegularExpression& candidatePattern()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(\bhttps?://[^\s\x{00a0}\x{1680}\x{2000}-\x{200a}\x{2028}\x{2029})"
                       R"(\x{202f}\x{205f}\x{3000}\x{feff}<]+)"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

bool isSentencePunctuation(QChar c)
{
    return c == u'.' || c == u',' || c == u'!' || c == u'?' || c == u';' || c == u':';
}

void appendText(QList<LinkSegment>& segments, const QString& text)
{
    if (text.isEmpty())
        return;
    if (!segments.isEmpty() && segments.last().kind == LinkSegment::Kind::Text)
        segments.last().text += text;
    else
        segments.append({LinkSegment::Kind::Text, text});
}

} // namespace

QString trimLinkCandidate(const QString& candidate)
{
    QString trimmed = candidate.trimmed();
    qsizetype end = trimmed.size();
    while (end > 0 && isSentencePunctuation(trimmed.at(end - 1)))
        --end;
    trimmed.truncate(end);
    while (trimmed.endsWith(u')') && trimmed.count(u')') > trimmed.count(u'('))
        trimmed.chop(1);
    return trimmed;
}

bool isWebLink(const QString& address)
{
    // Tolerant like a browser's address parser (it escapes what needs escaping), but QUrl also
    // takes addresses without a host, which are no web links.
    const QUrl url(address);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.isRelative() && (scheme == u"http" || scheme == u"https") &&
           !url.host().isEmpty();
}

QString linkHost(const QString& address)
{
    QString host = QUrl(address).host();
    if (host.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
        host.remove(0, 4);
    return host;
}

QList<LinkSegment> splitLinks(const QString& text)
{
    QList<LinkSegment> segments;
    qsizetype done = 0;
    auto matches = candidatePattern().globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        appendText(segments, text.mid(done, match.capturedStart() - done));
        const QString candidate = match.captured();
        const QString trimmed = trimLinkCandidate(candidate);
        if (isWebLink(trimmed)) {
            segments.append({LinkSegment::Kind::Url, trimmed});
            appendText(segments, candidate.mid(trimmed.size()));
        } else {
            appendText(segments, candidate);
        }
        done = match.capturedEnd();
    }
    appendText(segments, text.mid(done));
    return segments;
}

std::optional<QString> firstLink(const QString& text)
{
    auto matches = candidatePattern().globalMatch(text);
    while (matches.hasNext()) {
        const QString trimmed = trimLinkCandidate(matches.next().captured());
        if (isWebLink(trimmed))
            return trimmed;
    }
    return std::nullopt;
}

} // namespace parlino::i18n
