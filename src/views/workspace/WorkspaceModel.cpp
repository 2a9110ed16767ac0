#include "views/workspace/WorkspaceModel.h"

#include "actions/Actions.h"
#include "state/AppState.h"

namespace parlino::views {

WorkspaceModel::WorkspaceModel(QObject* parent)
    : ViewModel(parent)
    , m_serverList(new ServerListModel(this))
    , m_channelTree(new ChannelTreeModel(this))
{}

WorkspaceModel::WorkspaceModel(ViewContext& context, QObject* parent)
    : WorkspaceModel(parent)
{
    adopt(&context);
}

WorkspaceModel::~WorkspaceModel()
{
    // The page going away ends the live session it started, and its notification center.
    if (m_started && hasContext())
        actions().workspace().endSession();
}

void WorkspaceModel::contextReady()
{
    m_serverList->follow(&state().servers);
    rebuildChannelTree();
    auto& servers = state().servers;
    connect(&servers, &state::ServerStore::serversChanged, this, [this] {
        emit serversChanged();
        emit activeServerChanged();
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
        if (state().servers.activeServerId() == serverId) {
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
    connect(&state().readState, &state::ReadStateStore::countChanged, this, onCounts);
    connect(&state().notifications, &state::NotificationStore::unreadCountChanged, this, onCounts);
    connect(&state().notifications, &state::NotificationStore::channelTagCountsChanged, this,
            onCounts);
    connect(&actions().voice(), &actions::VoiceService::channelsChanged, this,
            &WorkspaceModel::rebuildChannelTree);
    connect(&state().workspace, &state::WorkspaceStore::activeWorkspaceChanged, this,
            &WorkspaceModel::workspaceChanged);
    connect(&state().auth, &state::AuthStore::userChanged, this, &WorkspaceModel::userChanged);
    emit activeServerChanged();
    emit stageChanged();
    emit serversChanged();
    emit userChanged();
    emit workspaceChanged();
}

void WorkspaceModel::retranslate()
{
    // The focus note's fallback text is translated.
    emit activeServerChanged();
}

void WorkspaceModel::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    emit loadingChanged();
}

int WorkspaceModel::notificationUnread() const
{
    return hasContext() ? state().notifications.unreadCount() : 0;
}

void WorkspaceModel::start()
{
    if (m_started || !hasContext())
        return;
    m_started = true;
    startupLoad();
}

QCoro::Task<> WorkspaceModel::startupLoad()
{
    QPointer<WorkspaceModel> self = this;
    setLoading(true);
    co_await actions().workspace().startupLoad();
    if (self)
        setLoading(false);
}

void WorkspaceModel::selectServer(const QString& serverId)
{
    if (hasContext())
        actions().servers().selectServer(serverId);
}

void WorkspaceModel::selectChannel(const QString& channelId)
{
    if (hasContext())
        actions().workspace().selectChannel(channelId);
}

void WorkspaceModel::leaveVoiceChannel()
{
    if (hasContext())
        actions().workspace().leaveVoiceChannel();
}

void WorkspaceModel::goHome()
{
    if (hasContext())
        actions().workspace().goHome();
}

void WorkspaceModel::refreshServerStructure(const QString& serverId)
{
    if (hasContext())
        actions().servers().loadSnapshot(serverId);
}

void WorkspaceModel::joinInvite(const QString& code)
{
    if (hasContext())
        actions().servers().joinInvite(code);
}

} // namespace parlino::views
