#pragma once

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

namespace parlino::host {

// One button of a notification. `foreground` asks the system to bring the app forward on click.
struct NotificationAction
{
    QString id;
    QString title;
    bool foreground = false;
};

struct SystemNotification
{
    QString title;
    QString body;
    bool autoCancel = true;
    // Handed back unchanged with each performed action.
    QJsonObject extra;
    // A registered action type whose actions the notification carries; none: no actions.
    std::optional<QString> actionTypeId;
};

// The notification facility: permission, showing a notification, action types, and the actions
// the user performs on shown notifications.
class Notifier : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~Notifier() override = default;

    virtual QCoro::Task<bool> isPermissionGranted() = 0;
    // Answers "granted" or another word.
    virtual QCoro::Task<QString> requestPermission() = 0;
    // False when the facility refused or failed.
    virtual QCoro::Task<bool> show(SystemNotification notification) = 0;
    // False when the facility cannot report actions; notifications then go out without them.
    virtual QCoro::Task<bool> registerActionType(QString typeId,
                                                 QList<NotificationAction> actions) = 0;

signals:
    void actionPerformed(const QString& actionId, const QJsonObject& extra);
};

} // namespace parlino::host
