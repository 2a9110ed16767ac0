#include "views/AppContext.h"

#include "views/shell/ToastStore.h"
#include "views/workspace/WorkspaceLinks.h"

#include <QJsonDocument>
#include <QQmlEngine>

namespace parlino::views {

namespace {
AppContext* s_current = nullptr;
// The context whose hub the process-wide workspace links call.
AppContext* s_linksOwner = nullptr;

realtime::HubClient::Wiring hubWiring(state::ServerStore& servers)
{
    realtime::HubClient::Wiring wiring;
    wiring.servers = &servers;
    return wiring;
}

state::AuthStorage authStorageOver(service::Session& session)
{
    // The tokens and the user record are one keychain record (see Session); a user write keeps
    // the tokens as they are.
    state::AuthStorage storage;
    storage.writeSession = [&session](const QString& access, const QString& refresh,
                                      const QString& userJson) {
        session.saveSession({access, refresh, QJsonDocument::fromJson(userJson.toUtf8()).object()});
    };
    storage.writeUser = [&session](const QString& userJson) {
        const QJsonObject user = QJsonDocument::fromJson(userJson.toUtf8()).object();
        session.saveSession({session.accessToken().value_or(QString()),
                             session.refreshToken().value_or(QString()), user});
    };
    storage.readUser = [&session]() -> std::optional<QString> {
        const auto user = session.storedUser();
        if (!user)
            return std::nullopt;
        return QString::fromUtf8(QJsonDocument(*user).toJson(QJsonDocument::Compact));
    };
    storage.hasAccessToken = [&session] { return session.accessToken().has_value(); };
    return storage;
}
} // namespace

AppContext::AppContext(service::SecretStore& secrets, QObject* parent)
    : QObject(parent)
    , m_session(secrets, m_network)
    , m_api(m_session, m_network)
    , m_auth(authStorageOver(m_session))
    , m_hub(m_session, m_realtime, hubWiring(m_servers))
    , m_voiceRosters(m_api)
    , m_reads(m_api, {&m_servers, &m_readState, &m_voiceRosters})
    , m_router(realtime::HubEventContext{
          m_messages, m_servers, m_conversations, m_friends, m_readState, m_auth, m_notifications,
          m_typing, m_reads, m_timers, &m_voiceRosters, nullptr,
          [this](const QString& channelId) { m_hub.leaveChannel(channelId); },
          [this](const QString& serverId) { m_hub.leaveServer(serverId); },
          [this](realtime::ToastKind kind, const QString& text) {
              ToastStore& toasts = ToastStore::of(*this);
              if (kind == realtime::ToastKind::Error)
                  toasts.error(text);
              else
                  toasts.info(text);
          }})
{
    // Every hub event goes to the router; the hub keeps the handlers across reconnections.
    for (const QString& event : m_router.eventNames())
        m_hub.on(event,
                 [this, event](const QJsonArray& arguments) { m_router.handle(event, arguments); });
    m_hub.installSessionHooks();
    m_auth.setStores(
        {&m_messages, &m_servers, &m_readState, &m_friends, &m_conversations, &m_workspace});
    m_auth.setSignOutSteps({.stopHub = [this]() -> QCoro::Task<> { co_await m_hub.stopSignalR(); },
                            .clearSession = [this] { m_session.clearSession(); },
                            .resetRealtime =
                                [this] {
                                    m_realtime.reset();
                                    m_typing.reset();
                                    m_notifications.reset();
                                    m_voiceRosters.reset();
                                }});
    m_session.reloadInterface = [this] {
        if (restartInterface)
            restartInterface();
    };
    // A refresh stores a new session record; the signed-in user follows it.
    connect(&m_session, &service::Session::sessionSaved, &m_auth,
            &state::AuthStore::adoptStoredSession);
    connect(&m_auth, &state::AuthStore::isAuthenticatedChanged, this,
            &AppContext::authenticatedChanged);
    m_auth.initFromStorage();
    installRealtimeLinks();
    s_current = this;
}

AppContext::~AppContext()
{
    if (s_linksOwner == this) {
        auto& links = workspaceLinks();
        links.startRealtime = {};
        links.stopRealtime = {};
        links.joinServer = {};
        links.leaveServer = {};
        s_linksOwner = nullptr;
    }
    // Requests still out would keep the coroutines awaiting them suspended for good once the
    // network goes. They end here as network failures while every store they may still write to
    // exists; whatever those coroutines start next fails at once. The client first, so a caller
    // waiting on a refresh sees the close before it could take the failed refresh for a sign-out.
    m_api.close();
    m_session.close();
    if (s_current == this)
        s_current = nullptr;
}

void AppContext::installRealtimeLinks()
{
    // The workspace starts and stops this interface's hub and joins the groups of the servers it
    // shows; group invocations report their own failures, so nobody waits for them.
    auto& links = workspaceLinks();
    links.startRealtime = [this] { return m_hub.startSignalR(); };
    links.stopRealtime = [this] { m_hub.stopSignalR(); };
    links.joinServer = [this](const QString& serverId) { m_hub.joinServer(serverId); };
    links.leaveServer = [this](const QString& serverId) { m_hub.leaveServer(serverId); };
    s_linksOwner = this;
}

AppContext* AppContext::current()
{
    return s_current;
}

AppContext* AppContext::create(QQmlEngine* engine, QJSEngine*)
{
    // Normally owned by the host, not by the engine: the next interface gets the next one. A view
    // rendered without a host (snapshots, view tests) gets its own, kept only in memory.
    if (!s_current) {
        static service::MemorySecretStore detachedSecrets;
        auto* detached = new AppContext(detachedSecrets, engine);
        QQmlEngine::setObjectOwnership(detached, QQmlEngine::CppOwnership);
        return detached;
    }
    QQmlEngine::setObjectOwnership(s_current, QQmlEngine::CppOwnership);
    return s_current;
}

} // namespace parlino::views
