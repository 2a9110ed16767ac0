#pragma once

// The tray's menu: what it holds, the live elements the host updates, and the state the
// interface pushes to it.

#include "host/CommandBridge.h"
#include "host/platform/TrayIcon.h"

#include <QIcon>
#include <QString>
#include <memory>

namespace parlino::host {

inline constexpr const char kTrayShow[] = "show";
inline constexpr const char kTrayStatusMenu[] = "status"; // names the submenu for updates only
inline constexpr const char kTrayPresenceOnline[] = "presence_online";
inline constexpr const char kTrayPresenceIdle[] = "presence_idle";
inline constexpr const char kTrayPresenceDnd[] = "presence_dnd";
inline constexpr const char kTrayPresenceOffline[] = "presence_offline";
inline constexpr const char kTrayLogout[] = "logout";
inline constexpr const char kTrayQuit[] = "quit";

inline constexpr const char kTrayMenuSyncFailed[] = "Tray menüsü güncellenemedi.";

// The menu as the tray starts with it: presence usable and "online", sign-out disabled until the
// interface reports a signed-in user.
QList<TrayMenuEntry> trayMenuEntries();
// The presence a presence item stands for ("presence_dnd" is "dnd"); empty for any other item.
QString presenceOfTrayItem(const QString& id);

// A shared handle to one live element of the tray's menu.
class TrayMenuElement
{
public:
    TrayMenuElement(TrayIcon& tray, QString id)
        : m_tray(&tray)
        , m_id(std::move(id))
    {}
    bool setEnabled(bool enabled) const { return m_tray->setEnabled(m_id, enabled); }
    bool setChecked(bool checked) const { return m_tray->setChecked(m_id, checked); }

private:
    TrayIcon* m_tray;
    QString m_id;
};

// The elements of the menu that follow the interface. Lives as long as the tray.
class TrayMenuState
{
public:
    explicit TrayMenuState(TrayIcon& tray);

    // Marks exactly the matching presence item; stops at the first failure. An unknown text is
    // taken as "online", with a warning.
    bool set_presence(const QString& presence) const;

    TrayMenuElement statusMenu;
    TrayMenuElement logout;
    TrayMenuElement online;
    TrayMenuElement idle;
    TrayMenuElement dnd;
    TrayMenuElement offline;
};

// Builds the menu and installs the icon with it; none when the tray could not be built.
std::unique_ptr<TrayMenuState> setup_tray(TrayIcon& tray, const QIcon& icon,
                                          const QString& tooltip);

// The body of the synchronous command: presence and sign-out usable only while signed in, the
// check mark on the interface's preference.
CommandResult sync_tray_menu_state(const TrayMenuState& state, bool isAuthenticated,
                                   const QString& presencePreference);

} // namespace parlino::host
