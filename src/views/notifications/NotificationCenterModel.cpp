#include "views/notifications/NotificationCenterModel.h"

#include "realtime/notifications/BackgroundMarkRead.h"
#include "service/rest/ConversationApi.h"
#include "service/rest/NotificationApi.h"
#include "views/navigation/NavText.h"
#include "views/notifications/NotificationSnaps.h"
#include "views/workspace/WorkspaceModel.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcNotificationCenter, "parlino.notifications.center", QtInfoMsg)

namespace parlino::views {

using realtime::ClientNotification;

namespace {

[[maybe_unused]] const bool kSnapsRegistered = registerNotificationSnaps();

// Only keeps the service informed; the store is already read and the next count snapshot
// corrects the counters.
QCoro::Task<> markAllReadOnService(QPointer<AppContext> app)
{
    if (!app)
        co_return;
    const auto result = co_await service::notificationApi::markAllAsRead(app->api());
    if (!result.ok())
        qCDebug(lcNotificationCenter)
            << "[notifications] mark all read failed, status" << result.error().status;
}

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

NotificationCenterModel::NotificationCenterModel(QObject* parent)
    : QObject(parent)
    , m_language(i18n::currentLocale())
    , m_entries(new NotificationListModel(this))
{
    m_entries->setLanguage(m_language);
}

NotificationCenterModel::~NotificationCenterModel() = default;

void NotificationCenterModel::setApp(AppContext* app)
{
    if (m_app == app)
        return;
    m_app = app;
    connectStore();
    emit appChanged();
    emit countsChanged();
}

void NotificationCenterModel::setWorkspace(WorkspaceModel* workspace)
{
    if (m_workspace == workspace)
        return;
    m_workspace = workspace;
    emit workspaceChanged();
}

QString NotificationCenterModel::language() const
{
    return i18n::languageCode(m_language);
}

void NotificationCenterModel::setLanguage(const QString& language)
{
    const auto parsed = i18n::parseLanguage(language);
    if (!parsed || *parsed == m_language)
        return;
    m_language = *parsed;
    m_entries->setLanguage(*parsed);
    emit languageChanged();
}

void NotificationCenterModel::connectStore()
{
    for (const auto& connection : std::as_const(m_storeConnections))
        disconnect(connection);
    m_storeConnections.clear();
    if (!m_app) {
        m_entries->setSources(nullptr, nullptr);
        return;
    }
    m_entries->setSources(&m_app->notifications(), &m_app->servers());
    auto& store = m_app->notifications();
    m_storeConnections << connect(&store, &realtime::NotificationStore::unreadCountChanged, this,
                                  &NotificationCenterModel::countsChanged);
    m_storeConnections << connect(&store, &realtime::NotificationStore::notificationsChanged, this,
                                  &NotificationCenterModel::countsChanged);
}

int NotificationCenterModel::unreadCount() const
{
    return m_app ? m_app->notifications().unreadCount() : 0;
}

QString NotificationCenterModel::badgeText() const
{
    return countBadge(unreadCount());
}

bool NotificationCenterModel::canMarkAllRead() const
{
    return m_app && !m_app->notifications().notifications().isEmpty() && unreadCount() > 0;
}

QString NotificationCenterModel::launcherLabel() const
{
    return QString::fromUtf16(kOpenNotificationsLabel);
}

void NotificationCenterModel::openEntry(const QString& notificationId)
{
    openEntryTask(notificationId);
}

void NotificationCenterModel::markAllRead()
{
    if (!m_app)
        return;
    m_app->notifications().markAllNotificationsAsRead();
    markAllReadOnService(m_app);
}

QCoro::Task<> NotificationCenterModel::openEntryTask(QString notificationId)
{
    if (!m_app)
        co_return;
    const ClientNotification* found = m_app->notifications().notification(notificationId);
    if (!found)
        co_return;
    // A copy: marking read replaces the store's record.
    const ClientNotification notification = *found;
    if (!notification.isRead) {
        m_app->notifications().markNotificationAsRead(notification.id);
        realtime::markNotificationReadInBackground(m_app->api(), notification.id);
    }
    co_await openNotification(notification);
}

QCoro::Task<> NotificationCenterModel::openNotification(ClientNotification notification)
{
    QPointer<AppContext> app = m_app;
    QPointer<WorkspaceModel> workspace = m_workspace;
    if (!app)
        co_return;
    if (notification.conversationId) {
        const QString conversationId = *notification.conversationId;
        app->workspace().setActiveWorkspace(state::Workspace::Friends);
        app->workspace().setSelectedConversationId(conversationId);
        auto summary =
            co_await service::conversationApi::getConversation(app->api(), conversationId);
        if (app && summary.ok())
            app->conversations().upsertConversationSummary(summary.value());
        co_return;
    }
    if (!notification.serverId || !app->servers().server(*notification.serverId))
        co_return;
    const QString serverId = *notification.serverId;
    // Without the workspace there is nothing to select with.
    if (!workspace)
        co_return;
    if (app->servers().activeServerId() != serverId ||
        app->workspace().activeWorkspace() != state::Workspace::Server) {
        co_await workspace->selectServerTask(serverId);
        if (!app || !workspace)
            co_return;
    }
    const auto target = targetChannel(app->servers().channels(serverId), notification.channelId);
    if (!target)
        co_return;
    if (notification.messageId)
        app->messages().queueJumpTarget(state::JumpTarget{
            serverId, target->id, *notification.messageId, state::JumpSource::Notification});
    workspace->selectChannel(target->id);
}

} // namespace parlino::views
