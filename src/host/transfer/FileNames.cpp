#include "host/transfer/FileNames.h"

#include <QStringList>

namespace parlino::host {

namespace {

bool isControl(char32_t c)
{
    return c <= 31 || (c >= 127 && c <= 159);
}

bool isReplaced(char32_t c)
{
    switch (c) {
    case U'"':
    case U'*':
    case U'/':
    case U':':
    case U'<':
    case U'>':
    case U'?':
    case U'\\':
    case U'|':
        return true;
    default:
        return false;
    }
}

bool isReservedStem(const QString& stem)
{
    static const QStringList kReserved = [] {
        QStringList names{QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
                          QStringLiteral("NUL")};
        for (int i = 1; i <= 9; ++i) {
            names << QStringLiteral("COM%1").arg(i);
            names << QStringLiteral("LPT%1").arg(i);
        }
        return names;
    }();
    // ASCII letter case only: a dotless Turkish capital must not turn "com1" into something else.
    QString upper;
    upper.reserve(stem.size());
    for (const QChar c : stem)
        upper += (c >= u'a' && c <= u'z') ? QChar(c.unicode() - 32) : c;
    return kReserved.contains(upper);
}

} // namespace

QString sanitize_file_name(const QString& name)
{
    QString cleaned;
    cleaned.reserve(name.size());
    for (const char32_t c : name.trimmed().toUcs4()) {
        if (isControl(c))
            continue;
        if (isReplaced(c))
            cleaned += u'_';
        else
            cleaned += QString::fromUcs4(&c, 1);
    }

    qsizetype start = 0;
    while (start < cleaned.size() &&
           (cleaned[start].isSpace() || cleaned[start] == u'.' || cleaned[start] == u'-'))
        ++start;
    qsizetype end = cleaned.size();
    while (end > start && (cleaned[end - 1].isSpace() || cleaned[end - 1] == u'.'))
        --end;
    cleaned = cleaned.mid(start, end - start);

    if (cleaned.isEmpty())
        return QStringLiteral("parlino-ek");
    const qsizetype dot = cleaned.lastIndexOf(u'.');
    const QString stem = dot < 0 ? cleaned : cleaned.left(dot);
    if (isReservedStem(stem))
        return u'_' + cleaned;
    return cleaned;
}

QString target_path_to_string(const QByteArray& nativePath)
{
    return QString::fromUtf8(nativePath);
}

} // namespace parlino::host
