#include "actions/MemberListActions.h"

#include "service/ErrorMessage.h"
#include "service/rest/ServerApi.h"
#include "state/AppState.h"

#include <QPointer>

namespace parlino::actions {

namespace {
constexpr int kDirectoryPageSize = 120;
}

MemberListActions::MemberListActions(Scope scope, QObject* parent)
    : QObject(parent)
    , m_scope(scope)
{}

QCoro::Task<bool> MemberListActions::loadMoreMembers(QString serverId)
{
    state::ServerStore& servers = m_scope.state.servers;
    const auto directory = servers.memberDirectoryState(serverId);
    if (!directory || !directory->nextCursor || directory->loading)
        co_return false;
    const QString cursor = *directory->nextCursor;
    servers.setMemberDirectoryLoading(serverId, true);

    QPointer<MemberListActions> self = this;
    auto page = co_await service::serverApi::getMemberDirectoryPage(m_scope.api, serverId,
                                                                    kDirectoryPageSize, cursor);
    if (!self)
        co_return false;
    if (!page.ok()) {
        servers.setMemberDirectoryLoading(serverId, false);
        m_scope.state.toasts.error(service::errorMessage(
            page.error(), QStringLiteral("social.memberDirectoryLoadFailed")));
        co_return false;
    }
    // A reload of the server replaced the directory meanwhile: this page belongs to the old one.
    const auto now = servers.memberDirectoryState(serverId);
    if (!now || now->nextCursor != cursor) {
        if (now && now->loading)
            servers.setMemberDirectoryLoading(serverId, false);
        co_return false;
    }
    servers.appendMemberDirectoryPage(serverId, page.value());
    co_return true;
}

} // namespace parlino::actions
