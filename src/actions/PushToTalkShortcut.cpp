#include "actions/PushToTalkShortcut.h"

#include "i18n/Dictionary.h"

#include <QStringList>
#include <QSysInfo>

namespace parlino::actions {

namespace {

bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Control:
    case Qt::Key_Shift:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
        return true;
    default:
        return false;
    }
}

std::optional<QString> keyName(int key)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return QString(QChar(u'A' + (key - Qt::Key_A)));
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return QString(QChar(u'0' + (key - Qt::Key_0)));
    // F followed by one or two digits; Qt knows F1 to F35.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return QStringLiteral("F%1").arg(key - Qt::Key_F1 + 1);
    switch (key) {
    case Qt::Key_Space:
        return QStringLiteral("Space");
    case Qt::Key_Up:
        return QStringLiteral("Up");
    case Qt::Key_Down:
        return QStringLiteral("Down");
    case Qt::Key_Left:
        return QStringLiteral("Left");
    case Qt::Key_Right:
        return QStringLiteral("Right");
    case Qt::Key_Escape:
        return QStringLiteral("Escape");
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QStringLiteral("Enter");
    // Shift+Tab arrives as Backtab.
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return QStringLiteral("Tab");
    case Qt::Key_Backspace:
        return QStringLiteral("Backspace");
    case Qt::Key_Delete:
        return QStringLiteral("Delete");
    case Qt::Key_Home:
        return QStringLiteral("Home");
    case Qt::Key_End:
        return QStringLiteral("End");
    case Qt::Key_PageUp:
        return QStringLiteral("PageUp");
    case Qt::Key_PageDown:
        return QStringLiteral("PageDown");
    default:
        return std::nullopt;
    }
}

} // namespace

ShortcutCapture shortcutFromKeyEvent(int key, Qt::KeyboardModifiers modifiers)
{
    const bool control = modifiers & (Qt::ControlModifier | Qt::MetaModifier);
    const bool alt = modifiers & Qt::AltModifier;
    const bool shift = modifiers & Qt::ShiftModifier;
    if (key == Qt::Key_Escape && !control && !alt && !shift)
        return {std::nullopt, QStringLiteral("pushToTalk.captureCancelled"), true};
    if (isModifierKey(key))
        return {std::nullopt, QStringLiteral("pushToTalk.primaryKeyRequired"), false};
    const std::optional<QString> name = keyName(key);
    if (!name)
        return {std::nullopt, QStringLiteral("pushToTalk.unsupportedKey"), false};
    QStringList parts;
    if (control)
        parts << QStringLiteral("CommandOrControl");
    if (alt)
        parts << QStringLiteral("Alt");
    if (shift)
        parts << QStringLiteral("Shift");
    parts << *name;
    return {parts.join(QLatin1Char('+')), QString(), true};
}

QString shortcutDisplayText(const QString& shortcut, const QString& platformName)
{
    if (shortcut.isEmpty())
        return i18n::translate(QStringLiteral("pushToTalk.unassigned"));
    const QString platform = platformName.isEmpty() ? QSysInfo::productType() : platformName;
    QString text = shortcut;
    if (platform.contains(QLatin1String("mac"), Qt::CaseInsensitive)) {
        text.replace(QLatin1String("CommandOrControl"), QLatin1String("Cmd"));
        text.replace(QLatin1String("Alt"), QLatin1String("Option"));
    } else {
        text.replace(QLatin1String("CommandOrControl"), QLatin1String("Ctrl"));
    }
    text.replace(QLatin1Char('+'), QLatin1String(" + "));
    return text;
}

} // namespace parlino::actions
