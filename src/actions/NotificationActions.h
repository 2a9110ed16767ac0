#pragma once

// The notification center's operations and the way from a notification, in the center or on the
// desktop, to what it is about.

#include "actions/Scope.h"
#include "state/notifications/NotificationTarget.h"

#include <QCoro/QCoroTask>
#include <QObject>

namespace parlino::actions {

class ServerActions;
class WorkspaceActions;

class NotificationActions : public QObject
{
    Q_OBJECT

public:
    NotificationActions(Scope scope, ServerActions& servers, WorkspaceActions& workspace,
                        QObject* parent = nullptr);

    void markAllRead();
    // Marks the entry read and opens what it is about.
    QCoro::Task<> openEntry(QString notificationId);
    // A clicked desktop notification: the same, by the ids it carried.
    QCoro::Task<> openTarget(state::NotificationTarget target);

private:
    QCoro::Task<> open(state::NotificationTarget target);

    Scope m_scope;
    ServerActions& m_servers;
    WorkspaceActions& m_workspace;
};

} // namespace parlino::actions
