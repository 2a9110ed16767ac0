#pragma once

// The push-to-talk shortcut's text form ("CommandOrControl+Alt+Shift+V"): what a key press in the
// settings' capture turns into, and how a shortcut is shown.

#include <QString>
#include <Qt>
#include <optional>

namespace parlino::actions {

inline const QString kDefaultPushToTalkShortcut = QStringLiteral("Alt+Shift+V");

struct ShortcutCapture
{
    // The captured shortcut; none when the press gave none (see errorKey).
    std::optional<QString> shortcut;
    // Dictionary key of the message shown instead; empty with a shortcut.
    QString errorKey;
    // Whether the capture is over: a shortcut was taken, or Escape alone cancelled it.
    bool ends = false;
};

// One key press during the capture.
ShortcutCapture shortcutFromKeyEvent(int key, Qt::KeyboardModifiers modifiers);

// The shortcut as shown to the user ("Alt + Shift + V"; "Option + Shift + V" on a Mac); empty
// gives the unassigned text. `platformName` is the operating system's name (QSysInfo's product
// type by default).
QString shortcutDisplayText(const QString& shortcut, const QString& platformName = {});

} // namespace parlino::actions
