#pragma once

#include <QString>
#include <optional>

namespace parlino::host {

// A shortcut text ("CommandOrControl+Alt+Shift+V") taken apart for the system layers.
struct ShortcutKeys
{
    bool control = false;
    bool alt = false;
    bool shift = false;
    // The key's X keysym name ("v", "F5", "space", "Prior"), which the desktop portal's trigger
    // notation uses too.
    QString keysymName;
};

// None when the text is not a shortcut: modifiers out of order or repeated, or a key outside
// the supported set.
std::optional<ShortcutKeys> parseShortcut(const QString& shortcut);

// The desktop portal's trigger notation ("CTRL+ALT+SHIFT+v").
QString portalTrigger(const ShortcutKeys& keys);

} // namespace parlino::host
