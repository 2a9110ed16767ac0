/*
 * Drives the signed-in workspace. At start-up it loads servers, the notification center, friends
 * and conversations, starts the hub, then either rejoins a remembered voice room or opens the
 * first server. As the views change, it keeps the channel and conversation selection in the app
 * state consistent. Voice joins go to the voice service and server selection to ServerActions.
 * Coroutines that touch state after an await first check a QPointer to this object, because the
 * object may be gone by then.
 */
#include "actions/WorkspaceActions.h"

#include "actions/ServerActions.h"
#include "actions/VoiceService.h"
#include "realtime/HubClient.h"
#include "service/rest/ConversationApi.h"
#include "service/rest/FriendsApi.h"
#include "service/rest/NotificationApi.h"
#include "service/rest/ServerApi.h"
#include "state/AppState.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QPointer>
#include <algorithm>
#include <vector>

Q_LOGGING_CATEGORY(lcWorkspace, "parlino.workspace")

namespace parlino::actions {

using namespace parlino::service;

namespace {

// Uses updatedAt when there is no last message; a string that does not parse gives an invalid
// QDateTime.
QDateTime conversationTime(const ConversationSummary& summary)
{
    return QDateTime::fromString(summary.lastMessageAt.value_or(summary.updatedAt),
                                 Qt::ISODateWithMs);
}

// Searches only the active server, and only while that server is still in the store; otherwise
// gives nullopt.
std::optional<Channel> activeServerChannel(const state::ServerStore& store,
                                           const QString& channelId)
{
    const auto serverId = store.activeServerId();
    if (!serverId || !store.server(*serverId))
        return std::nullopt;
    for (const Channel& channel : store.channels(*serverId)) {
        if (channel.id == channelId)
            return channel;
    }
    return std::nullopt;
}

} // namespace

// QHash values come in no set order, so equal times fall back to ascending id to make the result
// the same on every call.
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

WorkspaceActions::WorkspaceActions(Scope scope, ServerActions& servers, QObject* parent)
    : QObject(parent)
    , m_scope(scope)
    , m_servers(servers)
{}

QCoro::Task<> WorkspaceActions::startupLoad()
{
    QPointer<WorkspaceActions> self = this;
    // Tasks start eagerly, so the four loads run side by side.
    auto serversTask = serverApi::getAll(m_scope.api);
    auto centerTask = notificationApi::getCenter(m_scope.api);
    auto friendsTask = readFriends(true);
    auto conversationsTask = loadConversations();
    // Each task is awaited in turn, but all four are already running, so the wait is about as long
    // as the slowest one.
    auto servers = co_await std::move(serversTask);
    auto center = co_await std::move(centerTask);
    co_await std::move(friendsTask);
    co_await std::move(conversationsTask);
    // All later state writes need this object, which may have been destroyed during the loads.
    if (!self)
        co_return;
    state::AppState& state = m_scope.state;
    // A failed center reads as an empty one.
    state.notifications.applyCenterAnswers(center.ok() ? center.value()
                                                       : notificationApi::CenterAnswers{});
    // A failed server list stops here: the hub is not started, no voice room is resumed and no
    // server is opened.
    if (!servers.ok()) {
        qCWarning(lcWorkspace) << "[app] server list failed:" << servers.error().status;
        co_return;
    }
    state.servers.setServers(servers.value());
    co_await m_scope.hub.startSignalR();
    if (!self)
        co_return;
    // A resumed voice room takes precedence over opening the first server.
    const bool resumed = co_await resumeVoice();
    if (!self || resumed)
        co_return;
    // For example, servers [A, B] with no resume record selects A; an empty list selects nothing.
    if (!servers.value().isEmpty())
        m_servers.selectServer(servers.value().constFirst().id);
}

// Gives false, with no side effects, when there is no record or its room or server is no longer
// listed. Once it starts selecting a server it gives true, even when the channels fail to load or
// the channel is gone, so startupLoad does not open the first server on top.
QCoro::Task<bool> WorkspaceActions::resumeVoice()
{
    QPointer<WorkspaceActions> self = this;
    const auto record = m_scope.voice.resumeRecord();
    if (!record)
        co_return false;
    state::AppState& state = m_scope.state;
    if (record->scope == state::VoiceScope::Conversation) {
        // The summaries were filled by loadConversations earlier in startupLoad, so a conversation
        // that has since gone is not rejoined.
        if (!state.conversations.summaries().contains(record->roomId))
            co_return false;
        state.voice.setActiveScreenShare(std::nullopt);
        state.workspace.setActiveWorkspace(state::Workspace::Friends);
        state.workspace.setSelectedDirectContact(std::nullopt);
        state.workspace.setSelectedConversationId(record->roomId);
        m_scope.voice.joinConversationVoice(record->roomId);
        co_return true;
    }
    // A channel record needs its server to find the channel again.
    if (!record->serverId)
        co_return false;
    const auto& servers = state.servers.servers();
    const bool known = std::any_of(servers.begin(), servers.end(), [&](const service::Server& s) {
        return s.id == *record->serverId;
    });
    if (!known)
        co_return false;
    auto channels = co_await m_servers.selectServer(*record->serverId);
    // True here as well, since selection has already begun.
    if (!self)
        co_return true;
    if (!channels.ok())
        co_return true;
    for (const service::Channel& channel : channels.value()) {
        // Only a voice channel with the recorded id is joined; a text channel with that id is
        // ignored.
        if (channel.id == record->roomId && channel.type == QLatin1String("voice")) {
            selectChannel(channel.id);
            break;
        }
    }
    co_return true;
}

void WorkspaceActions::endSession()
{
    m_scope.hub.stopSignalR();
    m_scope.state.notifications.reset();
}

QCoro::Task<> WorkspaceActions::reconnect()
{
    co_await m_scope.hub.restartSignalR();
}

QCoro::Task<> WorkspaceActions::reloadFriends()
{
    co_await readFriends(false);
}

QCoro::Task<> WorkspaceActions::readFriends(bool emptyOnFailure)
{
    QPointer<WorkspaceActions> self = this;
    // Each read takes a new generation. A read overtaken by a newer one returns without touching
    // the store and leaves the loading flag to the newer read. For example, if read 1 is still
    // pending when read 2 starts, read 1 is dropped when it returns.
    const quint64 generation = ++m_friendsGeneration;
    m_scope.state.friends.setOverviewLoading(true);
    auto overview = co_await friendsApi::getOverview(m_scope.api);
    if (!self || generation != m_friendsGeneration)
        co_return;
    if (overview.ok())
        m_scope.state.friends.applyOverview(overview.value());
    else if (emptyOnFailure)
        m_scope.state.friends.applyOverview(FriendsOverview{});
    // Cleared on success and on failure alike.
    m_scope.state.friends.setOverviewLoading(false);
}

QCoro::Task<> WorkspaceActions::loadConversations()
{
    QPointer<WorkspaceActions> self = this;
    auto listed = co_await conversationApi::getAll(m_scope.api);
    if (!self)
        co_return;
    // A failed list shows no conversations and fetches no rosters.
    const QList<ConversationSummary> conversations =
        listed.ok() ? listed.value() : QList<ConversationSummary>{};
    m_scope.state.conversations.setConversationSummaries(conversations);

    std::vector<QCoro::Task<Result<QList<VoiceParticipant>>>> fetches;
    // All roster requests are started before any is awaited; index i of fetches matches index i of
    // conversations, which the insert below relies on.
    for (const ConversationSummary& conversation : conversations)
        fetches.push_back(conversationApi::getVoiceParticipants(m_scope.api, conversation.id));
    QHash<QString, QList<VoiceParticipant>> rosters;
    for (size_t i = 0; i < fetches.size(); ++i) {
        auto roster = co_await std::move(fetches[i]);
        rosters.insert(conversations.at(qsizetype(i)).id,
                       roster.ok() ? roster.value() : QList<VoiceParticipant>{});
    }
    if (!self)
        co_return;
    // The snapshot is set once, after every roster has arrived.
    m_scope.voice.setConversationSnapshot(rosters);
}

void WorkspaceActions::selectChannel(const QString& channelId)
{
    state::AppState& state = m_scope.state;
    const auto picked = activeServerChannel(state.servers, channelId);
    if (!picked)
        return;
    // A voice channel is made active and joined; its read count and notifications are left alone.
    if (picked->type == QLatin1String("voice")) {
        state.servers.setActiveChannel(channelId);
        m_scope.voice.joinVoiceChannel(channelId);
        return;
    }
    // Local read state is cleared at once, without waiting for the service call.
    state.readState.clearCount(channelId);
    state.notifications.markChannelNotificationsAsRead(channelId);
    // Only keeps the service informed; a failure changes nothing here.
    [](ApiClient& api, QString id) -> QCoro::Task<> {
        co_await notificationApi::markChannelAsRead(api, id);
    }(m_scope.api, channelId);
    state.servers.setActiveTextChannel(channelId);
    state.servers.setActiveChannel(channelId);
}

void WorkspaceActions::leaveVoiceChannel()
{
    auto& store = m_scope.state.servers;
    std::optional<QString> next;
    // The last text channel is reused only if it still belongs to the active server. With no
    // active server, next stays empty and no channel is active.
    if (const auto text = store.activeTextChannelId(); text && activeServerChannel(store, *text))
        next = text;
    else if (const auto serverId = store.activeServerId())
        next = firstTextChannel(store.channels(*serverId));
    store.setActiveChannel(next);
    m_scope.voice.leaveVoiceChannel();
}

void WorkspaceActions::goHome()
{
    m_scope.state.workspace.setActiveWorkspace(state::Workspace::Friends);
    autoSelectConversation();
}

QCoro::Task<> WorkspaceActions::openConversation(QString conversationId)
{
    QPointer<WorkspaceActions> self = this;
    // The selection changes before the request, so the view switches at once; the summary is
    // updated only when the fetch succeeds and this object still exists.
    m_scope.state.workspace.setActiveWorkspace(state::Workspace::Friends);
    m_scope.state.workspace.setSelectedConversationId(conversationId);
    auto summary = co_await conversationApi::getConversation(m_scope.api, conversationId);
    if (self && summary.ok())
        m_scope.state.conversations.upsertConversationSummary(summary.value());
}

void WorkspaceActions::autoSelectConversation()
{
    auto& workspace = m_scope.state.workspace;
    // A draft contact takes precedence. If its direct conversation does not exist yet, the
    // selection is left as it is.
    if (const auto draft = workspace.selectedDirectContact()) {
        if (draft->directConversationId)
            workspace.setSelectedConversationId(draft->directConversationId);
        return;
    }
    const auto& summaries = m_scope.state.conversations.summaries();
    if (summaries.isEmpty()) {
        workspace.setSelectedConversationId(std::nullopt);
        return;
    }
    const auto selected = workspace.selectedConversationId();
    // For example, if the selected id was deleted, the most recent conversation by
    // sortedConversations is selected instead.
    if (!selected || !summaries.contains(*selected))
        workspace.setSelectedConversationId(sortedConversations(summaries).constFirst().id);
}

} // namespace parlino::actions
