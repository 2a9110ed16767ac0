#pragma once

// The desktop host's tray as the interface sees it: the menu follows the session, and what the
// user picks in it is carried out here.

#include "actions/Scope.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <functional>
#include <optional>

namespace parlino::actions {

class PresenceActions;

// The host's side. Outside the desktop host both are empty and the tray is not followed.
struct TrayLink
{
    // Pushes the session to the menu; answers the rejection text, none when the menu took it.
    std::function<QCoro::Task<std::optional<QString>>(bool isAuthenticated,
                                                      QString presencePreference)>
        syncTrayMenu;
    // Subscribes to the menu's choices; answers the unsubscribe operation.
    std::function<std::function<void()>(std::function<void(const QJsonObject&)>)> listenTrayActions;
};

class TrayActions : public QObject
{
    Q_OBJECT

public:
    TrayActions(Scope scope, PresenceActions& presence, QObject* parent = nullptr);
    ~TrayActions() override;

    // Starts following the session and listening to the menu; the menu is synced at once.
    void attach(TrayLink link);
    // One choice from the menu: "logout" signs out, "setPresence" with one of the four presence
    // values applies it; anything else is ignored.
    QCoro::Task<> handleTrayAction(QJsonObject payload);
    // Runs whenever the signed-in flag or the presence preference changes.
    QCoro::Task<> syncTrayMenu();

private:
    Scope m_scope;
    PresenceActions& m_presence;
    TrayLink m_link;
    std::function<void()> m_unlisten;
};

} // namespace parlino::actions
