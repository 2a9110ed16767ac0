#pragma once

// Operating-system notifications for notifications that arrive while the app is in the
// background, and the way back from a clicked notification to its target.

#include "realtime/notifications/SystemNotificationText.h"
#include "state/notifications/ClientNotification.h"
#include "state/notifications/NotificationTarget.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <functional>

class QWindow;

namespace parlino::host {
class Notifier;
}

namespace parlino::realtime {

using state::ClientNotification;
using state::NotificationTarget;

inline constexpr char kNotificationActionType[] = "parlino-notification-actions";
inline constexpr char kOpenNotificationAction[] = "open-notification";

class NotificationBridge : public QObject
{
    Q_OBJECT

public:
    using BackgroundTest = std::function<bool()>;
    using ClickHandler = std::function<void(const NotificationTarget&)>;

    // `inBackground` tells whether the user is looking elsewhere; `bringForward` shows the main
    // window before a clicked notification opens its target.
    NotificationBridge(host::Notifier& notifier, BackgroundTest inBackground,
                       std::function<void()> bringForward, QObject* parent = nullptr);

    // Registers the open action; runs once, later calls return at once.
    QCoro::Task<> init();
    bool actionsRegistered() const { return m_actionsRegistered; }

    // Whether a notification was handed to the facility: never while the app is in the
    // foreground or without permission.
    QCoro::Task<bool> showSystemNotification(ClientNotification notification);

    // How mention tokens in a notification's text are shown; tokens stay as they are without.
    void setMentionReader(MentionReader reader) { m_readMentions = std::move(reader); }

    // Installs the single click handler; the returned release removes it only while it is still
    // the installed one.
    std::function<void()> setClickHandler(ClickHandler handler);

    // Hidden, minimized or not the active window; a missing window counts as background.
    static bool windowInBackground(const QWindow* window);

private:
    void onActionPerformed(const QString& actionId, const QJsonObject& extra);
    QCoro::Task<bool> permission();

    QPointer<host::Notifier> m_notifier;
    BackgroundTest m_inBackground;
    std::function<void()> m_bringForward;
    bool m_initialised = false;
    bool m_actionsRegistered = false;
    ClickHandler m_clickHandler;
    MentionReader m_readMentions;
    quint64 m_clickHandlerGeneration = 0;
};

} // namespace parlino::realtime
