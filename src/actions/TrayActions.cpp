#include "actions/TrayActions.h"

#include "actions/PresenceActions.h"
#include "state/AppState.h"
#include "state/settings/Presence.h"
#include "state/settings/PresenceStore.h"

#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcTrayActions, "parlino.tray")

namespace parlino::actions {

TrayActions::TrayActions(Scope scope, PresenceActions& presence, QObject* parent)
    : QObject(parent)
    , m_scope(scope)
    , m_presence(presence)
{}

TrayActions::~TrayActions()
{
    if (auto unlisten = std::exchange(m_unlisten, {}))
        unlisten();
}

void TrayActions::attach(TrayLink link)
{
    if (auto unlisten = std::exchange(m_unlisten, {}))
        unlisten();
    m_link = std::move(link);
    disconnect(&m_scope.state.auth, nullptr, this, nullptr);
    disconnect(&state::PresenceStore::shared(), nullptr, this, nullptr);
    if (!m_link.syncTrayMenu && !m_link.listenTrayActions)
        return;
    const auto sync = [this] { syncTrayMenu(); };
    connect(&m_scope.state.auth, &state::AuthStore::isAuthenticatedChanged, this, sync);
    // The preference outlives this interface; the connection ends with it.
    connect(&state::PresenceStore::shared(), &state::PresenceStore::preferenceChanged, this, sync);
    if (m_link.listenTrayActions)
        m_unlisten = m_link.listenTrayActions(
            [this](const QJsonObject& payload) { handleTrayAction(payload); });
    syncTrayMenu();
}

QCoro::Task<> TrayActions::handleTrayAction(QJsonObject payload)
{
    const QString kind = payload.value(QStringLiteral("kind")).toString();
    if (kind == QLatin1String("logout")) {
        co_await m_scope.state.auth.logout();
        co_return;
    }
    // Named, not a temporary inside the co_await: GCC destroys those twice.
    const QString presence = payload.value(QStringLiteral("presence")).toString();
    if (kind == QLatin1String("setPresence") && state::isPresence(presence))
        co_await m_presence.applyPresence(presence);
}

QCoro::Task<> TrayActions::syncTrayMenu()
{
    if (!m_link.syncTrayMenu)
        co_return;
    QPointer<TrayActions> self(this);
    const bool signedIn = m_scope.state.auth.isAuthenticated();
    const QString preference = state::PresenceStore::shared().preference();
    const auto failure = co_await m_link.syncTrayMenu(signedIn, preference);
    if (self && failure)
        qCWarning(lcTrayActions).noquote() << "[app] tray menu sync failed:" << *failure;
}

} // namespace parlino::actions
