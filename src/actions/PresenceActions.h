#pragma once

// The signed-in user's own presence: the choice kept on the device and the status published.

#include "actions/Scope.h"

#include <QCoro/QCoroTask>
#include <QObject>

namespace parlino::actions {

class PresenceActions : public QObject
{
    Q_OBJECT

public:
    explicit PresenceActions(Scope scope, QObject* parent = nullptr);

    // Keeps the choice; while signed in also shows it on the own user and the own member
    // entries ("offline" while the live connection is down) and publishes it. Anything but the
    // four presence values is refused.
    QCoro::Task<> applyPresence(QString presence);

private:
    Scope m_scope;
};

} // namespace parlino::actions
