#include "views/navigation/ServerManageModel.h"

#include "i18n/Dictionary.h"
#include "service/rest/ServerApi.h"
#include "state/permissions/PermissionChecks.h"
#include "views/AppContext.h"
#include "views/workspace/WorkspaceLinks.h"
#include "views/workspace/WorkspaceModel.h"

namespace parlino::views {

using namespace parlino::service;

ServerManageModel::ServerManageModel(QObject* parent)
    : QObject(parent)
{
    for (auto signal : {&ServerManageModel::openChanged, &ServerManageModel::confirmTextChanged,
                        &ServerManageModel::busyChanged})
        connect(this, signal, this, &ServerManageModel::canConfirmChanged);
}

void ServerManageModel::setWorkspace(WorkspaceModel* workspace)
{
    if (m_workspace == workspace)
        return;
    m_workspace = workspace;
    emit workspaceChanged();
}

void ServerManageModel::setConfirmText(const QString& text)
{
    if (m_confirmText == text)
        return;
    m_confirmText = text;
    emit confirmTextChanged();
}

bool ServerManageModel::canConfirm() const
{
    if (!isOpen() || m_busy)
        return false;
    // Exact and case-sensitive: deleting is not undone.
    return !m_delete || m_confirmText.trimmed() == m_serverName;
}

void ServerManageModel::openFor(const QString& serverId, const QString& origin)
{
    if (m_busy || !m_workspace || !m_workspace->app())
        return;
    const Server* server = m_workspace->app()->servers().server(serverId);
    if (!server)
        return;
    const auto& user = m_workspace->app()->auth().user();
    m_serverId = serverId;
    m_serverName = server->name;
    m_origin = origin == QLatin1String("sidebar") ? origin : QStringLiteral("rail");
    m_delete = state::isServerOwner(server, user ? user->id : QString());
    m_confirmText.clear();
    emit confirmTextChanged();
    emit openChanged();
}

void ServerManageModel::cancel()
{
    if (!m_busy)
        close();
}

void ServerManageModel::close()
{
    if (!isOpen())
        return;
    m_serverId.clear();
    m_serverName.clear();
    m_confirmText.clear();
    emit confirmTextChanged();
    emit openChanged();
}

void ServerManageModel::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

void ServerManageModel::confirm()
{
    if (!canConfirm() || !m_workspace || !m_workspace->app())
        return;
    setBusy(true);
    [](QPointer<ServerManageModel> self, QPointer<WorkspaceModel> workspace, QString serverId,
       QString origin, bool remove) -> QCoro::Task<> {
        QPointer<AppContext> app = workspace->app();
        auto& links = workspaceLinks();
        const auto& store = app->servers();
        // From the rail only the active server's voice room is checked.
        const bool checkVoice =
            origin == QLatin1String("sidebar") || store.activeServerId() == serverId;
        if (checkVoice && links.activeVoiceChannelId && links.leaveVoiceChannel) {
            if (const auto voiceId = links.activeVoiceChannelId()) {
                for (const Channel& channel : store.channels(serverId)) {
                    if (channel.id == *voiceId) {
                        co_await links.leaveVoiceChannel();
                        break;
                    }
                }
            }
        }
        if (!app)
            co_return;
        // Taken before the request: the hub may remove the server (and with it the active
        // selection) before the answer arrives.
        const bool wasActive = app->servers().activeServerId() == serverId;
        const bool inServerWorkspace = workspace->workspace() == QLatin1String("server");
        // One co_await per statement: GCC 12 mishandles co_await inside a conditional.
        Result<Done> done = ApiError::client(QString());
        if (remove)
            done = co_await serverApi::deleteServer(app->api(), serverId);
        else
            done = co_await serverApi::leave(app->api(), serverId);
        if (!self || !workspace || !app)
            co_return;
        self->setBusy(false);
        if (!done.ok()) {
            if (!done.error().signedOut)
                workspace->showToast(
                    QStringLiteral("error"),
                    i18n::translate(remove ? QStringLiteral("serverManage.error.delete")
                                           : QStringLiteral("serverManage.error.leave")));
            co_return;
        }
        if (links.leaveServer)
            links.leaveServer(serverId);
        auto& servers = app->servers();
        if (servers.server(serverId))
            servers.removeServer(serverId);
        if (origin == QLatin1String("sidebar")) {
            app->workspace().setActiveWorkspace(state::Workspace::Friends);
        } else if (inServerWorkspace && wasActive && !servers.servers().isEmpty()) {
            workspace->selectServer(servers.servers().constFirst().id);
        }
        workspace->showToast(QStringLiteral("success"),
                             i18n::translate(remove
                                                 ? QStringLiteral("serverManage.success.delete")
                                                 : QStringLiteral("serverManage.success.leave")));
        self->close();
    }(this, m_workspace, m_serverId, m_origin, m_delete);
}

} // namespace parlino::views
