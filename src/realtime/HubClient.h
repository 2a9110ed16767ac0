#pragma once

// The client's one realtime connection to the service hub: start, stop and restart, the hub
// groups it wants and has joined, the latency ping, typing signals and presence re-publishing.

#include "realtime/GroupBook.h"
#include "realtime/HubLink.h"
#include "realtime/TypingThrottle.h"
#include "realtime/signalr/HubWaiter.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace parlino::service {
class Session;
}
namespace parlino::state {
class RealtimeStore;
class ServerStore;
} // namespace parlino::state

namespace parlino::realtime {

// Empty on success; otherwise why a group invocation failed.
using HubFailure = std::optional<signalr::HubError>;

class HubClient : public QObject
{
    Q_OBJECT

public:
    static constexpr int kPingIntervalMs = 20000;
    static constexpr double kStartTokenValiditySeconds = 60;
    static constexpr double kRestartTokenValiditySeconds = 30;
    // Waits before each reconnection attempt after a lost connection; then it closes for good.
    static const std::vector<int>& reconnectDelaysMs();

    // Everything HubClient reaches beyond the session and its store. Empty members get the
    // application's defaults.
    struct Wiring
    {
        // "online", "idle", "dnd" or "offline": the preference kept in local storage.
        std::function<QString()> presencePreference;
        // The signed-in user's id from the stored user record.
        std::function<std::optional<QString>()> ownUserId;
        // Tells the service the user's presence; failures are its own business.
        std::function<QCoro::Task<void>(QString status)> publishPresence;
        // Where the own member status is mirrored; none leaves member lists alone.
        QPointer<state::ServerStore> servers;
        HubLink::Factory linkFactory;
        // A monotonic clock in nanoseconds, for ping round trips and the typing throttle.
        std::function<qint64()> monotonicNs;
    };

    HubClient(service::Session& session, state::RealtimeStore& store, Wiring wiring = {},
              QObject* parent = nullptr);
    ~HubClient() override;

    // Points the session's realtime hooks (restart after a refresh, stop at forced sign-out) here.
    void installSessionHooks();

    // Connects if needed, then brings the groups in line. Concurrent calls share one start.
    QCoro::Task<void> startSignalR();
    // Disconnects and forgets every group.
    QCoro::Task<void> stopSignalR();
    // Disconnects, keeps the wanted groups, connects again.
    QCoro::Task<void> restartSignalR();

    QCoro::Task<HubFailure> joinServer(QString serverId);
    QCoro::Task<HubFailure> leaveServer(QString serverId);
    // At most one channel and one conversation are wanted; a new wish replaces the previous one.
    QCoro::Task<HubFailure> joinChannel(QString channelId);
    QCoro::Task<HubFailure> leaveChannel(QString channelId);
    QCoro::Task<HubFailure> joinConversation(QString conversationId);
    QCoro::Task<HubFailure> leaveConversation(QString conversationId);
    // Brings the joined groups in line with the wanted ones. Runs never overlap: a call made
    // while one runs is served by the next run, so no Join or Leave goes out twice.
    QCoro::Task<HubFailure> syncGroups();

    // Typing signals: dropped unless connected, and at most one per room every 2000 ms.
    QCoro::Task<void> sendTyping(QString channelId);
    QCoro::Task<void> sendConversationTyping(QString conversationId);

    // Server-to-client events by name. Handlers stay registered across reconnections and are
    // put on every new connection, so they can be registered once at start-up.
    void on(const QString& eventName, HubLink::Handler handler);

    const GroupBook& groups() const { return m_groups; }
    HubLink::State connectionState() const;

private:
    enum class StartOutcome { Started, Unauthorized, Failed, Abandoned };
    // Each settles exactly once: a signal emitted again before a queued resumption ran would
    // resume a waiter twice.
    struct StartFlight
    {
        signalr::HubWaiter finished;
    };
    struct SyncRun
    {
        HubFailure failure;
        signalr::HubWaiter finished;
    };

    QCoro::Task<void> runStart();
    QCoro::Task<StartOutcome> attemptStart(HubLink* link);
    void teardownConnection(bool keepDesired);
    HubLink* createLink();
    QCoro::Task<HubFailure> afterWish();
    QCoro::Task<void> driveSyncs(std::shared_ptr<SyncRun> run);
    QCoro::Task<HubFailure> syncOnce();
    QCoro::Task<void> sendTypingSignal(QString method, QString roomKey, QString id);

    QCoro::Task<void> pingOnce();
    QCoro::Task<void> restartPingLoop();
    QCoro::Task<void> pingTick();
    void schedulePing();

    void onReconnecting();
    QCoro::Task<void> onReconnected();
    void onClosed();

    QCoro::Task<void> restorePresence();
    void setOwnMemberStatus(const QString& status);
    bool isCurrent(HubLink* link, quint64 generation) const;
    qint64 nowNs() const;

    static QCoro::Task<std::optional<QString>> hubToken(QPointer<HubClient> self);

    service::Session& m_session;
    state::RealtimeStore& m_store;
    Wiring m_wiring;
    std::unique_ptr<HubLink> m_link;
    // Bumped whenever the joined groups stop describing the connection (teardown, loss,
    // reconnection, close), so late completions from before are not recorded.
    quint64 m_generation = 0;
    // Bumped by stopSignalR: a start still waiting for its token must not connect afterwards.
    quint64 m_stops = 0;
    std::shared_ptr<StartFlight> m_startFlight;
    GroupBook m_groups;
    bool m_syncActive = false;
    std::shared_ptr<SyncRun> m_syncQueued;
    QTimer m_pingTimer;
    TypingThrottle m_typing;
    std::vector<std::pair<QString, HubLink::Handler>> m_handlers;
};

} // namespace parlino::realtime
