#pragma once

// The notification launcher and center over the notification store: the unread count and its
// badge, the list, marking read, and opening an entry's target in the workspace.

#include "realtime/notifications/ClientNotification.h"
#include "views/AppContext.h"
#include "views/notifications/NotificationListModel.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace parlino::views {

class WorkspaceModel;

class NotificationCenterModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("views/workspace/WorkspaceModel.h")
    Q_PROPERTY(parlino::views::AppContext* app READ app WRITE setApp NOTIFY appChanged)
    Q_PROPERTY(parlino::views::WorkspaceModel* workspace READ workspace WRITE setWorkspace NOTIFY
                   workspaceChanged)
    // The display language ("en" or "tr"); bind it to I18n.locale so the texts follow it.
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY languageChanged)
    Q_PROPERTY(parlino::views::NotificationListModel* entries READ entries CONSTANT)
    Q_PROPERTY(int unreadCount READ unreadCount NOTIFY countsChanged)
    Q_PROPERTY(bool hasUnread READ hasUnread NOTIFY countsChanged)
    Q_PROPERTY(QString badgeText READ badgeText NOTIFY countsChanged)
    Q_PROPERTY(bool canMarkAllRead READ canMarkAllRead NOTIFY countsChanged)
    Q_PROPERTY(QString launcherLabel READ launcherLabel CONSTANT)

public:
    explicit NotificationCenterModel(QObject* parent = nullptr);
    ~NotificationCenterModel() override;

    AppContext* app() const { return m_app; }
    void setApp(AppContext* app);
    WorkspaceModel* workspace() const { return m_workspace; }
    void setWorkspace(WorkspaceModel* workspace);
    QString language() const;
    void setLanguage(const QString& language);
    NotificationListModel* entries() const { return m_entries; }

    int unreadCount() const;
    bool hasUnread() const { return unreadCount() > 0; }
    // Empty at 0, "99+" above 99, else the number.
    QString badgeText() const;
    // Only with something listed and something unread.
    bool canMarkAllRead() const;
    QString launcherLabel() const;

    Q_INVOKABLE void openEntry(const QString& notificationId);
    Q_INVOKABLE void markAllRead();

    // Marks the entry read (locally and on the service) when it is unread, then opens its target.
    QCoro::Task<> openEntryTask(QString notificationId);
    // The workspace's open-notification operation: the conversation, else the server channel
    // (with a jump to the message when there is one).
    QCoro::Task<> openNotification(realtime::ClientNotification notification);

signals:
    void appChanged();
    void workspaceChanged();
    void languageChanged();
    void countsChanged();

private:
    void connectStore();

    QPointer<AppContext> m_app;
    QPointer<WorkspaceModel> m_workspace;
    i18n::Language m_language;
    NotificationListModel* m_entries;
    QList<QMetaObject::Connection> m_storeConnections;
};

} // namespace parlino::views
