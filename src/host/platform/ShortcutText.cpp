#include "host/platform/ShortcutText.h"

#include <QHash>
#include <QStringList>

namespace parlino::host {

namespace {

const QHash<QString, QString>& namedKeys()
{
    static const QHash<QString, QString> keys{
        {QStringLiteral("Space"), QStringLiteral("space")},
        {QStringLiteral("Up"), QStringLiteral("Up")},
        {QStringLiteral("Down"), QStringLiteral("Down")},
        {QStringLiteral("Left"), QStringLiteral("Left")},
        {QStringLiteral("Right"), QStringLiteral("Right")},
        {QStringLiteral("Escape"), QStringLiteral("Escape")},
        {QStringLiteral("Enter"), QStringLiteral("Return")},
        {QStringLiteral("Tab"), QStringLiteral("Tab")},
        {QStringLiteral("Backspace"), QStringLiteral("BackSpace")},
        {QStringLiteral("Delete"), QStringLiteral("Delete")},
        {QStringLiteral("Home"), QStringLiteral("Home")},
        {QStringLiteral("End"), QStringLiteral("End")},
        {QStringLiteral("PageUp"), QStringLiteral("Prior")},
        {QStringLiteral("PageDown"), QStringLiteral("Next")},
    };
    return keys;
}

std::optional<QString> keysymName(const QString& key)
{
    if (key.size() == 1) {
        const QChar c = key.at(0);
        if (c >= u'A' && c <= u'Z')
            return QString(c.toLower());
        if (c >= u'0' && c <= u'9')
            return key;
        return std::nullopt;
    }
    if ((key.size() == 2 || key.size() == 3) && key.at(0) == u'F') {
        bool ok = false;
        const int number = key.mid(1).toInt(&ok);
        // X names F1 to F35.
        if (ok && key.at(1) != u'0' && number >= 1 && number <= 35)
            return key;
        return std::nullopt;
    }
    const auto found = namedKeys().constFind(key);
    if (found == namedKeys().constEnd())
        return std::nullopt;
    return *found;
}

} // namespace

std::optional<ShortcutKeys> parseShortcut(const QString& shortcut)
{
    const QStringList parts = shortcut.split(QLatin1Char('+'));
    ShortcutKeys keys;
    int order = 0;
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        const QString& part = parts.at(i);
        int rank = 0;
        if (part == QLatin1String("CommandOrControl")) {
            rank = 1;
            keys.control = true;
        } else if (part == QLatin1String("Alt")) {
            rank = 2;
            keys.alt = true;
        } else if (part == QLatin1String("Shift")) {
            rank = 3;
            keys.shift = true;
        }
        if (rank <= order)
            return std::nullopt;
        order = rank;
    }
    const std::optional<QString> name = keysymName(parts.constLast());
    if (!name)
        return std::nullopt;
    keys.keysymName = *name;
    return keys;
}

QString portalTrigger(const ShortcutKeys& keys)
{
    QStringList parts;
    if (keys.control)
        parts << QStringLiteral("CTRL");
    if (keys.alt)
        parts << QStringLiteral("ALT");
    if (keys.shift)
        parts << QStringLiteral("SHIFT");
    parts << keys.keysymName;
    return parts.join(QLatin1Char('+'));
}

} // namespace parlino::host
