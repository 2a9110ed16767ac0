#pragma once

// Turns hub events into store updates, voice calls, notifications and service re-reads. One
// router lives for the whole session; each new hub connection gets its handlers through
// registerOn, and typing timers outlive connections.

#include "realtime/events/HubEventContext.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QJsonArray>
#include <QList>
#include <QObject>
#include <QStringList>
#include <functional>
#include <optional>

namespace parlino::signalr {
class HubConnection;
}

namespace parlino::realtime {

using state::ClientNotification;

class EventPayload;
class HubEventRouter;

using EventHandler = std::function<void(HubEventRouter&, const EventPayload&)>;

struct EventHandlerEntry
{
    EventHandler handler;
    // Events whose payload must be an object; the others carry nothing the client reads.
    bool needsObject = true;
};

using EventHandlerTable = QHash<QString, EventHandlerEntry>;

inline constexpr int kTypingExpiryMs = 3000;
// How long member and structure events must pause before the reload queued behind a running one
// starts.
inline constexpr int kReloadSettleMs = 250;

class HubEventRouter : public QObject
{
    Q_OBJECT

public:
    explicit HubEventRouter(HubEventContext context, QObject* parent = nullptr);

    // The event names the router answers, as the hub sends them.
    QStringList eventNames() const;
    // Applies one event; unknown names and malformed payloads are ignored.
    void handle(const QString& event, const QJsonArray& arguments);
    void registerOn(signalr::HubConnection& connection);

    // The steps the handlers share.
    HubEventContext& context() { return m_context; }
    std::optional<QString> ownId() const;
    void showTyping(const QString& roomId, const QJsonObject& entry);
    void refreshFriendsOverview();
    void refreshConversationSummary(const QString& conversationId);
    void reloadServer(const QString& serverId);
    // Whether a reload of the server is running or queued.
    bool reloadPending(const QString& serverId) const;
    void dropServer(const QString& serverId);
    void incomingNotification(const ClientNotification& notification);
    void forcedVoiceMove(const QString& fromChannelId, const QString& toChannelId);
    void signOut();
    void voiceMoveFailed();
    void toast(ToastKind kind, const QString& text) const;

signals:
    // After each applied event; for diagnostics and tests.
    void eventHandled(const QString& event);

private:
    struct ServerReload
    {
        bool running = true; // a snapshot read is out
        bool queued = false; // another one is wanted after it
        bool settled = true; // no event came in the last kReloadSettleMs
    };

    QCoro::Task<> loadOnce(QString serverId);
    void reloadSettled(const QString& serverId);
    void reloadFinished(const QString& serverId);

    HubEventContext m_context;
    EventHandlerTable m_handlers;
    QHash<QString, ServerReload> m_reloads; // servers with a reload running or wanted
};

// The handler families, each in its own file.
void addMessageHandlers(EventHandlerTable& table);
void addSocialHandlers(EventHandlerTable& table);
void addServerHandlers(EventHandlerTable& table);
void addVoiceHandlers(EventHandlerTable& table);
void addNotificationHandlers(EventHandlerTable& table);

} // namespace parlino::realtime
