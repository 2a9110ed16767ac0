#pragma once

// Servers: opening one, reading its structure again, joining by invite, creating, leaving and
// deleting, and the member lists the invite dialog needs.

#include "actions/Scope.h"
#include "service/Result.h"
#include "service/records/ServerRecords.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <optional>

namespace parlino::actions {

// The first channel that is not a voice room, in list order.
std::optional<QString> firstTextChannel(const QList<service::Channel>& channels);

class ServerActions : public QObject
{
    Q_OBJECT

public:
    explicit ServerActions(Scope scope, QObject* parent = nullptr);

    // The server workspace, the server's hub group and its snapshot; then its first text channel,
    // unless the active channels still belong to it. A later selection wins over this one.
    QCoro::Task<service::Result<QList<service::Channel>>> selectServer(QString serverId);
    // Reads the server's record and structure again; a failed read leaves the stores alone.
    QCoro::Task<service::Result<QList<service::Channel>>> loadSnapshot(QString serverId);
    // Adds the server, or replaces the entry with the same id.
    void addOrReplaceServer(const service::Server& server);
    // Reports its own outcome as a toast; answers whether the server was opened.
    QCoro::Task<bool> joinInvite(QString code);
    // The add-server dialog: the answered server is added to the list, not opened.
    QCoro::Task<service::Result<service::Server>> create(QString name);
    QCoro::Task<service::Result<service::Server>> joinByCode(QString code);
    // Leaves (or, for its owner, deletes) the server and reports the outcome as a toast. From the
    // sidebar the friends workspace follows; from the rail the next server when it was open.
    // Answers whether it worked.
    QCoro::Task<bool> leave(QString serverId, bool remove, bool fromSidebar);
    // Member lists of servers where the user may invite, for the invite dialog; answers for an
    // older server list are dropped.
    void preloadInviteMembers();

private:
    Scope m_scope;
    int m_preloadGeneration = 0;
};

} // namespace parlino::actions
