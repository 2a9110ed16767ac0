/*
 * Drives global shortcuts through the desktop portal's GlobalShortcuts D-Bus interface. Each
 * registerShortcuts call opens its own session with CreateSession, binds its shortcuts there with
 * BindShortcuts and records one Binding per shortcut that the portal confirmed. Both calls go
 * through request, which listens for the Response signal of the request object and waits for it.
 * Activated and Deactivated signals reach every instance and are filtered in deliver against the
 * binding's session. A session is closed once no binding refers to it, and one closed by the
 * desktop turns each of its bindings into a release (if held) and a lost registration.
 */
#include "host/platform/linux/PortalGlobalShortcuts.h"

#include "host/platform/ShortcutText.h"
#include "i18n/Dictionary.h"

#include <QCoro/QCoroSignal>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QLoggingCategory>
#include <QPointer>
#include <chrono>

Q_LOGGING_CATEGORY(lcPortal, "parlino.shortcuts")

namespace parlino::host {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString kSessionInterface = QStringLiteral("org.freedesktop.portal.Session");
const QString kResponse = QStringLiteral("Response");
const QString kCreateSession = QStringLiteral("CreateSession");
const QString kBindShortcuts = QStringLiteral("BindShortcuts");
const QString kSessionHandle = QStringLiteral("session_handle");
const QString kShortcuts = QStringLiteral("shortcuts");
const QString kTriggerDescription = QStringLiteral("trigger_description");
const QString kHandleToken = QStringLiteral("handle_token");
const QString kClosed = kClosed;

// Checks isFinished first because a reply that already arrived will not emit finished again, and
// awaiting it would never resume.
QCoro::Task<QDBusMessage> callAsync(QDBusConnection bus, QDBusMessage message, int timeoutMs)
{
    QDBusPendingCallWatcher watcher(bus.asyncCall(message, timeoutMs));
    if (!watcher.isFinished())
        co_await qCoro(&watcher, &QDBusPendingCallWatcher::finished);
    co_return watcher.reply();
}

// The value may arrive as an unmarshalled QDBusArgument straight from the bus, or already as a
// list.
QList<PortalShortcut> shortcutList(const QVariant& value)
{
    if (value.canConvert<QDBusArgument>())
        return qdbus_cast<QList<PortalShortcut>>(value.value<QDBusArgument>());
    return value.value<QList<PortalShortcut>>();
}

// The portal names a request's object after our bus name and the token we chose.
QString requestPath(const QDBusConnection& bus, const QString& token)
{
    // Example: base service ":1.42" with token "parlino_bind_3" gives
    // "/org/freedesktop/portal/desktop/request/1_42/parlino_bind_3".
    QString sender = bus.baseService();
    sender.remove(0, sender.startsWith(QLatin1Char(':')) ? 1 : 0);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return kPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
}

// Example: token("session", 3) gives "parlino_session_3".
QString token(const char* kind, quint64 number)
{
    return QStringLiteral("parlino_%1_%2").arg(QLatin1String(kind)).arg(number);
}

void logNoPortal(const QString& error)
{
    qCInfo(lcPortal).noquote() << "[shortcuts] no desktop portal for global shortcuts:" << error;
}

void logNoSession()
{
    qCWarning(lcPortal).noquote() << "[shortcuts] the portal opened no session";
}

QDBusMessage versionCall()
{
    QDBusMessage get = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get.setArguments({kInterface, QStringLiteral("version")});
    return get;
}

QVariantMap handleOptions(const QString& handleToken)
{
    return {{kHandleToken, handleToken}};
}

// CreateSession takes two tokens: one names the request object, the other the session object.
QVariantMap sessionOptions(const QString& handleToken, const QString& sessionToken)
{
    QVariantMap options = handleOptions(handleToken);
    options.insert(QStringLiteral("session_handle_token"), sessionToken);
    return options;
}

QDBusMessage methodCall(const QString& method, const QVariantList& arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    call.setArguments(arguments);
    return call;
}

// Expects keys to hold one entry per shortcut at the same index; every shortcut gets the same
// translated description.
QVariantList bindArguments(const QString& session, const QStringList& shortcuts,
                           const QList<ShortcutKeys>& keys)
{
    QList<PortalShortcut> list;
    const QString description =
        i18n::translate(QStringLiteral("settings.audio.voiceMode.pushToTalk"));
    for (qsizetype i = 0; i < shortcuts.size(); ++i)
        list.append({shortcuts.at(i),
                     {{QStringLiteral("description"), description},
                      {QStringLiteral("preferred_trigger"), portalTrigger(keys.at(i))}}});
    // Arguments in the portal's order: the session as an object path, the shortcut list, and an
    // empty string.
    return {QVariant::fromValue(QDBusObjectPath(session)), QVariant::fromValue(list), QString()};
}

} // namespace

// Marshals a shortcut as a structure of its id followed by its options map; operator>> reads the
// same order back.
QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.options;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.options;
    argument.endStructure();
    return argument;
}

void registerPortalShortcutTypes()
{
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
}

PortalGlobalShortcuts::PortalGlobalShortcuts(QObject* parent)
    : PortalGlobalShortcuts(QDBusConnection::sessionBus(), parent)
{}

PortalGlobalShortcuts::PortalGlobalShortcuts(const QDBusConnection& bus, QObject* parent)
    : GlobalShortcuts(parent)
    , m_bus(bus)
{
    registerPortalShortcutTypes();
    // Without a connection no signal is subscribed, and the other methods return early on the same
    // check.
    if (!m_bus.isConnected())
        return;
    // Subscribed for any session; deliver and onShortcutsChanged drop signals for sessions not
    // held in m_bindings.
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("Activated"), this,
                  SLOT(onActivated(QDBusMessage)));
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("Deactivated"), this,
                  SLOT(onDeactivated(QDBusMessage)));
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("ShortcutsChanged"), this,
                  SLOT(onShortcutsChanged(QDBusMessage)));
}

PortalGlobalShortcuts::~PortalGlobalShortcuts()
{
    // Collected in a set so a session shared by several bindings is closed only once.
    QSet<QString> sessions;
    for (const Binding& binding : std::as_const(m_bindings))
        sessions.insert(binding.session);
    for (const QString& session : sessions)
        closeSession(session);
}

QCoro::Task<bool> PortalGlobalShortcuts::isSupported()
{
    if (!m_bus.isConnected())
        co_return false;
    // Any ordinary reply to the Get of the interface's version property counts as support; an
    // error reply is logged with its name.
    const QDBusMessage reply = co_await callAsync(m_bus, versionCall(), kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        logNoPortal(reply.errorName());
        co_return false;
    }
    co_return true;
}

QCoro::Task<std::optional<PortalGlobalShortcuts::Answer>>
PortalGlobalShortcuts::request(QString method, QVariantList arguments, QVariantMap options,
                               int timeoutMs)
{
    // The handle token from options determines the request path, so it must be present for the
    // early subscription to match.
    const QString handleToken = options.value(kHandleToken).toString();
    PortalResponse response;
    // Subscribed before the call, so a quick answer is not missed.
    QString path = requestPath(m_bus, handleToken);
    m_bus.connect(kService, path, kRequestInterface, kResponse, &response,
                  SLOT(onResponse(uint, QVariantMap)));
    // The options map always goes last, after the method's own arguments.
    arguments.append(options);
    // After the first await only this copy and the local response are used, never a member, so the
    // coroutine can finish even if the object was destroyed while it waited; callers check for
    // that.
    QDBusConnection bus = m_bus;
    const QDBusMessage reply = co_await callAsync(bus, methodCall(method, arguments), timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        bus.disconnect(kService, path, kRequestInterface, kResponse, &response,
                       SLOT(onResponse(uint, QVariantMap)));
        co_return std::nullopt;
    }
    // The reply carries the request object's real path; an empty handle keeps the path computed
    // earlier.
    const QString handle = reply.arguments().constFirst().value<QDBusObjectPath>().path();
    if (handle != path && !handle.isEmpty()) {
        // Older portals chose the path themselves.
        bus.disconnect(kService, path, kRequestInterface, kResponse, &response,
                       SLOT(onResponse(uint, QVariantMap)));
        path = handle;
        bus.connect(kService, path, kRequestInterface, kResponse, &response,
                    SLOT(onResponse(uint, QVariantMap)));
    }
    // A Response that came in during the call has already set code, so waiting is skipped;
    // otherwise the wait ends at the response or after timeoutMs.
    if (!response.code)
        co_await qCoro(&response, &PortalResponse::answered, std::chrono::milliseconds(timeoutMs));
    bus.disconnect(kService, path, kRequestInterface, kResponse, &response,
                   SLOT(onResponse(uint, QVariantMap)));
    // A timeout leaves code empty and yields nullopt, the same result as a failed call.
    if (!response.code)
        co_return std::nullopt;
    co_return Answer{*response.code, response.results};
}

QCoro::Task<bool> PortalGlobalShortcuts::registerShortcuts(QStringList shortcuts,
                                                           ShortcutHandler handler)
{
    // Every shortcut is parsed before any bus traffic, so one unparsable shortcut fails the whole
    // call with nothing opened.
    QList<ShortcutKeys> keys;
    for (const QString& shortcut : shortcuts) {
        const std::optional<ShortcutKeys> parsed = parseShortcut(shortcut);
        if (!parsed)
            co_return false;
        keys.append(*parsed);
    }
    // An empty list returns false as well.
    if (!m_bus.isConnected() || shortcuts.isEmpty())
        co_return false;
    QPointer<PortalGlobalShortcuts> self(this);
    // One number per call, shared by its three tokens, keeps request and session paths apart
    // between concurrent registrations.
    const quint64 number = ++m_requests;
    const std::optional<Answer> created = co_await request(
        kCreateSession, QVariantList(),
        sessionOptions(token("session_request", number), token("session", number)), kCallTimeoutMs);
    if (!self)
        co_return false;
    // Only code 0 with a session handle counts; a missing answer or any other code ends in
    // logNoSession.
    const QString session = created && created->code == 0
                                ? created->results.value(kSessionHandle).toString()
                                : QString();
    if (session.isEmpty()) {
        logNoSession();
        co_return false;
    }
    m_bus.connect(kService, session, kSessionInterface, kClosed, this,
                  SLOT(onSessionClosed(QDBusMessage)));
    const std::optional<Answer> bound =
        co_await request(kBindShortcuts, bindArguments(session, shortcuts, keys),
                         handleOptions(token("bind", number)), kBindTimeoutMs);
    if (!self)
        co_return false;
    // Only shortcuts the portal lists in its answer get a binding; a failed or refused bind leaves
    // triggers empty.
    QHash<QString, QString> triggers;
    if (bound && bound->code == 0)
        for (const PortalShortcut& shortcut : shortcutList(bound->results.value(kShortcuts)))
            triggers.insert(shortcut.id, shortcut.options.value(kTriggerDescription).toString());
    // Example: binding A and B where the answer lists only A stores A, skips B and returns false.
    bool all = true;
    for (const QString& shortcut : shortcuts) {
        if (!triggers.contains(shortcut)) {
            all = false;
            continue;
        }
        // A shortcut registered again moves to the new session.
        m_bindings.insert(shortcut, {session, handler, triggers.value(shortcut), false});
    }
    // A session with nothing bound is closed at once, so no session outlives its last binding.
    if (triggers.isEmpty())
        closeSession(session);
    // Emitted after every bind attempt, even when nothing was bound.
    emit boundTriggersChanged();
    co_return all;
}

QCoro::Task<> PortalGlobalShortcuts::unregisterShortcuts(QStringList shortcuts)
{
    // Example: A and B in session S, unregistering A keeps S open for B; unregistering both closes
    // S.
    QSet<QString> sessions;
    for (const QString& shortcut : shortcuts) {
        const auto found = m_bindings.constFind(shortcut);
        if (found == m_bindings.constEnd())
            continue;
        sessions.insert(found->session);
        m_bindings.erase(found);
    }
    // A session still used by any remaining binding stays open.
    for (const Binding& binding : std::as_const(m_bindings))
        sessions.remove(binding.session);
    for (const QString& session : sessions)
        closeSession(session);
    co_return;
}

QCoro::Task<bool> PortalGlobalShortcuts::isRegistered(QString shortcut)
{
    co_return m_bindings.contains(shortcut);
}

QString PortalGlobalShortcuts::boundTrigger(const QString& shortcut) const
{
    return m_bindings.value(shortcut).trigger;
}

// Disconnected first so that a Closed signal prompted by our own Close does not reach dropSession.
void PortalGlobalShortcuts::closeSession(const QString& session)
{
    m_bus.disconnect(kService, session, kSessionInterface, kClosed, this,
                     SLOT(onSessionClosed(QDBusMessage)));
    // Nothing waits for the answer: the session counts as gone either way.
    m_bus.send(QDBusMessage::createMethodCall(kService, session, kSessionInterface,
                                              QStringLiteral("Close")));
}

// Arguments are the session's object path and the shortcut id; shorter messages are ignored.
void PortalGlobalShortcuts::deliver(const QDBusMessage& message, bool pressed)
{
    const QVariantList arguments = message.arguments();
    if (arguments.size() < 2)
        return;
    const QString session = arguments.at(0).value<QDBusObjectPath>().path();
    const QString id = arguments.at(1).toString();
    const auto found = m_bindings.find(id);
    // Only our sessions' shortcuts, and each change of state once.
    if (found == m_bindings.end() || found->session != session || found->pressed == pressed)
        return;
    found->pressed = pressed;
    // Copied out before the call: the handler may change m_bindings, which would leave found
    // dangling.
    const ShortcutHandler handler = found->handler;
    if (handler)
        handler({id, pressed ? ShortcutState::Pressed : ShortcutState::Released});
}

void PortalGlobalShortcuts::onActivated(const QDBusMessage& message)
{
    deliver(message, true);
}

void PortalGlobalShortcuts::onDeactivated(const QDBusMessage& message)
{
    deliver(message, false);
}

// Updates the shown trigger of our bindings in that session; the signal is emitted only when at
// least one changed.
void PortalGlobalShortcuts::onShortcutsChanged(const QDBusMessage& message)
{
    const QVariantList arguments = message.arguments();
    if (arguments.size() < 2)
        return;
    const QString session = arguments.at(0).value<QDBusObjectPath>().path();
    bool changed = false;
    for (const PortalShortcut& shortcut : shortcutList(arguments.at(1))) {
        const auto found = m_bindings.find(shortcut.id);
        if (found == m_bindings.end() || found->session != session)
            continue;
        found->trigger = shortcut.options.value(kTriggerDescription).toString();
        changed = true;
    }
    if (changed)
        emit boundTriggersChanged();
}

void PortalGlobalShortcuts::onSessionClosed(const QDBusMessage& message)
{
    dropSession(message.path());
}

// Takes the bindings out before calling any handler, so handlers may change m_bindings or destroy
// this object.
void PortalGlobalShortcuts::dropSession(const QString& session)
{
    m_bus.disconnect(kService, session, kSessionInterface, kClosed, this,
                     SLOT(onSessionClosed(QDBusMessage)));
    QPointer<PortalGlobalShortcuts> self(this);
    QList<std::pair<QString, Binding>> lost;
    for (auto it = m_bindings.begin(); it != m_bindings.end();) {
        if (it->session == session) {
            lost.append({it.key(), it.value()});
            it = m_bindings.erase(it);
        } else {
            ++it;
        }
    }
    // A held shortcut first gets its release; the loop stops as soon as a handler has destroyed
    // the object.
    for (const auto& [shortcut, binding] : lost) {
        if (binding.pressed && binding.handler)
            binding.handler({shortcut, ShortcutState::Released});
        if (!self)
            return;
        emit registrationLost(shortcut);
    }
}

} // namespace parlino::host
