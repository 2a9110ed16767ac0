#include "views/workspace/WorkspaceModel.h"

#include "i18n/Dictionary.h"
#include "i18n/ErrorMessage.h"
#include "realtime/events/ServerSnapshot.h"
#include "realtime/notifications/ClientNotification.h"
#include "service/rest/ConversationApi.h"
#include "service/rest/FriendsApi.h"
#include "service/rest/InviteApi.h"
#include "service/rest/NotificationApi.h"
#include "service/rest/ServerApi.h"
#include "state/permissions/PermissionChecks.h"
#include "stores/ServerListModel.h"
#include "views/AppContext.h"
#include "views/navigation/InviteDetailsCache.h"
#include "views/navigation/NavText.h"
#include "views/shell/ToastStore.h"
#include "views/workspace/WorkspaceLinks.h"
#include "views/workspace/WorkspaceSnaps.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <algorithm>
#include <vector>

Q_LOGGING_CATEGORY(lcWorkspace, "parlino.workspace")

namespace parlino::views {

using namespace parlino::service;
using state::Permission;
using state::Workspace;

namespace {
// Linked in with the view model, so every program that shows the workspace can snapshot it.
[[maybe_unused]] const bool kSnapsRegistered = registerWorkspaceSnaps();

QDateTime conversationTime(const ConversationSummary& summary)
{
    return QDateTime::fromString(summary.lastMessageAt.value_or(summary.updatedAt),
                                 Qt::ISODateWithMs);
}

// Most recent first.
QList<ConversationSummary> sortedConversations(const QHash<QString, ConversationSummary>& all)
{
    QList<ConversationSummary> sorted = all.values();
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const ConversationSummary& a, const ConversationSummary& b) {
                         const QDateTime at = conversationTime(a), bt = conversationTime(b);
                         if (at != bt)
                             return at > bt;
                         return a.id < b.id;
                     });
    return sorted;
}
} // namespace

WorkspaceModel::WorkspaceModel(QObject* parent)
    : QObject(parent)
    , m_serverList(new state::ServerListModel(this))
    , m_channelTree(new ChannelTreeModel(this))
    , m_inviteDetails(new InviteDetailsCache(this))
{}

WorkspaceModel::~WorkspaceModel()
{
    // The page going away ends the live session it started, and its notification center.
    if (m_started && workspaceLinks().stopRealtime)
        workspaceLinks().stopRealtime();
    if (m_started && m_app)
        m_app->notifications().reset();
}

void WorkspaceModel::setApp(AppContext* app)
{
    if (m_app == app)
        return;
    if (m_app)
        disconnect(m_app, nullptr, this, nullptr);
    m_app = app;
    m_inviteDetails->setApi(app ? &app->api() : nullptr);
    connectStores();
    emit appChanged();
    emit activeServerChanged();
    emit stageChanged();
    emit serversChanged();
    emit userChanged();
    emit workspaceChanged();
}

void WorkspaceModel::connectStores()
{
    m_serverList->follow(m_app ? &m_app->servers() : nullptr);
    rebuildChannelTree();
    if (!m_app)
        return;
    auto& servers = m_app->servers();
    connect(&servers, &state::ServerStore::serversChanged, this, [this] {
        emit serversChanged();
        emit activeServerChanged();
        preloadInviteMembers();
    });
    connect(&servers, &state::ServerStore::activeServerIdChanged, this, [this] {
        emit activeServerChanged();
        emit stageChanged();
        rebuildChannelTree();
    });
    for (auto signal : {&state::ServerStore::activeChannelIdChanged,
                        &state::ServerStore::activeTextChannelIdChanged}) {
        connect(&servers, signal, this, [this] {
            emit stageChanged();
            rebuildChannelTree();
        });
    }
    const auto onServerData = [this](const QString& serverId) {
        if (m_app && m_app->servers().activeServerId() == serverId) {
            emit activeServerChanged();
            emit stageChanged();
            rebuildChannelTree();
        }
    };
    connect(&servers, &state::ServerStore::channelsChanged, this, onServerData);
    connect(&servers, &state::ServerStore::categoriesChanged, this, onServerData);
    connect(&servers, &state::ServerStore::membersChanged, this, onServerData);
    // Hub events write the same stores, so the badges and the tree follow them.
    const auto onCounts = [this] {
        emit countsChanged();
        rebuildChannelTree();
    };
    connect(&m_app->readState(), &state::ReadStateStore::countChanged, this, onCounts);
    connect(&m_app->notifications(), &realtime::NotificationStore::unreadCountChanged, this,
            onCounts);
    connect(&m_app->notifications(), &realtime::NotificationStore::channelTagCountsChanged, this,
            onCounts);
    connect(&m_app->voiceRosters(), &VoiceRosters::channelsChanged, this,
            &WorkspaceModel::rebuildChannelTree);
    connect(&m_app->workspace(), &state::WorkspaceStore::activeWorkspaceChanged, this,
            &WorkspaceModel::workspaceChanged);
    connect(&m_app->auth(), &state::AuthStore::userChanged, this, &WorkspaceModel::userChanged);
    connect(&m_app->conversations(), &state::ConversationStore::summariesChanged, this,
            &WorkspaceModel::autoSelectConversation);
    connect(&m_app->workspace(), &state::WorkspaceStore::selectedConversationIdChanged, this,
            &WorkspaceModel::autoSelectConversation);
    connect(&m_app->workspace(), &state::WorkspaceStore::selectedDirectContactChanged, this,
            &WorkspaceModel::autoSelectConversation);
}

void WorkspaceModel::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    emit loadingChanged();
}

void WorkspaceModel::showToast(const QString& type, const QString& message)
{
    if (!m_app)
        return;
    ToastStore& toasts = ToastStore::of(*m_app);
    if (type == QLatin1String("success"))
        toasts.success(message);
    else if (type == QLatin1String("error"))
        toasts.error(message);
    else
        toasts.info(message);
}

int WorkspaceModel::notificationUnread() const
{
    return m_app ? m_app->notifications().unreadCount() : 0;
}

void WorkspaceModel::start()
{
    if (m_started || !m_app)
        return;
    m_started = true;
    startupLoad();
}

QCoro::Task<> WorkspaceModel::startupLoad()
{
    QPointer<WorkspaceModel> self = this;
    ApiClient& api = m_app->api();
    setLoading(true);
    // Tasks start eagerly, so the four loads run side by side.
    auto serversTask = serverApi::getAll(api);
    auto centerTask = notificationApi::getCenter(api);
    auto friendsTask = loadFriends();
    auto conversationsTask = loadConversations();
    auto servers = co_await std::move(serversTask);
    auto center = co_await std::move(centerTask);
    co_await std::move(friendsTask);
    co_await std::move(conversationsTask);
    if (!self || !m_app)
        co_return;

    // A failed center reads as an empty one.
    const notificationApi::CenterAnswers answers =
        center.ok() ? center.value() : notificationApi::CenterAnswers{};
    m_app->notifications().applyCenterAnswers(answers);
    if (!servers.ok()) {
        qCWarning(lcWorkspace) << "[app] server list failed:" << servers.error().status;
        setLoading(false);
        co_return;
    }
    m_app->servers().setServers(servers.value());
    co_await startRealtime();
    if (!self || !m_app)
        co_return;
    if (!servers.value().isEmpty())
        selectServerTask(servers.value().constFirst().id);
    setLoading(false);
}

QCoro::Task<> WorkspaceModel::startRealtime()
{
    // The one place the workspace starts the hub; nothing happens until a hub client is wired.
    if (workspaceLinks().startRealtime)
        co_await workspaceLinks().startRealtime();
}

QCoro::Task<> WorkspaceModel::loadFriends()
{
    QPointer<WorkspaceModel> self = this;
    QPointer<AppContext> app = m_app;
    app->friends().setOverviewLoading(true);
    auto overview = co_await friendsApi::getOverview(app->api());
    if (!app)
        co_return;
    app->friends().applyOverview(overview.ok() ? overview.value() : FriendsOverview{});
    app->friends().setOverviewLoading(false);
}

QCoro::Task<> WorkspaceModel::loadConversations()
{
    QPointer<WorkspaceModel> self = this;
    QPointer<AppContext> app = m_app;
    auto listed = co_await conversationApi::getAll(app->api());
    if (!self || !app)
        co_return;
    const QList<ConversationSummary> conversations =
        listed.ok() ? listed.value() : QList<ConversationSummary>{};
    app->conversations().setConversationSummaries(conversations);

    std::vector<QCoro::Task<Result<QList<VoiceParticipant>>>> fetches;
    for (const ConversationSummary& conversation : conversations)
        fetches.push_back(conversationApi::getVoiceParticipants(app->api(), conversation.id));
    QHash<QString, QList<VoiceParticipant>> rosters;
    for (size_t i = 0; i < fetches.size(); ++i) {
        auto roster = co_await std::move(fetches[i]);
        rosters.insert(conversations.at(qsizetype(i)).id,
                       roster.ok() ? roster.value() : QList<VoiceParticipant>{});
    }
    if (app)
        app->voiceRosters().setConversationSnapshot(rosters);
}

QCoro::Task<Result<QList<Channel>>> WorkspaceModel::loadServerSnapshot(QString serverId)
{
    // Named, not braced inside the co_await: GCC 12 destroys such temporaries twice.
    const realtime::ServerSnapshotTargets targets{&m_app->servers(), &m_app->readState(),
                                                  &m_app->voiceRosters()};
    co_return co_await realtime::loadServerSnapshot(m_app->api(), serverId, targets);
}

void WorkspaceModel::selectServer(const QString& serverId)
{
    selectServerTask(serverId);
}

QCoro::Task<Result<QList<Channel>>> WorkspaceModel::selectServerTask(QString serverId)
{
    QPointer<WorkspaceModel> self = this;
    QPointer<AppContext> app = m_app;
    if (!app || !app->servers().server(serverId))
        co_return ApiError::client(QStringLiteral("unknown server"));
    app->workspace().setActiveWorkspace(Workspace::Server);
    app->servers().setActiveServer(serverId);
    if (workspaceLinks().joinServer)
        workspaceLinks().joinServer(serverId);

    const realtime::ServerSnapshotTargets targets{&app->servers(), &app->readState(),
                                                  &app->voiceRosters()};
    auto loaded = co_await realtime::loadServerSnapshot(app->api(), serverId, targets);
    if (!self || !app)
        co_return loaded;
    if (!loaded.ok()) {
        qCWarning(lcWorkspace) << "[app] server snapshot failed:" << loaded.error().status;
        co_return loaded;
    }
    auto& store = app->servers();
    // A later selection owns the active channels now.
    if (store.activeServerId() != serverId)
        co_return loaded;
    std::optional<QString> firstText;
    QSet<QString> textIds, allIds;
    for (const Channel& channel : loaded.value()) {
        allIds.insert(channel.id);
        if (channel.type == QLatin1String("voice"))
            continue;
        textIds.insert(channel.id);
        if (!firstText)
            firstText = channel.id;
    }
    if (!store.activeTextChannelId() || !textIds.contains(*store.activeTextChannelId()))
        store.setActiveTextChannel(firstText);
    if (!store.activeChannelId() || !allIds.contains(*store.activeChannelId()))
        store.setActiveChannel(firstText);
    co_return loaded;
}

void WorkspaceModel::selectChannel(const QString& channelId)
{
    const auto picked = channel(channelId);
    if (!picked)
        return;
    auto& store = m_app->servers();
    if (picked->type == QLatin1String("voice")) {
        store.setActiveChannel(channelId);
        if (workspaceLinks().joinVoiceChannel)
            workspaceLinks().joinVoiceChannel(channelId);
        return;
    }
    m_app->readState().clearCount(channelId);
    m_app->notifications().markChannelNotificationsAsRead(channelId);
    // Only keeps the service informed; a failure changes nothing here.
    [](ApiClient& api, QString id) -> QCoro::Task<> {
        co_await notificationApi::markChannelAsRead(api, id);
    }(m_app->api(), channelId);
    store.setActiveTextChannel(channelId);
    store.setActiveChannel(channelId);
}

void WorkspaceModel::leaveVoiceChannel()
{
    if (!m_app)
        return;
    auto& store = m_app->servers();
    std::optional<QString> next;
    if (const auto text = store.activeTextChannelId(); text && channel(*text))
        next = text;
    else if (const Server* server = activeServerRecord()) {
        for (const Channel& channel : store.channels(server->id)) {
            if (channel.type != QLatin1String("voice")) {
                next = channel.id;
                break;
            }
        }
    }
    store.setActiveChannel(next);
    if (workspaceLinks().leaveVoiceChannel)
        workspaceLinks().leaveVoiceChannel();
}

void WorkspaceModel::goHome()
{
    if (!m_app)
        return;
    m_app->workspace().setActiveWorkspace(Workspace::Friends);
    autoSelectConversation();
}

void WorkspaceModel::autoSelectConversation()
{
    if (!m_app)
        return;
    auto& workspace = m_app->workspace();
    if (const auto draft = workspace.selectedDirectContact()) {
        if (draft->directConversationId)
            workspace.setSelectedConversationId(draft->directConversationId);
        return;
    }
    const auto& summaries = m_app->conversations().summaries();
    if (summaries.isEmpty()) {
        workspace.setSelectedConversationId(std::nullopt);
        return;
    }
    const auto selected = workspace.selectedConversationId();
    if (!selected || !summaries.contains(*selected))
        workspace.setSelectedConversationId(sortedConversations(summaries).constFirst().id);
}

void WorkspaceModel::refreshServerStructure(const QString& serverId)
{
    if (m_app)
        loadServerSnapshot(serverId);
}

void WorkspaceModel::addOrReplaceServer(const Server& server)
{
    auto& store = m_app->servers();
    if (store.server(server.id))
        store.updateServer(server);
    else
        store.addServer(server);
}

void WorkspaceModel::joinInvite(const QString& code)
{
    joinInviteTask(code);
}

QCoro::Task<bool> WorkspaceModel::joinInviteTask(QString code)
{
    QPointer<WorkspaceModel> self = this;
    QPointer<AppContext> app = m_app;
    if (!app)
        co_return false;
    auto joined = co_await inviteApi::join(app->api(), code);
    if (!self || !app)
        co_return false;
    if (joined.ok()) {
        addOrReplaceServer(joined.value());
        selectServerTask(joined.value().id);
        showToast(QStringLiteral("success"),
                  i18n::translate(QStringLiteral("app.invite.accepted")));
        co_return true;
    }
    if (joined.error().code != QLatin1String("invites.already_member")) {
        if (!joined.error().signedOut)
            showToast(QStringLiteral("error"),
                      i18n::errorMessage(joined.error(), QStringLiteral("app.invite.openFailed")));
        co_return false;
    }
    // Already a member: open the server the invite points at.
    std::optional<Server> server;
    auto preview = co_await inviteApi::get(app->api(), code);
    if (!self || !app)
        co_return false;
    if (preview.ok()) {
        if (const Server* known = app->servers().server(preview.value().serverId)) {
            server = *known;
        } else {
            auto fetched = co_await serverApi::getServer(app->api(), preview.value().serverId);
            if (!self || !app)
                co_return false;
            if (fetched.ok())
                server = fetched.value();
        }
    }
    if (!server) {
        showToast(QStringLiteral("error"),
                  i18n::translate(QStringLiteral("app.invite.openFailed")));
        co_return false;
    }
    addOrReplaceServer(*server);
    selectServerTask(server->id);
    showToast(QStringLiteral("info"), i18n::translate(QStringLiteral("app.invite.alreadyOpened")));
    co_return true;
}

void WorkspaceModel::preloadInviteMembers()
{
    if (!m_app)
        return;
    const int generation = ++m_preloadGeneration;
    QPointer<WorkspaceModel> self = this;
    QPointer<AppContext> app = m_app;
    for (const Server& server : m_app->servers().servers()) {
        if (!state::holds(server.currentUserPermissions, Permission::CreateInvites) ||
            !m_app->servers().members(server.id).isEmpty())
            continue;
        [](QPointer<WorkspaceModel> model, QPointer<AppContext> context, QString serverId,
           int listGeneration) -> QCoro::Task<> {
            auto members = co_await serverApi::getMembers(context->api(), serverId);
            // Answers for an older server list are dropped.
            if (!model || !context || model->m_preloadGeneration != listGeneration || !members.ok())
                co_return;
            if (context->servers().server(serverId) &&
                context->servers().members(serverId).isEmpty())
                context->servers().setMembers(serverId, members.value());
        }(self, app, server.id, generation);
    }
}

} // namespace parlino::views
