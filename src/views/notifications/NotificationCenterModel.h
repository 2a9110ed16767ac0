#pragma once

// The notification launcher and center over the notification store: the unread count and its
// badge, the list, marking read, and opening an entry's target in the workspace.

#include "i18n/Language.h"
#include "views/common/ViewModel.h"
#include "views/notifications/NotificationListModel.h"

#include <QCoro/QCoroTask>
#include <QtQml/qqmlregistration.h>

namespace parlino::views {

class NotificationCenterModel : public parlino::views::ViewModel
{
    Q_OBJECT
    QML_ELEMENT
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
    explicit NotificationCenterModel(ViewContext& context, QObject* parent = nullptr);
    ~NotificationCenterModel() override;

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

    // Marks the entry read (locally and on the service) when it is unread, then opens its target:
    // the conversation, else the server channel (with a jump to the message when there is one).
    QCoro::Task<> openEntryTask(QString notificationId);

signals:
    void languageChanged();
    void countsChanged();

protected:
    void contextReady() override;

private:
    i18n::Language m_language;
    NotificationListModel* m_entries;
    QList<QMetaObject::Connection> m_storeConnections;
};

} // namespace parlino::views
