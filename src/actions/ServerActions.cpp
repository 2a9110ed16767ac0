#include "actions/ServerActions.h"

#include "actions/ServerSnapshot.h"
#include "actions/VoiceService.h"
#include "i18n/Dictionary.h"
#include "realtime/HubClient.h"
#include "service/ErrorMessage.h"
#include "service/rest/InviteApi.h"
#include "service/rest/ServerApi.h"
#include "state/AppState.h"
#include "state/permissions/PermissionChecks.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QSet>

Q_LOGGING_CATEGORY(lcServers, "parlino.servers")

namespace parlino::actions {

using namespace parlino::service;

std::optional<QString> firstTextChannel(const QList<Channel>& channels)
{
    for (const Channel& channel : channels) {
        if (channel.type != QLatin1String("voice"))
            return channel.id;
    }
    return std::nullopt;
}

ServerActions::ServerActions(Scope scope, QObject* parent)
    : QObject(parent)
    , m_scope(scope)
{}

QCoro::Task<Result<QList<Channel>>> ServerActions::loadSnapshot(QString serverId)
{
    // Named, not braced inside the co_await: GCC 12 destroys such temporaries twice.
    const ServerSnapshotTargets targets{&m_scope.state.servers, &m_scope.state.readState,
                                        &m_scope.voice};
    co_return co_await loadServerSnapshot(m_scope.api, serverId, targets);
}

QCoro::Task<Result<QList<Channel>>> ServerActions::selectServer(QString serverId)
{
    QPointer<ServerActions> self = this;
    state::AppState& state = m_scope.state;
    if (!state.servers.server(serverId))
        co_return ApiError::client(QStringLiteral("unknown server"));
    state.workspace.setActiveWorkspace(state::Workspace::Server);
    state.servers.setActiveServer(serverId);
    // Group invocations report their own failures; nobody waits for them.
    m_scope.hub.joinServer(serverId);

    auto loaded = co_await loadSnapshot(serverId);
    if (!self)
        co_return loaded;
    if (!loaded.ok()) {
        qCWarning(lcServers) << "[app] server snapshot failed:" << loaded.error().status;
        co_return loaded;
    }
    auto& store = state.servers;
    // A later selection owns the active channels now.
    if (store.activeServerId() != serverId)
        co_return loaded;
    QSet<QString> textIds, allIds;
    for (const Channel& channel : loaded.value()) {
        allIds.insert(channel.id);
        if (channel.type != QLatin1String("voice"))
            textIds.insert(channel.id);
    }
    const std::optional<QString> firstText = firstTextChannel(loaded.value());
    if (!store.activeTextChannelId() || !textIds.contains(*store.activeTextChannelId()))
        store.setActiveTextChannel(firstText);
    if (!store.activeChannelId() || !allIds.contains(*store.activeChannelId()))
        store.setActiveChannel(firstText);
    co_return loaded;
}

void ServerActions::addOrReplaceServer(const Server& server)
{
    auto& store = m_scope.state.servers;
    if (store.server(server.id))
        store.updateServer(server);
    else
        store.addServer(server);
}

QCoro::Task<bool> ServerActions::joinInvite(QString code)
{
    QPointer<ServerActions> self = this;
    auto joined = co_await inviteApi::join(m_scope.api, code);
    if (!self)
        co_return false;
    auto& toasts = m_scope.state.toasts;
    if (joined.ok()) {
        addOrReplaceServer(joined.value());
        selectServer(joined.value().id);
        toasts.success(i18n::translate(QStringLiteral("app.invite.accepted")));
        co_return true;
    }
    if (joined.error().code != QLatin1String("invites.already_member")) {
        if (!joined.error().signedOut)
            toasts.error(
                service::errorMessage(joined.error(), QStringLiteral("app.invite.openFailed")));
        co_return false;
    }
    // Already a member: open the server the invite points at.
    std::optional<Server> server;
    auto preview = co_await inviteApi::get(m_scope.api, code);
    if (!self)
        co_return false;
    if (preview.ok()) {
        if (const Server* known = m_scope.state.servers.server(preview.value().serverId)) {
            server = *known;
        } else {
            auto fetched = co_await serverApi::getServer(m_scope.api, preview.value().serverId);
            if (!self)
                co_return false;
            if (fetched.ok())
                server = fetched.value();
        }
    }
    if (!server) {
        toasts.error(i18n::translate(QStringLiteral("app.invite.openFailed")));
        co_return false;
    }
    addOrReplaceServer(*server);
    selectServer(server->id);
    toasts.info(i18n::translate(QStringLiteral("app.invite.alreadyOpened")));
    co_return true;
}

QCoro::Task<Result<Server>> ServerActions::create(QString name)
{
    QPointer<ServerActions> self = this;
    auto answer = co_await serverApi::create(m_scope.api, name);
    if (self && answer.ok())
        addOrReplaceServer(answer.value());
    co_return answer;
}

QCoro::Task<Result<Server>> ServerActions::joinByCode(QString code)
{
    QPointer<ServerActions> self = this;
    auto answer = co_await inviteApi::join(m_scope.api, code);
    if (self && answer.ok())
        addOrReplaceServer(answer.value());
    co_return answer;
}

QCoro::Task<bool> ServerActions::leave(QString serverId, bool remove, bool fromSidebar)
{
    QPointer<ServerActions> self = this;
    state::AppState& state = m_scope.state;
    // From the rail only the active server's voice room is checked.
    const bool checkVoice = fromSidebar || state.servers.activeServerId() == serverId;
    if (checkVoice) {
        if (const auto voiceId = m_scope.voice.activeChannelId()) {
            for (const Channel& channel : state.servers.channels(serverId)) {
                if (channel.id == *voiceId) {
                    co_await m_scope.voice.leaveVoiceChannel();
                    break;
                }
            }
        }
    }
    if (!self)
        co_return false;
    // Taken before the request: the hub may remove the server (and with it the active selection)
    // before the answer arrives.
    const bool wasActive = state.servers.activeServerId() == serverId;
    const bool inServerWorkspace = state.workspace.activeWorkspace() == state::Workspace::Server;
    // One co_await per statement: GCC 12 mishandles co_await inside a conditional.
    Result<Done> done = ApiError::client(QString());
    if (remove)
        done = co_await serverApi::deleteServer(m_scope.api, serverId);
    else
        done = co_await serverApi::leave(m_scope.api, serverId);
    if (!self)
        co_return false;
    if (!done.ok()) {
        if (!done.error().signedOut)
            state.toasts.error(i18n::translate(remove
                                                   ? QStringLiteral("serverManage.error.delete")
                                                   : QStringLiteral("serverManage.error.leave")));
        co_return false;
    }
    m_scope.hub.leaveServer(serverId);
    auto& servers = state.servers;
    if (servers.server(serverId))
        servers.removeServer(serverId);
    if (fromSidebar)
        state.workspace.setActiveWorkspace(state::Workspace::Friends);
    else if (inServerWorkspace && wasActive && !servers.servers().isEmpty())
        selectServer(servers.servers().constFirst().id);
    state.toasts.success(i18n::translate(remove ? QStringLiteral("serverManage.success.delete")
                                                : QStringLiteral("serverManage.success.leave")));
    co_return true;
}

void ServerActions::preloadInviteMembers()
{
    const int generation = ++m_preloadGeneration;
    QPointer<ServerActions> self = this;
    for (const Server& server : m_scope.state.servers.servers()) {
        if (!state::holds(server.currentUserPermissions, state::Permission::CreateInvites) ||
            !m_scope.state.servers.members(server.id).isEmpty())
            continue;
        [](QPointer<ServerActions> actions, Scope scope, QString serverId,
           int listGeneration) -> QCoro::Task<> {
            auto members = co_await serverApi::getMembers(scope.api, serverId);
            if (!actions || actions->m_preloadGeneration != listGeneration || !members.ok())
                co_return;
            auto& servers = scope.state.servers;
            if (servers.server(serverId) && servers.members(serverId).isEmpty())
                servers.setMembers(serverId, members.value());
        }(self, m_scope, server.id, generation);
    }
}

} // namespace parlino::actions
