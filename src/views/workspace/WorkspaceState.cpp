// What the workspace page shows, derived from the stores: the active server and its menus, the
// stage, the badges and the channel tree.

#include "actions/Actions.h"
#include "i18n/Dictionary.h"
#include "state/AppState.h"
#include "state/permissions/PermissionChecks.h"
#include "views/navigation/NavText.h"
#include "views/workspace/WorkspaceModel.h"

#include <algorithm>

namespace parlino::views {

using namespace parlino::service;
using state::Permission;
using state::Workspace;

namespace {
QString userId(const state::AppState& state)
{
    const auto& user = state.auth.user();
    return user ? user->id : QString();
}
} // namespace

WorkspaceModel::Space WorkspaceModel::workspace() const
{
    const bool friends = hasContext() && state().workspace.activeWorkspace() == Workspace::Friends;
    return friends ? FriendsSpace : ServerSpace;
}

const Server* WorkspaceModel::activeServerRecord() const
{
    if (!hasContext())
        return nullptr;
    const auto id = state().servers.activeServerId();
    return id ? state().servers.server(*id) : nullptr;
}

std::optional<Channel> WorkspaceModel::channel(const QString& channelId) const
{
    const Server* server = activeServerRecord();
    if (!server)
        return std::nullopt;
    for (const Channel& channel : state().servers.channels(server->id)) {
        if (channel.id == channelId)
            return channel;
    }
    return std::nullopt;
}

ServerSummary WorkspaceModel::serverInfo(const QString& serverId) const
{
    const Server* server = hasContext() ? state().servers.server(serverId) : nullptr;
    if (!server)
        return {};
    const QString me = userId(state());
    const bool owner = state::isServerOwner(server, me);
    const auto has = [&](Permission p) { return state::hasServerPermission(server, p, me); };
    const auto listed = [&](Permission p) {
        return state::holds(server->currentUserPermissions, p);
    };
    ServerSummary summary;
    summary.id = server->id;
    summary.name = server->name;
    summary.initials = serverInitials(server->name);
    summary.iconUrl = server->iconUrl.value_or(QString());
    summary.backgroundUrl = server->backgroundUrl.value_or(QString());
    summary.memberCount = server->memberCount;
    summary.isOwner = owner;
    summary.railSettings =
        owner || listed(Permission::ManageServerSettings) || listed(Permission::ManageRoles);
    summary.sidebarSettings = owner || has(Permission::ManageServerSettings) ||
                              has(Permission::ManageRoles) || has(Permission::ManageInvites);
    summary.canCreateInvite = has(Permission::CreateInvites);
    summary.canCreateChannels = has(Permission::CreateChannels);
    return summary;
}

ServerSummary WorkspaceModel::activeServer() const
{
    const Server* server = activeServerRecord();
    return server ? serverInfo(server->id) : ServerSummary{};
}

WorkspaceModel::Stage WorkspaceModel::stage() const
{
    const Server* server = activeServerRecord();
    if (!server)
        return EmptyStage;
    const auto& store = state().servers;
    if (const auto id = store.activeChannelId()) {
        if (const auto active = channel(*id))
            return active->type == QLatin1String("voice") ? VoiceStage : TextStage;
    }
    if (const auto id = store.activeTextChannelId(); id && channel(*id))
        return TextStage;
    return WaitingStage;
}

ChannelSummary WorkspaceModel::stageChannel() const
{
    const Stage shown = stage();
    if (shown != TextStage && shown != VoiceStage)
        return {};
    const auto& store = state().servers;
    std::optional<Channel> picked;
    if (const auto id = store.activeChannelId())
        picked = channel(*id);
    if ((!picked || (shown == TextStage && picked->type == QLatin1String("voice"))) &&
        store.activeTextChannelId())
        picked = channel(*store.activeTextChannelId());
    if (!picked)
        return {};
    return {picked->id, picked->name, channelTypeOf(picked->type),
            picked->topic.value_or(QString())};
}

QString WorkspaceModel::focusText() const
{
    if (const Server* server = activeServerRecord()) {
        for (const Channel& channel : state().servers.channels(server->id)) {
            if (channel.type != QLatin1String("voice") && channel.topic &&
                !channel.topic->isEmpty())
                return *channel.topic;
        }
    }
    return i18n::translate(QStringLiteral("app.page.serverFocusDefault"));
}

QString WorkspaceModel::homeBadge() const
{
    QList<int> counts;
    if (hasContext()) {
        for (const Server& server : state().servers.servers()) {
            for (const Channel& channel : state().servers.channels(server.id)) {
                if (channel.type != QLatin1String("voice"))
                    counts.append(state().readState.count(channel.id));
            }
        }
    }
    return countBadge(homeBadgeCount(notificationUnread(), counts));
}

int WorkspaceModel::serverCount() const
{
    return hasContext() ? int(state().servers.servers().size()) : 0;
}

UserSummary WorkspaceModel::user() const
{
    if (!hasContext() || !state().auth.user())
        return {};
    const CurrentUser& user = *state().auth.user();
    const QString name = user.displayName.isEmpty() ? user.username : user.displayName;
    return {user.id,
            name,
            user.username,
            name.left(1).toUpper(),
            user.avatarUrl.value_or(QString()),
            user.status.isEmpty() ? QStringLiteral("online") : user.status};
}

void WorkspaceModel::rebuildChannelTree()
{
    const Server* server = activeServerRecord();
    if (!server) {
        m_channelTree->setInput({});
        return;
    }
    auto& store = state().servers;
    const QString serverId = server->id;
    ChannelTreeInput input;
    input.categories = store.categories(serverId);
    input.channels = store.channels(serverId);
    input.activeChannelId = store.activeChannelId();
    input.voiceChannelId = actions().voice().activeChannelId();
    QPointer<ViewContext> app = context();
    input.unreadCount = [app](const QString& id) {
        return app ? app->state().readState.count(id) : 0;
    };
    input.mentionCount = [app](const QString& id) {
        return app ? app->state().notifications.channelTagCounts().value(id) : 0;
    };
    const auto self = state().auth.user();
    // Members are looked up in the store by id when the tree is built: a copy of a large list
    // held here would make the store copy it on its next change.
    input.occupants = [app, serverId, self](const QString& channelId) {
        QList<VoiceOccupant> occupants;
        if (!app)
            return occupants;
        for (const VoiceParticipant& participant : app->actions().voice().channel(channelId)) {
            VoiceOccupant occupant;
            occupant.userId = participant.userId;
            occupant.displayName = participant.displayName;
            const Member* member = app->state().servers.member(serverId, participant.userId);
            occupant.isMember = member != nullptr;
            occupant.isBot = occupant.isMember && member->isBot;
            if (participant.avatarUrl)
                occupant.avatarUrl = *participant.avatarUrl;
            else if (occupant.isMember && member->avatarUrl)
                occupant.avatarUrl = *member->avatarUrl;
            else if (self && self->id == participant.userId && self->avatarUrl)
                occupant.avatarUrl = *self->avatarUrl;
            occupants.append(occupant);
        }
        return occupants;
    };
    m_channelTree->setInput(std::move(input));
}

} // namespace parlino::views
