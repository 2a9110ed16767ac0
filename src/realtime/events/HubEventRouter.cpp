/*
 * Dispatches hub events by name to handlers that the five add*Handlers families put into one
 * table, and gives those handlers shared steps over the context's stores and services. Service
 * reads run as coroutines that nobody awaits; each holds a QPointer to the router and writes back
 * only if the router still exists once its read returns. Per-server reloads go through a small
 * state machine in m_reloads, driven by reloadServer, reloadSettled and reloadFinished, so
 * snapshot reads for one server never overlap. Typing expiry and reload settling both use keyed
 * timers from the context.
 */
#include "realtime/events/HubEventRouter.h"

#include "i18n/Dictionary.h"
#include "realtime/events/EventPayload.h"
#include "realtime/events/EventReads.h"
#include "realtime/events/EventTimers.h"
#include "realtime/events/VoiceEventSink.h"
#include "realtime/signalr/HubConnection.h"
#include "state/AuthStore.h"
#include "state/ConversationStore.h"
#include "state/FriendsStore.h"
#include "state/RealtimeStore.h"
#include "state/ServerStore.h"
#include "state/notifications/NotificationStore.h"

#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcHubEvents, "parlino.realtime.events", QtInfoMsg)

namespace parlino::realtime {

using state::ClientNotification;
using state::NotificationStore;
namespace {

// The steps below are not awaited by the handler that starts them; each checks that the router
// (and with it the stores) is still there once its read returns.

QCoro::Task<> refreshFriends(QPointer<HubEventRouter> router)
{
    // The router is dereferenced before suspending, while the caller still holds it; only the
    // resumed part checks the pointer.
    auto overview = co_await router->context().reads.friendsOverview();
    // A failed read leaves the friends store as it was.
    if (router && overview)
        router->context().friends.applyOverview(*overview);
}

QCoro::Task<> refreshSummary(QPointer<HubEventRouter> router, QString conversationId)
{
    auto summary = co_await router->context().reads.conversationSummary(conversationId);
    if (router && summary)
        router->context().conversations.upsertConversationSummary(*summary);
}

// Answers the id of the first channel of type text, in list order, or nothing when the server has
// none.
std::optional<QString> firstTextChannel(const QList<service::Channel>& channels)
{
    for (const service::Channel& channel : channels) {
        if (channel.type == QLatin1String("text"))
            return channel.id;
    }
    return std::nullopt;
}

// False when the id is absent. With textOnly set, a matching id counts only if that channel is a
// text channel.
bool holds(const QList<service::Channel>& channels, const std::optional<QString>& id, bool textOnly)
{
    return id && std::any_of(channels.begin(), channels.end(), [&](const service::Channel& c) {
               return c.id == *id && (!textOnly || c.type == QLatin1String("text"));
           });
}

void repairSelection(state::ServerStore& servers, const QString& serverId,
                     const QList<service::Channel>& channels)
{
    // Only the server on screen has a selection to repair.
    if (servers.activeServerId() != serverId)
        return;
    // Example: the active text channel c9 is gone from the snapshot [voice v1, text c2, text c3],
    // so the selection moves to c2. With no text channel left, it becomes nothing.
    const std::optional<QString> first = firstTextChannel(channels);
    if (!holds(channels, servers.activeTextChannelId(), true))
        servers.setActiveTextChannel(first);
    // The general channel selection is repaired only when one is set, and a voice channel still
    // present counts as valid.
    if (servers.activeChannelId() && !holds(channels, servers.activeChannelId(), false))
        servers.setActiveChannel(first);
}

QCoro::Task<> leaveVoice(VoiceEventSink* voice)
{
    co_await voice->leaveVoiceChannel();
}

QCoro::Task<> moveVoice(QPointer<HubEventRouter> router, QString toChannelId)
{
    VoiceEventSink* voice = router->context().voice;
    // The voice pointer was read before suspending, so after the join only the router, not the
    // sink, is rechecked.
    const service::Result<service::Done> result = co_await voice->joinVoiceChannel(toChannelId);
    // On success, or once the router is gone, there is nothing to report.
    if (result.ok() || !router)
        co_return;
    qCWarning(lcHubEvents).noquote()
        << "[signalr] forced voice move failed:" << result.error().status << result.error().code;
    router->voiceMoveFailed();
}

QCoro::Task<> signOutNow(QPointer<state::AuthStore> auth)
{
    co_await auth->logout();
}

} // namespace

HubEventRouter::HubEventRouter(HubEventContext context, QObject* parent)
    : QObject(parent)
    , m_context(std::move(context))
{
    // Each family inserts its event names into m_handlers. A name inserted twice keeps the later
    // family's handler.
    addMessageHandlers(m_handlers);
    addSocialHandlers(m_handlers);
    addServerHandlers(m_handlers);
    addVoiceHandlers(m_handlers);
    addNotificationHandlers(m_handlers);
}

QStringList HubEventRouter::eventNames() const
{
    QStringList names = m_handlers.keys();
    // The hash has no order, so the names are sorted to give callers a stable list.
    names.sort();
    return names;
}

void HubEventRouter::handle(const QString& event, const QJsonArray& arguments)
{
    const auto entry = m_handlers.constFind(event);
    if (entry == m_handlers.constEnd()) {
        qCDebug(lcHubEvents).noquote() << "[signalr] unhandled event" << event;
        return;
    }
    const EventPayload payload(arguments);
    // Entries with needsObject false run even when no argument or a non-object came; their
    // handlers then see empty fields.
    if (entry->needsObject && !payload.isObject()) {
        qCDebug(lcHubEvents).noquote() << "[signalr] ignored malformed" << event;
        return;
    }
    entry->handler(*this, payload);
    // Emitted only when a handler ran; unknown and malformed events emit nothing.
    emit eventHandled(event);
}

void HubEventRouter::registerOn(signalr::HubConnection& connection)
{
    for (auto it = m_handlers.constBegin(); it != m_handlers.constEnd(); ++it) {
        const QString event = it.key();
        // Each callback holds a QPointer, so a connection that outlives the router drops its
        // events instead of calling into freed memory.
        connection.on(event, [router = QPointer<HubEventRouter>(this), event](const QJsonArray& a) {
            if (router)
                router->handle(event, a);
        });
    }
}

std::optional<QString> HubEventRouter::ownId() const
{
    return m_context.auth.storedUserId();
}

void HubEventRouter::showTyping(const QString& roomId, const QJsonObject& entry)
{
    // A missing userId gives an empty string here. The message handlers check for userId before
    // calling, so the timer key always has one.
    const QString userId = entry.value(QLatin1String("userId")).toString();
    m_context.realtime.setTyping(roomId, entry);
    // Example: channel c1 and user u7 give the key c1:u7. Each new typing event restarts that
    // key's timer, so the entry clears 3000 ms after the latest event.
    m_context.timers.start(
        roomId + QLatin1Char(':') + userId, kTypingExpiryMs,
        [typing = QPointer<state::RealtimeStore>(&m_context.realtime), roomId, userId] {
            if (typing)
                typing->clearTyping(roomId, userId);
        });
}

void HubEventRouter::refreshFriendsOverview()
{
    // The returned task is dropped; the coroutine itself checks the router after its read.
    refreshFriends(this);
}

void HubEventRouter::refreshConversationSummary(const QString& conversationId)
{
    refreshSummary(this, conversationId);
}

void HubEventRouter::reloadServer(const QString& serverId)
{
    // A burst of events makes one reload at once and one more after it, started once the burst
    // has been quiet for a moment. Reads never overlap, so an older snapshot cannot land after a
    // newer one.
    const auto known = m_reloads.find(serverId);
    // First request: the default ServerReload means running, not queued and settled, and the read
    // starts at once.
    if (known == m_reloads.end()) {
        m_reloads.insert(serverId, {});
        loadOnce(serverId);
        return;
    }
    // Later requests during a read, or while waiting to settle, only mark one more load as wanted
    // and restart the settle timer. Example: ten member events in 100 ms cause the first read plus
    // exactly one more.
    known->queued = true;
    known->settled = false;
    m_context.timers.start(QStringLiteral("reload:") + serverId, kReloadSettleMs,
                           [router = QPointer<HubEventRouter>(this), serverId] {
                               if (router)
                                   router->reloadSettled(serverId);
                           });
}

bool HubEventRouter::reloadPending(const QString& serverId) const
{
    // An entry exists from the first request until a read finishes with nothing queued behind it.
    return m_reloads.contains(serverId);
}

void HubEventRouter::reloadSettled(const QString& serverId)
{
    const auto known = m_reloads.find(serverId);
    // The entry may already be gone if a read finished with nothing queued; the timer then does
    // nothing.
    if (known == m_reloads.end())
        return;
    known->settled = true;
    // A read still out will start the queued load itself in reloadFinished.
    if (!known->running && known->queued) {
        known->queued = false;
        known->running = true;
        loadOnce(serverId);
    }
}

void HubEventRouter::reloadFinished(const QString& serverId)
{
    const auto known = m_reloads.find(serverId);
    if (known == m_reloads.end())
        return;
    // A failed read also comes here, so the queue drains even when snapshots cannot be loaded.
    known->running = false;
    if (!known->queued) {
        m_reloads.remove(serverId);
        return;
    }
    // If events are still arriving, the settle timer starts the queued load later through
    // reloadSettled.
    if (known->settled) {
        known->queued = false;
        known->running = true;
        loadOnce(serverId);
    }
}

QCoro::Task<> HubEventRouter::loadOnce(QString serverId)
{
    QPointer<HubEventRouter> router(this);
    auto channels = co_await m_context.reads.loadServerSnapshot(serverId);
    // The stores may be gone along with the router, so nothing more is touched, not even
    // m_reloads.
    if (!router)
        co_return;
    // On a failed read the selection is left as it was, since there is no channel list to check it
    // against.
    if (channels)
        repairSelection(m_context.servers, serverId, *channels);
    reloadFinished(serverId);
}

void HubEventRouter::dropServer(const QString& serverId)
{
    state::ServerStore& servers = m_context.servers;
    // The channels are read before removeServer, which would leave nothing to match the voice and
    // active channel against.
    const QList<service::Channel> channels = servers.channels(serverId);
    // Voice is left without awaiting the result.
    if (m_context.voice && holds(channels, m_context.voice->activeChannelId(), false))
        leaveVoice(m_context.voice);
    if (holds(channels, servers.activeChannelId(), false) && m_context.leaveChannel)
        m_context.leaveChannel(*servers.activeChannelId());
    if (m_context.leaveServer)
        m_context.leaveServer(serverId);
    servers.removeServer(serverId);
}

void HubEventRouter::incomingNotification(const ClientNotification& notification)
{
    // Notifications caused by the user's own actions are dropped entirely.
    const std::optional<QString> own = ownId();
    if (own && notification.actorId == own)
        return;
    // The channelId check keeps an absent id from matching an absent active channel. An unread
    // notification for the channel on screen is marked read locally and on the service, and it is
    // never stored as new or shown.
    if (!notification.isRead && notification.channelId &&
        notification.channelId == m_context.servers.activeChannelId()) {
        m_context.notifications.markNotificationAsRead(notification.id);
        m_context.reads.markNotificationRead(notification.id);
        return;
    }
    if (!notification.isRead && notification.conversationId &&
        notification.conversationId == m_context.conversations.activeConversationId()) {
        // Here every notification of the open conversation is marked read locally, not only this
        // one.
        m_context.notifications.markConversationNotificationsAsRead(*notification.conversationId);
        m_context.reads.markNotificationRead(notification.id);
        return;
    }
    m_context.notifications.upsertNotification(notification);
    // Friend requests, acceptances and any notification tied to a friendship also trigger a
    // re-read of the friends overview.
    if (notification.type == QLatin1String("friendRequest") ||
        notification.type == QLatin1String("friendAccepted") || notification.friendshipId)
        refreshFriendsOverview();
    if (m_context.systemNotification)
        m_context.systemNotification(notification);
}

void HubEventRouter::forcedVoiceMove(const QString& fromChannelId, const QString& toChannelId)
{
    // The move happens only when the user is in voice in the channel the hub moved them from;
    // otherwise the event is ignored.
    if (!m_context.voice || m_context.voice->activeChannelId() != fromChannelId)
        return;
    moveVoice(this, toChannelId);
}

void HubEventRouter::voiceMoveFailed()
{
    toast(ToastKind::Error, i18n::translate(QStringLiteral("signalr.voiceMoveFailed")));
}

void HubEventRouter::signOut()
{
    // The AuthStore pointer is guarded, but logout is awaited without any further check.
    signOutNow(&m_context.auth);
}

void HubEventRouter::toast(ToastKind kind, const QString& text) const
{
    if (m_context.showToast)
        m_context.showToast(kind, text);
}

} // namespace parlino::realtime
