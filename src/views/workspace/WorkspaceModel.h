#pragma once

// The signed-in workspace: the start-up load, the selection operations the views call (select
// server, select channel, go home, join invite, refresh structure), what the centre stage shows,
// and the counts behind the badges.

#include "service/Result.h"
#include "service/records/ServerRecords.h"
#include "stores/ServerListModel.h"
#include "views/AppContext.h"
#include "views/navigation/ChannelTreeModel.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace parlino::views {

class InviteDetailsCache;

class WorkspaceModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(parlino::views::AppContext* app READ app WRITE setApp NOTIFY appChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(QString workspace READ workspace NOTIFY workspaceChanged)
    Q_PROPERTY(bool hasActiveServer READ hasActiveServer NOTIFY activeServerChanged)
    Q_PROPERTY(QVariantMap activeServer READ activeServer NOTIFY activeServerChanged)
    Q_PROPERTY(QVariantMap stageChannel READ stageChannel NOTIFY stageChanged)
    Q_PROPERTY(QString stage READ stage NOTIFY stageChanged)
    Q_PROPERTY(QString focusText READ focusText NOTIFY activeServerChanged)
    Q_PROPERTY(QString homeBadge READ homeBadge NOTIFY countsChanged)
    Q_PROPERTY(int notificationUnread READ notificationUnread NOTIFY countsChanged)
    Q_PROPERTY(int serverCount READ serverCount NOTIFY serversChanged)
    Q_PROPERTY(parlino::state::ServerListModel* servers READ servers CONSTANT)
    Q_PROPERTY(parlino::views::ChannelTreeModel* channels READ channels CONSTANT)
    Q_PROPERTY(QVariantMap user READ user NOTIFY userChanged)

public:
    explicit WorkspaceModel(QObject* parent = nullptr);
    ~WorkspaceModel() override;

    AppContext* app() const { return m_app; }
    void setApp(AppContext* app);

    bool loading() const { return m_loading; }
    QString workspace() const;
    bool hasActiveServer() const { return activeServerRecord() != nullptr; }
    QVariantMap activeServer() const;
    QVariantMap stageChannel() const;
    // empty (no active server), voice, text or waiting (no channel to show)
    QString stage() const;
    QString focusText() const;
    QString homeBadge() const;
    int notificationUnread() const;
    int serverCount() const;
    state::ServerListModel* servers() const { return m_serverList; }
    ChannelTreeModel* channels() const { return m_channelTree; }
    QVariantMap user() const;

    InviteDetailsCache& inviteDetails() { return *m_inviteDetails; }

    // Runs once: the start-up load, then the first server is selected.
    Q_INVOKABLE void start();
    Q_INVOKABLE void selectServer(const QString& serverId);
    Q_INVOKABLE void selectChannel(const QString& channelId);
    Q_INVOKABLE void goHome();
    Q_INVOKABLE void leaveVoiceChannel();
    Q_INVOKABLE void refreshServerStructure(const QString& serverId);
    Q_INVOKABLE void joinInvite(const QString& code);
    // What the menus of a server may offer: isOwner, canOpenSettings, canCreateInvite, ...
    Q_INVOKABLE QVariantMap serverInfo(const QString& serverId) const;

    QCoro::Task<> startupLoad();
    QCoro::Task<service::Result<QList<service::Channel>>> selectServerTask(QString serverId);
    QCoro::Task<service::Result<QList<service::Channel>>> loadServerSnapshot(QString serverId);
    // Reports its own outcome as a toast; answers whether the server was opened.
    QCoro::Task<bool> joinInviteTask(QString code);
    // Adds the server, or replaces the entry with the same id.
    void addOrReplaceServer(const service::Server& server);
    // type: success, error or info; shown by the interface's toast stack.
    void showToast(const QString& type, const QString& message);

signals:
    void appChanged();
    void loadingChanged();
    void workspaceChanged();
    void activeServerChanged();
    void stageChanged();
    void countsChanged();
    void serversChanged();
    void userChanged();

private:
    const service::Server* activeServerRecord() const;
    std::optional<service::Channel> channel(const QString& channelId) const;
    void connectStores();
    void rebuildChannelTree();
    void autoSelectConversation();
    void preloadInviteMembers();
    QCoro::Task<> loadConversations();
    QCoro::Task<> loadFriends();
    QCoro::Task<> startRealtime();
    void setLoading(bool loading);

    QPointer<AppContext> m_app;
    state::ServerListModel* m_serverList;
    ChannelTreeModel* m_channelTree;
    InviteDetailsCache* m_inviteDetails;
    bool m_loading = true;
    bool m_started = false;
    int m_preloadGeneration = 0;
};

} // namespace parlino::views
