#include "actions/NotificationActions.h"

#include "actions/BackgroundMarkRead.h"
#include "actions/ServerActions.h"
#include "actions/WorkspaceActions.h"
#include "service/rest/NotificationApi.h"
#include "state/AppState.h"

#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcNotificationActions, "parlino.notifications.actions", QtInfoMsg)

namespace parlino::actions {

namespace {

// The channel the notification names, else the server's first text channel.
std::optional<service::Channel> targetChannel(const QList<service::Channel>& channels,
                                              const std::optional<QString>& channelId)
{
    if (channelId) {
        for (const service::Channel& channel : channels) {
            if (channel.id == *channelId)
                return channel;
        }
    }
    for (const service::Channel& channel : channels) {
        if (channel.type != QLatin1String("voice"))
            return channel;
    }
    return std::nullopt;
}

} // namespace

NotificationActions::NotificationActions(Scope scope, ServerActions& servers,
                                         WorkspaceActions& workspace, QObject* parent)
    : QObject(parent)
    , m_scope(scope)
    , m_servers(servers)
    , m_workspace(workspace)
{}

void NotificationActions::markAllRead()
{
    m_scope.state.notifications.markAllNotificationsAsRead();
    // Only keeps the service informed; the store is already read and the next count snapshot
    // corrects the counters.
    [](QPointer<service::ApiClient> api) -> QCoro::Task<> {
        if (!api)
            co_return;
        const auto result = co_await service::notificationApi::markAllAsRead(*api);
        if (!result.ok())
            qCDebug(lcNotificationActions)
                << "[notifications] mark all read failed, status" << result.error().status;
    }(&m_scope.api);
}

QCoro::Task<> NotificationActions::openEntry(QString notificationId)
{
    const state::ClientNotification* found =
        m_scope.state.notifications.notification(notificationId);
    if (!found)
        co_return;
    state::NotificationTarget target;
    target.notificationId = found->id;
    target.friendshipId = found->friendshipId;
    target.serverId = found->serverId;
    target.channelId = found->channelId;
    target.messageId = found->messageId;
    target.conversationId = found->conversationId;
    co_await openTarget(std::move(target));
}

QCoro::Task<> NotificationActions::openTarget(state::NotificationTarget target)
{
    auto& notifications = m_scope.state.notifications;
    if (const state::ClientNotification* found = notifications.notification(target.notificationId);
        found && !found->isRead) {
        notifications.markNotificationAsRead(target.notificationId);
        markNotificationReadInBackground(m_scope.api, target.notificationId);
    }
    co_await open(std::move(target));
}

QCoro::Task<> NotificationActions::open(state::NotificationTarget target)
{
    QPointer<NotificationActions> self = this;
    state::AppState& state = m_scope.state;
    if (target.conversationId) {
        co_await m_workspace.openConversation(*target.conversationId);
        co_return;
    }
    if (!target.serverId || !state.servers.server(*target.serverId))
        co_return;
    const QString serverId = *target.serverId;
    if (state.servers.activeServerId() != serverId ||
        state.workspace.activeWorkspace() != state::Workspace::Server) {
        co_await m_servers.selectServer(serverId);
        if (!self)
            co_return;
    }
    const auto channel = targetChannel(state.servers.channels(serverId), target.channelId);
    if (!channel)
        co_return;
    if (target.messageId)
        state.messages.queueJumpTarget(state::JumpTarget{serverId, channel->id, *target.messageId,
                                                         state::JumpSource::Notification});
    m_workspace.selectChannel(channel->id);
}

} // namespace parlino::actions
