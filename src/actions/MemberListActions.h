#pragma once

// Paging a server's member directory for the member list: the next page after the stored cursor,
// merged into ServerStore.

#include "actions/Scope.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

namespace parlino::actions {

class MemberListActions : public QObject
{
    Q_OBJECT

public:
    explicit MemberListActions(Scope scope, QObject* parent = nullptr);

    // Loads the page after the stored cursor unless none is left or one is already on its way.
    // A failure clears the loading flag and shows a toast. Answers whether a page was stored.
    QCoro::Task<bool> loadMoreMembers(QString serverId);

private:
    Scope m_scope;
};

} // namespace parlino::actions
