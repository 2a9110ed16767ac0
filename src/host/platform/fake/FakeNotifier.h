#pragma once

#include "host/platform/Notifier.h"

#include <QHash>

namespace parlino::host {

// Records what was shown; tests steer permission and failures and perform actions.
class FakeNotifier : public Notifier
{
    Q_OBJECT
public:
    explicit FakeNotifier(QObject* parent = nullptr);

    QCoro::Task<bool> isPermissionGranted() override;
    QCoro::Task<QString> requestPermission() override;
    QCoro::Task<bool> show(SystemNotification notification) override;
    QCoro::Task<bool> registerActionType(QString typeId,
                                         QList<NotificationAction> actions) override;

    const QList<SystemNotification>& shown() const { return m_shown; }
    const QHash<QString, QList<NotificationAction>>& actionTypes() const { return m_types; }
    int permissionRequests() const { return m_permissionRequests; }
    // As if the user pressed the action on a shown notification.
    void perform(const QString& actionId, const QJsonObject& extra)
    {
        emit actionPerformed(actionId, extra);
    }

    bool permissionGranted = true;
    QString permissionAnswer = QStringLiteral("granted");
    bool refuseShow = false;
    bool refuseActions = false;

private:
    QList<SystemNotification> m_shown;
    QHash<QString, QList<NotificationAction>> m_types;
    int m_permissionRequests = 0;
};

} // namespace parlino::host
