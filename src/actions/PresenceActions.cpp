#include "actions/PresenceActions.h"

#include "i18n/Dictionary.h"
#include "service/rest/UserApi.h"
#include "state/AppState.h"
#include "state/settings/Presence.h"
#include "state/settings/PresenceStore.h"

#include <QJsonObject>
#include <QPointer>

namespace parlino::actions {

PresenceActions::PresenceActions(Scope scope, QObject* parent)
    : QObject(parent)
    , m_scope(scope)
{}

QCoro::Task<> PresenceActions::applyPresence(QString presence)
{
    if (!state::PresenceStore::shared().setPreference(presence))
        co_return;
    auto& auth = m_scope.state.auth;
    if (!auth.isAuthenticated() || !auth.user())
        co_return;
    const QString status = state::effectivePresence(presence, m_scope.state.realtime.status());
    const QString userId = auth.user()->id;
    auth.updateUser(QJsonObject{{QStringLiteral("status"), status}});
    m_scope.state.servers.updateMemberStatus(userId, status);

    QPointer<PresenceActions> self(this);
    const service::userApi::ProfileUpdate update{.status = status};
    const auto updated = co_await service::userApi::updateMe(m_scope.api, update);
    if (!self || updated.ok())
        co_return;
    // The local values stay: the next connection publishes the choice again.
    m_scope.state.toasts.error(i18n::translate(QStringLiteral("presence.error.updateFailed")));
}

} // namespace parlino::actions
