#include "realtime/notifications/NotificationBridge.h"

#include "host/platform/Notifier.h"
#include "realtime/notifications/SystemNotificationText.h"

#include <QLoggingCategory>
#include <QWindow>

Q_LOGGING_CATEGORY(lcBridge, "parlino.notifications.bridge")

namespace parlino::realtime {

using state::ClientNotification;
using state::notificationExtra;
using state::NotificationTarget;
using state::parseNotificationTarget;
namespace {

QList<host::NotificationAction> openActions()
{
    return {host::NotificationAction{QString::fromLatin1(kOpenNotificationAction),
                                     QStringLiteral("A\u00e7"), true}};
}

} // namespace

NotificationBridge::NotificationBridge(host::Notifier& notifier, BackgroundTest inBackground,
                                       std::function<void()> bringForward, QObject* parent)
    : QObject(parent)
    , m_notifier(&notifier)
    , m_inBackground(std::move(inBackground))
    , m_bringForward(std::move(bringForward))
{}

QCoro::Task<> NotificationBridge::init()
{
    if (m_initialised)
        co_return;
    m_initialised = true;
    if (!m_notifier)
        co_return;
    QPointer<NotificationBridge> self(this);
    // Built outside the coroutine: GCC cannot compile string literals of Qt inside one.
    const bool registered = co_await m_notifier->registerActionType(
        QString::fromLatin1(kNotificationActionType), openActions());
    if (!self || !self->m_notifier)
        co_return;
    self->m_actionsRegistered = registered;
    if (!registered) {
        qCInfo(lcBridge) << "[notifications] actions unavailable; notifications open nothing";
        co_return;
    }
    connect(self->m_notifier, &host::Notifier::actionPerformed, self,
            &NotificationBridge::onActionPerformed);
}

QCoro::Task<bool> NotificationBridge::permission()
{
    QPointer<host::Notifier> notifier = m_notifier;
    if (!notifier)
        co_return false;
    if (co_await notifier->isPermissionGranted())
        co_return true;
    if (!notifier)
        co_return false;
    co_return (co_await notifier->requestPermission()) == QLatin1String("granted");
}

QCoro::Task<bool> NotificationBridge::showSystemNotification(ClientNotification notification)
{
    if (!m_inBackground || !m_inBackground())
        co_return false;
    QPointer<NotificationBridge> self(this);
    if (!(co_await permission()) || !self || !self->m_notifier)
        co_return false;
    const SystemNotificationText text =
        composeSystemNotification(notification, self->m_readMentions);
    host::SystemNotification shown;
    shown.title = text.title;
    shown.body = text.body;
    shown.autoCancel = true;
    shown.extra = notificationExtra(notification);
    if (self->m_actionsRegistered)
        shown.actionTypeId = QString::fromLatin1(kNotificationActionType);
    co_return co_await self->m_notifier->show(std::move(shown));
}

std::function<void()> NotificationBridge::setClickHandler(ClickHandler handler)
{
    m_clickHandler = std::move(handler);
    const quint64 generation = ++m_clickHandlerGeneration;
    return [self = QPointer<NotificationBridge>(this), generation] {
        if (self && self->m_clickHandlerGeneration == generation)
            self->m_clickHandler = nullptr;
    };
}

void NotificationBridge::onActionPerformed(const QString& /*actionId*/, const QJsonObject& extra)
{
    const std::optional<NotificationTarget> target = parseNotificationTarget(extra);
    if (!target || !m_clickHandler)
        return;
    if (m_bringForward)
        m_bringForward();
    // The handler may install another one while it runs.
    const ClickHandler handler = m_clickHandler;
    handler(*target);
}

bool NotificationBridge::windowInBackground(const QWindow* window)
{
    if (!window)
        return true;
    return !window->isVisible() || (window->windowStates() & Qt::WindowMinimized) ||
           !window->isActive();
}

} // namespace parlino::realtime
