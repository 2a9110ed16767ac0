/*
 * Compares semantic-version strings. parse accepts an optional leading 'v', drops everything from
 * the first '+', and splits the rest into three numeric parts and dot-separated pre-release
 * identifiers. compareVersions then orders the two texts by those parts.
 */
#include "host/updater/SemanticVersion.h"

#include <QStringList>

namespace parlino::host {

namespace {

struct Version
{
    qulonglong major = 0, minor = 0, patch = 0;
    QStringList pre;
};

bool isNumber(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

std::optional<Version> parse(QString text)
{
    text = text.trimmed();
    if (text.startsWith(u'v'))
        text.remove(0, 1);
    // Build metadata goes before the dash search, so a '-' inside the metadata cannot start a
    // pre-release. For example, "1.2.3+b-1" becomes "1.2.3".
    text = text.section(u'+', 0, 0);
    const qsizetype dash = text.indexOf(u'-');
    const QString core = dash < 0 ? text : text.left(dash);
    const QStringList numbers = core.split(u'.');
    if (numbers.size() != 3)
        return std::nullopt;
    Version version;
    qulonglong* parts[] = {&version.major, &version.minor, &version.patch};
    for (int i = 0; i < 3; ++i) {
        // Digits only, so a sign or space is refused, though leading zeros such as "01" pass. A
        // value too large for qulonglong fails toULongLong and is refused too.
        if (!isNumber(numbers.at(i)))
            return std::nullopt;
        bool ok = false;
        *parts[i] = numbers.at(i).toULongLong(&ok);
        if (!ok)
            return std::nullopt;
    }
    if (dash >= 0) {
        // Everything after the first dash is pre-release, so "1.0.0-rc-1" has the single
        // identifier "rc-1". An empty identifier, as in "1.0.0-rc..1", makes the whole text
        // invalid.
        version.pre = text.mid(dash + 1).split(u'.');
        for (const QString& part : version.pre) {
            if (part.isEmpty())
                return std::nullopt;
        }
    }
    return version;
}

int sign(qulonglong a, qulonglong b)
{
    return a < b ? -1 : a > b ? 1 : 0;
}

} // namespace

std::optional<int> compareVersions(const QString& left, const QString& right)
{
    const auto a = parse(left);
    const auto b = parse(right);
    if (!a || !b)
        return std::nullopt;
    for (int s : {sign(a->major, b->major), sign(a->minor, b->minor), sign(a->patch, b->patch)}) {
        if (s != 0)
            return s;
    }
    if (a->pre.isEmpty() || b->pre.isEmpty())
        return a->pre.isEmpty() == b->pre.isEmpty() ? 0 : (a->pre.isEmpty() ? 1 : -1);
    for (qsizetype i = 0; i < std::min(a->pre.size(), b->pre.size()); ++i) {
        const QString& x = a->pre.at(i);
        const QString& y = b->pre.at(i);
        const bool xn = isNumber(x), yn = isNumber(y);
        int s = 0;
        // "alpha.2" against "alpha.10" compares 2 with 10 as numbers and gives -1. A numeric
        // identifier sorts below a textual one, and two texts compare by UTF-16 code units.
        if (xn && yn)
            s = sign(x.toULongLong(), y.toULongLong());
        else if (xn != yn)
            s = xn ? -1 : 1;
        else
            s = x < y ? -1 : x > y ? 1 : 0;
        if (s != 0)
            return s;
    }
    // When all shared identifiers are equal, the shorter list is lower: "1.0.0-alpha" against
    // "1.0.0-alpha.1" gives -1.
    return sign(qulonglong(a->pre.size()), qulonglong(b->pre.size()));
}

} // namespace parlino::host
