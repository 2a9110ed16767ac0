#pragma once

// The signed-in workspace page: what the centre stage shows, the active server and its menus,
// the counts behind the badges, and the operations the page calls (through the actions).

#include "service/records/ServerRecords.h"
#include "views/common/ViewModel.h"
#include "views/navigation/ChannelTreeModel.h"
#include "views/navigation/ServerListModel.h"
#include "views/workspace/WorkspaceSummaries.h"

#include <QCoro/QCoroTask>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace parlino::views {

class WorkspaceModel : public parlino::views::ViewModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(Space workspace READ workspace NOTIFY workspaceChanged)
    Q_PROPERTY(bool hasActiveServer READ hasActiveServer NOTIFY activeServerChanged)
    Q_PROPERTY(
        parlino::views::ServerSummary activeServer READ activeServer NOTIFY activeServerChanged)
    Q_PROPERTY(parlino::views::ChannelSummary stageChannel READ stageChannel NOTIFY stageChanged)
    Q_PROPERTY(Stage stage READ stage NOTIFY stageChanged)
    Q_PROPERTY(QString focusText READ focusText NOTIFY activeServerChanged)
    Q_PROPERTY(QString homeBadge READ homeBadge NOTIFY countsChanged)
    Q_PROPERTY(int notificationUnread READ notificationUnread NOTIFY countsChanged)
    Q_PROPERTY(int serverCount READ serverCount NOTIFY serversChanged)
    Q_PROPERTY(parlino::views::ServerListModel* servers READ servers CONSTANT)
    Q_PROPERTY(parlino::views::ChannelTreeModel* channels READ channels CONSTANT)
    Q_PROPERTY(parlino::views::UserSummary user READ user NOTIFY userChanged)

public:
    // Which workspace the page shows.
    enum Space { ServerSpace, FriendsSpace };
    Q_ENUM(Space)
    // What the centre stage shows: nothing (no active server), a channel, or a waiting card while
    // the active server has no channel to show.
    enum Stage { EmptyStage, WaitingStage, TextStage, VoiceStage };
    Q_ENUM(Stage)

    explicit WorkspaceModel(QObject* parent = nullptr);
    explicit WorkspaceModel(ViewContext& context, QObject* parent = nullptr);
    ~WorkspaceModel() override;

    bool loading() const { return m_loading; }
    Space workspace() const;
    bool hasActiveServer() const { return activeServerRecord() != nullptr; }
    ServerSummary activeServer() const;
    ChannelSummary stageChannel() const;
    Stage stage() const;
    QString focusText() const;
    QString homeBadge() const;
    int notificationUnread() const;
    int serverCount() const;
    views::ServerListModel* servers() const { return m_serverList; }
    ChannelTreeModel* channels() const { return m_channelTree; }
    UserSummary user() const;

    // Runs once: the start-up load, then the first server is selected.
    Q_INVOKABLE void start();
    Q_INVOKABLE void selectServer(const QString& serverId);
    Q_INVOKABLE void selectChannel(const QString& channelId);
    Q_INVOKABLE void goHome();
    Q_INVOKABLE void leaveVoiceChannel();
    Q_INVOKABLE void refreshServerStructure(const QString& serverId);
    Q_INVOKABLE void joinInvite(const QString& code);
    // What the menus of a server may offer: isOwner, canOpenSettings, canCreateInvite, ...
    Q_INVOKABLE parlino::views::ServerSummary serverInfo(const QString& serverId) const;

    // The start-up load as a task, for callers that wait for it.
    QCoro::Task<> startupLoad();

signals:
    void loadingChanged();
    void workspaceChanged();
    void activeServerChanged();
    void stageChanged();
    void countsChanged();
    void serversChanged();
    void userChanged();

protected:
    void contextReady() override;
    void retranslate() override;

private:
    const service::Server* activeServerRecord() const;
    std::optional<service::Channel> channel(const QString& channelId) const;
    void rebuildChannelTree();
    void setLoading(bool loading);

    views::ServerListModel* m_serverList;
    ChannelTreeModel* m_channelTree;
    bool m_loading = true;
    bool m_started = false;
};

} // namespace parlino::views
