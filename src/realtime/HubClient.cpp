#include "realtime/HubClient.h"

#include "service/Endpoints.h"
#include "service/Session.h"
#include "state/RealtimeStore.h"
#include "state/ServerStore.h"
#include "state/settings/Presence.h"
#include "state/storage/LocalStorage.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <cmath>

Q_LOGGING_CATEGORY(lcRealtime, "parlino.realtime", QtWarningMsg)

namespace parlino::realtime {

using state::RealtimeStore;

namespace {

using State = HubLink::State;

QCoro::Task<void> nothing()
{
    co_return;
}

HubFailure clientGone()
{
    return signalr::HubError{QStringLiteral("the hub client is gone")};
}

QCoro::Task<void> patchPresence(QPointer<service::Session> session, QString status)
{
    if (!session)
        co_return;
    service::FetchRequest request;
    request.method = "PATCH";
    request.url = QUrl(service::Endpoints::apiBaseUrl() + QStringLiteral("/users/me"));
    request.headers = {{"Content-Type", "application/json"}};
    request.body = QJsonDocument(QJsonObject{{QStringLiteral("status"), status}})
                       .toJson(QJsonDocument::Compact);
    // No realtime restart from here: this runs inside a start, and a restart would wait for that
    // very start to finish.
    service::FetchOptions options;
    options.restartRealtimeOnRefresh = false;
    const auto response = co_await session->authorizedFetch(request, options);
    if (!response || response->status >= 300)
        qCInfo(lcRealtime) << "[realtime] presence re-publish failed, status"
                           << (response ? response->status : 0);
}

} // namespace

const std::vector<int>& HubClient::reconnectDelaysMs()
{
    static const std::vector<int> delays{0, 1000, 3000, 5000, 10000};
    return delays;
}

HubClient::HubClient(service::Session& session, state::RealtimeStore& store, Wiring wiring,
                     QObject* parent)
    : QObject(parent)
    , m_session(session)
    , m_store(store)
    , m_wiring(std::move(wiring))
{
    if (!m_wiring.presencePreference) {
        m_wiring.presencePreference = [] {
            return state::readPresencePreference(state::LocalStorage::shared());
        };
    }
    if (!m_wiring.ownUserId) {
        m_wiring.ownUserId = [session = QPointer(&session)]() -> std::optional<QString> {
            const auto user = session ? session->storedUser() : std::nullopt;
            const QString id = user ? user->value(QStringLiteral("id")).toString() : QString();
            return id.isEmpty() ? std::nullopt : std::optional<QString>(id);
        };
    }
    if (!m_wiring.publishPresence) {
        m_wiring.publishPresence = [session = QPointer(&session)](QString status) {
            return patchPresence(session, std::move(status));
        };
    }
    if (!m_wiring.linkFactory)
        m_wiring.linkFactory = &HubLink::signalR;
    if (!m_wiring.monotonicNs) {
        m_wiring.monotonicNs = [clock = std::make_shared<QElapsedTimer>()] {
            if (!clock->isValid())
                clock->start();
            return clock->nsecsElapsed();
        };
    }
    m_pingTimer.setSingleShot(true);
    connect(&m_pingTimer, &QTimer::timeout, this, [this] { [[maybe_unused]] auto t = pingTick(); });
}

HubClient::~HubClient()
{
    // A queued group sync would otherwise wait forever: its driver stops with this client.
    if (const auto queued = std::exchange(m_syncQueued, nullptr)) {
        queued->failure = clientGone();
        queued->finished.settle(QJsonValue());
    }
    if (m_link) {
        disconnect(m_link.get(), nullptr, this, nullptr);
        m_link->stop();
        m_link.reset();
    }
}

void HubClient::installSessionHooks()
{
    QPointer self(this);
    m_session.restartRealtime = [self]() { return self ? self->restartSignalR() : nothing(); };
    m_session.stopRealtime = [self]() {
        if (self) {
            [[maybe_unused]] auto stopped = self->stopSignalR();
        }
    };
}

HubLink::State HubClient::connectionState() const
{
    return m_link ? m_link->state() : State::Disconnected;
}

// ---- start, stop, restart ----

QCoro::Task<void> HubClient::startSignalR()
{
    QPointer self(this);
    const quint64 stops = m_stops;
    const auto token =
        co_await m_session.getValidAccessToken({false, kStartTokenValiditySeconds, false});
    if (!self || stops != m_stops)
        co_return;
    if (!token) {
        m_store.setStatus(RealtimeStore::kDisconnected.toString());
        m_store.setLatency(std::nullopt);
        co_return;
    }
    if (m_link && m_link->state() == State::Connected) {
        if (const auto failure = co_await syncGroups())
            qCWarning(lcRealtime).noquote() << "[realtime] group sync failed:" << failure->message;
        co_return;
    }
    if (const auto flight = m_startFlight) {
        co_await flight->finished.wait();
        co_return;
    }
    const auto flight = std::make_shared<StartFlight>();
    m_startFlight = flight;
    co_await runStart();
    if (self && m_startFlight == flight)
        m_startFlight.reset();
    flight->finished.settle(QJsonValue());
}

QCoro::Task<void> HubClient::runStart()
{
    QPointer self(this);
    teardownConnection(true);
    HubLink* link = createLink();
    m_store.setReconnecting(false);
    m_store.setStatus(RealtimeStore::kConnecting.toString());

    StartOutcome outcome = co_await attemptStart(link);
    if (!self || outcome == StartOutcome::Started || outcome == StartOutcome::Abandoned)
        co_return;
    if (outcome == StartOutcome::Unauthorized) {
        const auto renewed = co_await m_session.refreshSession(false);
        if (!self || m_link.get() != link)
            co_return;
        if (renewed && link->state() == State::Disconnected) {
            outcome = co_await attemptStart(link);
            if (!self || outcome == StartOutcome::Started || outcome == StartOutcome::Abandoned)
                co_return;
        }
        m_store.setStatus(outcome == StartOutcome::Failed
                              ? RealtimeStore::kError.toString()
                              : RealtimeStore::kDisconnected.toString());
    } else {
        m_store.setStatus(RealtimeStore::kError.toString());
    }
    m_store.setLatency(std::nullopt);
}

QCoro::Task<HubClient::StartOutcome> HubClient::attemptStart(HubLink* link)
{
    QPointer self(this);
    const auto started = co_await link->start();
    if (!self || m_link.get() != link)
        co_return StartOutcome::Abandoned;
    if (!started) {
        qCWarning(lcRealtime).noquote() << "[realtime] start failed:" << started.error().message;
        co_return started.error().unauthorized() ? StartOutcome::Unauthorized
                                                 : StartOutcome::Failed;
    }
    const quint64 generation = m_generation;
    m_store.setStatus(RealtimeStore::kConnected.toString());
    co_await restartPingLoop();
    if (!self || !isCurrent(link, generation))
        co_return StartOutcome::Abandoned;
    co_await restorePresence();
    if (!self || !isCurrent(link, generation))
        co_return StartOutcome::Abandoned;
    const auto failure = co_await syncGroups();
    if (!self || m_link.get() != link)
        co_return StartOutcome::Abandoned;
    if (failure) {
        qCWarning(lcRealtime).noquote() << "[realtime] group sync failed:" << failure->message;
        co_return failure->unauthorized() ? StartOutcome::Unauthorized : StartOutcome::Failed;
    }
    co_return StartOutcome::Started;
}

QCoro::Task<void> HubClient::stopSignalR()
{
    ++m_stops;
    // A start in flight belongs to the connection torn down here; later starts must not wait
    // for it.
    m_startFlight.reset();
    teardownConnection(false);
    m_typing.clear();
    m_store.setStatus(RealtimeStore::kDisconnected.toString());
    m_store.setLatency(std::nullopt);
    setOwnMemberStatus(state::kPresenceOffline.toString());
    co_return;
}

QCoro::Task<void> HubClient::restartSignalR()
{
    QPointer self(this);
    const auto token =
        co_await m_session.getValidAccessToken({false, kRestartTokenValiditySeconds, false});
    if (!self)
        co_return;
    if (!token) {
        co_await stopSignalR();
        co_return;
    }
    m_startFlight.reset();
    teardownConnection(true);
    co_await startSignalR();
}

void HubClient::teardownConnection(bool keepDesired)
{
    ++m_generation;
    m_groups.clearJoined();
    m_pingTimer.stop();
    m_store.setLatency(std::nullopt);
    if (!keepDesired)
        m_groups.clearDesired();
    if (!m_link)
        return;
    // Detached first: its close must not touch the state of the connection that follows.
    HubLink* link = m_link.release();
    disconnect(link, nullptr, this, nullptr);
    if (link->state() != State::Disconnected)
        link->stop();
    // Later: this may run inside one of the link's own event handlers.
    link->deleteLater();
}

HubLink* HubClient::createLink()
{
    HubLink::Settings settings;
    settings.url = QUrl(service::Endpoints::hubUrl());
    settings.accessTokenFactory = [self = QPointer(this)]() { return hubToken(self); };
    settings.reconnectDelaysMs = reconnectDelaysMs();
    m_link = m_wiring.linkFactory(settings);
    HubLink* link = m_link.get();
    connect(link, &HubLink::reconnecting, this, &HubClient::onReconnecting);
    connect(link, &HubLink::reconnected, this,
            [this] { [[maybe_unused]] auto t = onReconnected(); });
    connect(link, &HubLink::closed, this, &HubClient::onClosed);
    for (const auto& [name, handler] : m_handlers)
        link->on(name, handler);
    return link;
}

QCoro::Task<std::optional<QString>> HubClient::hubToken(QPointer<HubClient> self)
{
    if (!self)
        co_return QString();
    const auto token =
        co_await self->m_session.getValidAccessToken({false, kStartTokenValiditySeconds, false});
    co_return token.value_or(QString());
}

void HubClient::on(const QString& eventName, HubLink::Handler handler)
{
    if (!handler)
        return;
    m_handlers.emplace_back(eventName, handler);
    if (m_link)
        m_link->on(eventName, std::move(handler));
}

// ---- connection events ----

void HubClient::onReconnecting()
{
    ++m_generation;
    m_pingTimer.stop();
    m_store.setReconnecting(true);
    m_store.setStatus(RealtimeStore::kConnecting.toString());
    m_store.setLatency(std::nullopt);
    setOwnMemberStatus(m_wiring.presencePreference());
}

QCoro::Task<void> HubClient::onReconnected()
{
    QPointer self(this);
    HubLink* link = m_link.get();
    const quint64 generation = ++m_generation;
    m_groups.clearJoined();
    m_store.setStatus(RealtimeStore::kConnected.toString());
    co_await restorePresence();
    if (!self || !isCurrent(link, generation))
        co_return;
    const auto failure = co_await syncGroups();
    if (!self || !isCurrent(link, generation))
        co_return;
    if (failure) {
        qCWarning(lcRealtime).noquote()
            << "[realtime] group re-join after reconnection failed:" << failure->message;
        m_store.setStatus(RealtimeStore::kError.toString());
        m_store.setLatency(std::nullopt);
        co_return;
    }
    co_await restartPingLoop();
}

void HubClient::onClosed()
{
    ++m_generation;
    m_groups.clearJoined();
    m_pingTimer.stop();
    m_store.setStatus(RealtimeStore::kDisconnected.toString());
    m_store.setLatency(std::nullopt);
    setOwnMemberStatus(state::kPresenceOffline.toString());
}

bool HubClient::isCurrent(HubLink* link, quint64 generation) const
{
    return m_link.get() == link && m_generation == generation;
}

// ---- groups ----

QCoro::Task<HubFailure> HubClient::joinServer(QString serverId)
{
    m_groups.wantServer(serverId);
    co_return co_await afterWish();
}

QCoro::Task<HubFailure> HubClient::joinChannel(QString channelId)
{
    m_groups.wantChannel(channelId);
    co_return co_await afterWish();
}

QCoro::Task<HubFailure> HubClient::joinConversation(QString conversationId)
{
    m_groups.wantConversation(conversationId);
    co_return co_await afterWish();
}

QCoro::Task<HubFailure> HubClient::afterWish()
{
    if (!m_session.accessToken())
        co_return std::nullopt;
    if (!m_link || m_link->state() == State::Disconnected) {
        // The start's own group sync takes the wish along.
        [[maybe_unused]] auto started = startSignalR();
        co_return std::nullopt;
    }
    co_return co_await syncGroups();
}

QCoro::Task<HubFailure> HubClient::leaveServer(QString serverId)
{
    m_groups.unwantServer(serverId);
    if (!m_link || m_link->state() == State::Disconnected) {
        m_groups.forgetServer(serverId);
        co_return std::nullopt;
    }
    co_return co_await syncGroups();
}

QCoro::Task<HubFailure> HubClient::leaveChannel(QString channelId)
{
    if (!m_groups.unwantChannel(channelId))
        co_return std::nullopt;
    co_return co_await syncGroups();
}

QCoro::Task<HubFailure> HubClient::leaveConversation(QString conversationId)
{
    if (!m_groups.unwantConversation(conversationId))
        co_return std::nullopt;
    co_return co_await syncGroups();
}

QCoro::Task<HubFailure> HubClient::syncGroups()
{
    QPointer self(this);
    std::shared_ptr<SyncRun> run;
    if (m_syncActive) {
        // The run going on may have read the book before this caller's wish: the next run,
        // shared by everyone who asks meanwhile, serves it.
        if (!m_syncQueued)
            m_syncQueued = std::make_shared<SyncRun>();
        run = m_syncQueued;
    } else {
        run = std::make_shared<SyncRun>();
        m_syncActive = true;
        [[maybe_unused]] auto driver = driveSyncs(run);
    }
    co_await run->finished.wait();
    if (!self)
        co_return clientGone();
    // A copy: QCoro moves from an lvalue handed to co_return, and other callers share this run.
    HubFailure failure = run->failure;
    co_return failure;
}

QCoro::Task<void> HubClient::driveSyncs(std::shared_ptr<SyncRun> run)
{
    QPointer self(this);
    while (run) {
        // (No co_await inside a conditional expression: GCC 12 destroys its result twice.)
        if (self) {
            HubFailure failure = co_await syncOnce();
            run->failure = std::move(failure);
        } else {
            run->failure = clientGone();
        }
        const auto finished = std::exchange(run, nullptr);
        if (self) {
            run = std::exchange(m_syncQueued, nullptr);
            m_syncActive = bool(run);
        }
        finished->finished.settle(QJsonValue());
    }
}

QCoro::Task<HubFailure> HubClient::syncOnce()
{
    QPointer self(this);
    HubLink* link = m_link.get();
    const quint64 generation = m_generation;
    if (!link || link->state() != State::Connected)
        co_return std::nullopt; // the next start or reconnection runs it again
    for (;;) {
        const std::optional<GroupStep> step = m_groups.nextStep();
        if (!step)
            break;
        QJsonArray arguments;
        arguments.append(step->id);
        const auto result = co_await link->invoke(step->method(), arguments);
        if (!self)
            co_return clientGone();
        if (!result)
            co_return result.error();
        // A newer connection has its own groups; its sync takes over.
        if (!isCurrent(link, generation))
            co_return std::nullopt;
        m_groups.complete(*step);
    }
    co_return std::nullopt;
}

// ---- typing ----

QCoro::Task<void> HubClient::sendTyping(QString channelId)
{
    co_await sendTypingSignal(QStringLiteral("StartTyping"), QStringLiteral("channel:") + channelId,
                              channelId);
}

QCoro::Task<void> HubClient::sendConversationTyping(QString conversationId)
{
    co_await sendTypingSignal(QStringLiteral("StartConversationTyping"),
                              QStringLiteral("conversation:") + conversationId, conversationId);
}

QCoro::Task<void> HubClient::sendTypingSignal(QString method, QString roomKey, QString id)
{
    if (id.isEmpty() || !m_link || m_link->state() != State::Connected)
        co_return;
    const qint64 nowMs = nowNs() / 1000000;
    if (!m_typing.allows(roomKey, nowMs))
        co_return;
    m_typing.sent(roomKey, nowMs);
    QJsonArray arguments;
    arguments.append(id);
    const auto result = co_await m_link->invoke(method, arguments);
    if (!result)
        qCInfo(lcRealtime).noquote()
            << "[realtime]" << method << "failed:" << result.error().message;
}

// ---- ping loop ----

QCoro::Task<void> HubClient::pingOnce()
{
    QPointer self(this);
    HubLink* link = m_link.get();
    if (!link || link->state() != State::Connected) {
        m_store.setLatency(std::nullopt);
        co_return;
    }
    const quint64 generation = m_generation;
    const qint64 sentAt = nowNs();
    const QString method = QStringLiteral("Ping");
    const auto result = co_await link->invoke(method, QJsonArray());
    if (!self || !isCurrent(link, generation))
        co_return;
    if (!result) {
        m_store.setLatency(std::nullopt);
        co_return;
    }
    const double elapsedMs = double(nowNs() - sentAt) / 1e6;
    m_store.setLatency(std::max(0, int(std::lround(elapsedMs))));
}

void HubClient::schedulePing()
{
    m_pingTimer.start(kPingIntervalMs);
}

QCoro::Task<void> HubClient::restartPingLoop()
{
    QPointer self(this);
    m_pingTimer.stop();
    const quint64 generation = m_generation;
    co_await pingOnce();
    if (self && m_generation == generation)
        schedulePing();
}

QCoro::Task<void> HubClient::pingTick()
{
    QPointer self(this);
    const quint64 generation = m_generation;
    co_await pingOnce();
    if (self && m_generation == generation && !m_pingTimer.isActive())
        schedulePing();
}

qint64 HubClient::nowNs() const
{
    return m_wiring.monotonicNs();
}

// ---- presence ----

QCoro::Task<void> HubClient::restorePresence()
{
    QPointer self(this);
    const QString preference = m_wiring.presencePreference();
    co_await m_wiring.publishPresence(preference);
    if (self)
        setOwnMemberStatus(preference);
}

void HubClient::setOwnMemberStatus(const QString& status)
{
    if (!m_wiring.servers)
        return;
    if (const auto userId = m_wiring.ownUserId())
        m_wiring.servers->updateMemberStatus(*userId, status);
}

} // namespace parlino::realtime
