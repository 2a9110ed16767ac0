#pragma once

#include "host/platform/Notifier.h"

#include <QDBusConnection>
#include <QHash>
#include <QStringList>
#include <deque>
#include <optional>

namespace parlino::host {

// Desktop notifications through the org.freedesktop.Notifications service on the session bus.
// There is no permission step there: a reachable service counts as granted. Actions work when
// the service announces the "actions" capability.
class FreedesktopNotifier : public Notifier
{
    Q_OBJECT
public:
    explicit FreedesktopNotifier(QObject* parent = nullptr);
    // Tests pass a connection to a private bus with a stand-in service on it.
    explicit FreedesktopNotifier(const QDBusConnection& bus, QObject* parent = nullptr);

    QCoro::Task<bool> isPermissionGranted() override;
    QCoro::Task<QString> requestPermission() override;
    QCoro::Task<bool> show(SystemNotification notification) override;
    QCoro::Task<bool> registerActionType(QString typeId,
                                         QList<NotificationAction> actions) override;

    static constexpr int kCallTimeoutMs = 5000;
    // Shown notifications whose actions are still answered; the service may never say "closed".
    static constexpr qsizetype kRememberedNotifications = 100;

private slots:
    void onActionInvoked(uint id, const QString& actionKey);
    void onNotificationClosed(uint id, uint reason);

private:
    struct Shown
    {
        QJsonObject extra;
        QList<NotificationAction> actions;
    };

    QCoro::Task<std::optional<QStringList>> capabilities();
    void remember(uint id, Shown shown);

    QDBusConnection m_bus;
    std::optional<QStringList> m_capabilities;
    QHash<QString, QList<NotificationAction>> m_actionTypes;
    QHash<uint, Shown> m_shown;
    std::deque<uint> m_shownOrder;
};

} // namespace parlino::host
