#include "host/platform/linux/FreedesktopNotifier.h"

#include "BuildConfig.h"

#include <QCoro/QCoroSignal>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QLoggingCategory>
#include <QPointer>
#include <QVariantMap>

Q_LOGGING_CATEGORY(lcNotifier, "parlino.notifications")

namespace parlino::host {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// The key the service invokes when the notification itself is clicked.
const QString kDefaultActionKey = QStringLiteral("default");

QCoro::Task<QDBusMessage> callAsync(QDBusConnection bus, QDBusMessage message)
{
    QDBusPendingCallWatcher watcher(bus.asyncCall(message, FreedesktopNotifier::kCallTimeoutMs));
    if (!watcher.isFinished())
        co_await qCoro(&watcher, &QDBusPendingCallWatcher::finished);
    co_return watcher.reply();
}

QDBusMessage methodCall(const QString& method)
{
    return QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
}

// Arrays may arrive still marshalled, depending on how the service declared them.
QStringList stringList(const QVariant& value)
{
    if (value.canConvert<QDBusArgument>())
        return qdbus_cast<QStringList>(value);
    return value.toStringList();
}

QDBusMessage capabilitiesCall()
{
    return methodCall(QStringLiteral("GetCapabilities"));
}

// Services with body markup read the body as a small HTML subset; message texts are plain.
QString escapeMarkup(const QString& text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    escaped.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    escaped.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return escaped;
}

// GCC cannot compile Qt's string literals inside coroutines; these helpers build the texts.
QString permissionAnswer(bool reachable)
{
    return reachable ? QStringLiteral("granted") : QStringLiteral("denied");
}

QDBusMessage notifyCall(const SystemNotification& notification, const QStringList& actions,
                        const QStringList& capabilities)
{
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QString::fromLatin1(build::kAppId));
    hints.insert(QStringLiteral("category"), QStringLiteral("im.received"));
    // Without auto-cancel the notification stays until the user dismisses it.
    hints.insert(QStringLiteral("resident"), !notification.autoCancel);
    const QString body = capabilities.contains(QLatin1String("body-markup"))
                             ? escapeMarkup(notification.body)
                             : notification.body;
    QDBusMessage call = methodCall(QStringLiteral("Notify"));
    call << QString::fromLatin1(build::kProductName) << uint(0) << QString() << notification.title
         << body << actions << hints << int(-1);
    return call;
}

QStringList actionList(const QList<NotificationAction>& actions)
{
    QStringList list;
    if (!actions.isEmpty())
        list << kDefaultActionKey << actions.constFirst().title;
    for (const NotificationAction& action : actions)
        list << action.id << action.title;
    return list;
}

} // namespace

FreedesktopNotifier::FreedesktopNotifier(QObject* parent)
    : FreedesktopNotifier(QDBusConnection::sessionBus(), parent)
{}

FreedesktopNotifier::FreedesktopNotifier(const QDBusConnection& bus, QObject* parent)
    : Notifier(parent)
    , m_bus(bus)
{
    if (!m_bus.isConnected())
        return;
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                  SLOT(onActionInvoked(uint, QString)));
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                  SLOT(onNotificationClosed(uint, uint)));
}

QCoro::Task<std::optional<QStringList>> FreedesktopNotifier::capabilities()
{
    // A copy: QCoro moves from an lvalue handed to co_return.
    if (m_capabilities)
        co_return std::optional<QStringList>(m_capabilities);
    if (!m_bus.isConnected())
        co_return std::nullopt;
    QPointer<FreedesktopNotifier> self(this);
    const QDBusMessage reply = co_await callAsync(m_bus, capabilitiesCall());
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        qCWarning(lcNotifier).noquote()
            << "[notifications] notification service unavailable:" << reply.errorName();
        co_return std::nullopt;
    }
    const QStringList found = stringList(reply.arguments().constFirst());
    if (self)
        self->m_capabilities = found;
    co_return found;
}

QCoro::Task<bool> FreedesktopNotifier::isPermissionGranted()
{
    co_return (co_await capabilities()).has_value();
}

QCoro::Task<QString> FreedesktopNotifier::requestPermission()
{
    const bool reachable = (co_await capabilities()).has_value();
    co_return permissionAnswer(reachable);
}

QCoro::Task<bool> FreedesktopNotifier::registerActionType(QString typeId,
                                                          QList<NotificationAction> actions)
{
    QPointer<FreedesktopNotifier> self(this);
    const std::optional<QStringList> caps = co_await capabilities();
    if (!self || !caps || !caps->contains(QLatin1String("actions")))
        co_return false;
    self->m_actionTypes.insert(typeId, actions);
    co_return true;
}

QCoro::Task<bool> FreedesktopNotifier::show(SystemNotification notification)
{
    QPointer<FreedesktopNotifier> self(this);
    const std::optional<QStringList> caps = co_await capabilities();
    if (!self || !caps)
        co_return false;

    QList<NotificationAction> actions;
    if (notification.actionTypeId)
        actions = self->m_actionTypes.value(*notification.actionTypeId);
    const QDBusMessage reply =
        co_await callAsync(self->m_bus, notifyCall(notification, actionList(actions), *caps));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        qCWarning(lcNotifier).noquote() << "[notifications] show failed:" << reply.errorName();
        co_return false;
    }
    if (self && !actions.isEmpty())
        self->remember(reply.arguments().constFirst().toUInt(), Shown{notification.extra, actions});
    co_return true;
}

void FreedesktopNotifier::remember(uint id, Shown shown)
{
    if (!m_shown.contains(id))
        m_shownOrder.push_back(id);
    m_shown.insert(id, std::move(shown));
    while (qsizetype(m_shownOrder.size()) > kRememberedNotifications) {
        m_shown.remove(m_shownOrder.front());
        m_shownOrder.pop_front();
    }
}

void FreedesktopNotifier::onActionInvoked(uint id, const QString& actionKey)
{
    const auto found = m_shown.constFind(id);
    if (found == m_shown.constEnd())
        return; // another application's notification, or one we no longer track
    const Shown& shown = *found;
    QString actionId;
    if (actionKey == kDefaultActionKey) {
        actionId = shown.actions.constFirst().id;
    } else {
        for (const NotificationAction& action : shown.actions) {
            if (action.id == actionKey)
                actionId = action.id;
        }
    }
    if (actionId.isEmpty())
        return;
    const QJsonObject extra = shown.extra;
    emit actionPerformed(actionId, extra);
}

void FreedesktopNotifier::onNotificationClosed(uint id, uint /*reason*/)
{
    if (m_shown.remove(id) == 0)
        return;
    std::erase(m_shownOrder, id);
}

} // namespace parlino::host
