/*
 * Builds the test harness for hub event handling: real state stores, hand-driven fakes for timers,
 * server reads and voice, and a HubEventRouter bound to all of them through one HubEventContext. A
 * test feeds an event name and argument array through apply. The router then changes the stores
 * and calls the fakes, and the test reads the stores, the fakes' logs, toasts and hubLeaves.
 * Payloads come from a JSON file of recorded events keyed by case name, optionally altered with
 * recordedWith. Time moves only when a test calls timers.advance, so expiry checks land on exact
 * milliseconds.
 */
#pragma once

// Stores, fakes and a router wired the way the application wires them, plus the recorded event
// payloads the tables replay.

#include "host/platform/fake/FakeNotifier.h"
#include "i18n/Language.h"
#include "realtime/events/EventReads.h"
#include "realtime/events/EventTimers.h"
#include "realtime/events/HubEventRouter.h"
#include "realtime/events/VoiceEventSink.h"
#include "realtime/notifications/NotificationBridge.h"
#include "state/AuthStore.h"
#include "state/ConversationStore.h"
#include "state/FriendsStore.h"
#include "state/MessageStore.h"
#include "state/ReadStateStore.h"
#include "state/RealtimeStore.h"
#include "state/ServerStore.h"
#include "state/WorkspaceStore.h"
#include "state/notifications/NotificationStore.h"

#include <QCoro/QCoroFuture>
#include <QFile>
#include <QJsonDocument>
#include <QPromise>
#include <TestUtil.h>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace parlino::test {

using namespace parlino::realtime;
using state::ChannelTagCounts;
using state::ClientNotification;
using state::NotificationStore;

// Timers on a clock the test moves by hand.
class ManualTimers : public EventTimers
{
public:
    // Starting a key that is already pending replaces its deadline and callback, which is how a
    // repeated event restarts an expiry; the deadline is counted on the manual clock, not wall
    // time.
    void start(const QString& key, int delayMs, std::function<void()> fire) override
    {
        m_pending[key] = {m_now + delayMs, std::move(fire)};
    }
    // Cancelling a key that is not pending erases nothing and is harmless.
    void cancel(const QString& key) override { m_pending.erase(key); }
    bool isPending(const QString& key) const override { return m_pending.contains(key); }

    // Moves the clock forward and fires every timer whose deadline has been reached, visiting keys
    // in map order rather than deadline order. Example: a timer started at 0 with 3000 ms stays
    // pending after advance(2999) and fires on a following advance(1), because the check is
    // deadline <= now.
    void advance(qint64 ms)
    {
        m_now += ms;
        for (auto it = m_pending.begin(); it != m_pending.end();) {
            if (it->second.deadline <= m_now) {
                // The callback is moved out and its entry erased before it runs, so a callback
                // that starts the same key again keeps its new timer.
                auto fire = std::move(it->second.fire);
                it = m_pending.erase(it);
                fire();
            } else {
                ++it;
            }
        }
    }

private:
    struct Pending
    {
        qint64 deadline;
        std::function<void()> fire;
    };
    // Milliseconds on the manual clock; it starts at 0 and only advance moves it.
    qint64 m_now = 0;
    // Keyed by timer key, so at most one pending timer exists per key.
    std::map<QString, Pending> m_pending;
};

// Answers from canned values; an unset answer is a failed read.
class FakeReads : public EventReads
{
public:
    // Keeps the server store so that a successful snapshot read writes its channels there before
    // answering, as the router would expect of a real read.
    explicit FakeReads(state::ServerStore& servers)
        : m_servers(servers)
    {}

    // Records the call and answers with overview; left unset, it answers nullopt, which counts as
    // a failed read.
    QCoro::Task<std::optional<service::FriendsOverview>> friendsOverview() override
    {
        note("friends");
        co_return std::optional<service::FriendsOverview>(overview); // co_return moves lvalues
    }
    QCoro::Task<std::optional<service::ConversationSummary>>
    conversationSummary(QString conversationId) override
    {
        // Ids without a canned summary answer nullopt, a failed read.
        note("conversation:", conversationId);
        if (summaries.contains(conversationId))
            co_return summaries.value(conversationId);
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<QList<service::Channel>>>
    loadServerSnapshot(QString serverId) override
    {
        // Logs the call as the "server:" prefix followed by the id.
        note("server:", serverId);
        // The answer reflects the server as it was when asked, even when it lands later.
        const std::optional<QList<service::Channel>> answer =
            snapshots.contains(serverId) ? std::optional(snapshots.value(serverId)) : std::nullopt;
        // A held read parks on a started promise kept in heldSnapshots and resumes only when the
        // test finishes that promise, so other events can be applied while the read is still
        // outstanding.
        if (holdSnapshots) {
            auto gate = std::make_shared<QPromise<void>>();
            gate->start();
            heldSnapshots.append(gate);
            co_await gate->future();
        }
        // A failed read returns without touching the server store.
        if (!answer)
            co_return std::nullopt;
        // The store is updated before the answer is returned, so the caller already sees the new
        // channels when it resumes.
        m_servers.setChannels(serverId, *answer);
        co_return *answer;
    }
    void markNotificationRead(const QString& notificationId) override
    {
        log << QStringLiteral("read:") + notificationId;
    }

    // Outside the coroutines: GCC cannot compile Qt's string literals inside one.
    void note(const char* what, const QString& id = {}) { log << QString::fromLatin1(what) + id; }

    // Every read and mark-as-read in call order, each as a kind prefix followed by an id.
    QStringList log;
    std::optional<service::FriendsOverview> overview;
    QHash<QString, service::ConversationSummary> summaries;
    QHash<QString, QList<service::Channel>> snapshots;
    // While set, snapshot reads wait until the test finishes their gate.
    bool holdSnapshots = false;
    QList<std::shared_ptr<QPromise<void>>> heldSnapshots;

private:
    state::ServerStore& m_servers;
};

// Records every call the router makes of the voice side.
class RecordingVoice : public VoiceEventSink
{
public:
    // Both getters return whatever the test put in activeChannel and activeConversation, so the
    // test decides whether the user is in a call.
    std::optional<QString> activeChannelId() const override { return activeChannel; }
    std::optional<QString> activeConversationId() const override { return activeConversation; }
    void upsertChannelParticipant(const QString& channelId, const VoiceRosterEntry& p) override
    {
        // An absent avatar is logged as "-" so the four fields always line up.
        log << QStringLiteral("upsertChannel %1 %2 %3 %4")
                   .arg(channelId, p.userId, p.displayName, p.avatarUrl.value_or("-"));
    }
    void removeChannelParticipant(const QString& channelId, const QString& userId) override
    {
        log << QStringLiteral("removeChannel %1 %2").arg(channelId, userId);
    }
    void upsertConversationParticipant(const QString& id, const VoiceRosterEntry& p) override
    {
        log << QStringLiteral("upsertConversation %1 %2 %3").arg(id, p.userId, p.displayName);
    }
    void removeConversationParticipant(const QString& id, const QString& userId) override
    {
        log << QStringLiteral("removeConversation %1 %2").arg(id, userId);
    }
    void setServerChannelRosters(const QStringList& ids,
                                 const QList<service::VoiceChannelPresence>&) override
    {
        log << QStringLiteral("rosters ") + ids.join(',');
    }
    void addParticipant(const VoiceRosterEntry& p) override
    {
        log << QStringLiteral("add ") + p.userId;
    }
    void removeParticipant(const QString& userId) override
    {
        log << QStringLiteral("remove ") + userId;
    }
    void updateUserProfile(const QString& userId, const state::ProfilePatch& patch) override
    {
        // The avatar has three logged states: "-" when the patch leaves it alone, "null" when the
        // patch clears it, otherwise the new value.
        log << QStringLiteral("profile %1 %2 %3 %4")
                   .arg(userId, patch.displayName.value_or("-"),
                        patch.avatarUrl ? patch.avatarUrl->value_or("null") : QString("-"),
                        patch.username.value_or("-"));
    }
    QCoro::Task<> leaveVoiceChannel() override
    {
        note("leave");
        co_return;
    }
    QCoro::Task<service::Result<service::Done>> joinVoiceChannel(QString channelId) override
    {
        note("join ", channelId);
        // With failJoin set, every join answers a network error after it has been logged.
        if (failJoin)
            co_return service::ApiError::network();
        co_return service::Done{};
    }
    void syncServerVoiceMuteState(const QString& serverId, bool isMuted) override
    {
        log << QStringLiteral("sync %1 %2").arg(serverId, isMuted ? "muted" : "unmuted");
    }
    QCoro::Task<> refreshConversationVoiceParticipants(QString conversationId) override
    {
        note("refresh ", conversationId);
        co_return;
    }

    void note(const char* what, const QString& id = {}) { log << QString::fromLatin1(what) + id; }

    std::optional<QString> activeChannel;
    std::optional<QString> activeConversation;
    bool failJoin = false;
    QStringList log;
};

// The payloads as the service sends them, by case name.
inline QJsonObject recordedEvents()
{
    // Read once and cached for the whole process; an unreadable file yields an empty object, so
    // each later lookup fails its expectation instead of crashing.
    static const QJsonObject events = [] {
        QFile file(QStringLiteral(PARLINO_SOURCE_DIR "/tests/unit/realtime/recorded-events.json"));
        if (!file.open(QIODevice::ReadOnly))
            return QJsonObject();
        return QJsonDocument::fromJson(file.readAll()).object();
    }();
    return events;
}

struct RecordedEvent
{
    QString event;
    QJsonArray arguments;
};

inline RecordedEvent recorded(const char* name)
{
    const QJsonObject entry = recordedEvents().value(QLatin1String(name)).toObject();
    // EXPECT rather than ASSERT: the test keeps running with an empty event name and an empty
    // argument list.
    EXPECT_FALSE(entry.isEmpty()) << "no recorded payload " << name;
    return {entry.value("event").toString(), entry.value("arguments").toArray()};
}

// Marks a field to leave out in recordedWith.
inline const QString kAbsent = QStringLiteral("<absent>");

// A recorded payload with some fields replaced or left out.
inline RecordedEvent recordedWith(const char* name, const QJsonObject& changes)
{
    RecordedEvent e = recorded(name);
    // Only the first argument is edited, and the rebuilt array holds just that payload, so any
    // later arguments are dropped.
    QJsonObject payload = e.arguments.at(0).toObject();
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        // A value equal to kAbsent removes the key; any other value, JSON null included, is
        // written over the field.
        if (it.value() == QJsonValue(kAbsent))
            payload.remove(it.key());
        else
            payload.insert(it.key(), it.value());
    }
    e.arguments = QJsonArray{payload};
    return e;
}

inline const QString kOwnId = QStringLiteral("u-me");

inline service::Server serverRecord(const QString& id)
{
    service::Server s;
    s.id = id;
    s.name = QStringLiteral("Server ") + id;
    return s;
}

inline service::Channel channelRecord(const QString& id, const QString& serverId,
                                      const QString& type = QStringLiteral("text"))
{
    service::Channel c;
    c.id = id;
    c.serverId = serverId;
    c.name = id;
    c.type = type;
    return c;
}

// Members are public so that table cases can set them up.
class HubEventsTest : public ::testing::Test
{
public:
    // Signs in as kOwnId so that events authored by that id count as the user's own, then hands
    // the auth store the other stores with the last slot left null.
    HubEventsTest()
    {
        // Toast texts are checked in English.
        i18n::setSystemLanguageSource(
            [] { return std::optional<QString>(QStringLiteral("en-US")); });
        service::CurrentUser me;
        me.id = kOwnId;
        me.username = QStringLiteral("me");
        me.displayName = QStringLiteral("Me");
        auth.setAuth(me, QStringLiteral("access"), QStringLiteral("refresh"));
        auth.setStores({&messages, &servers, &readState, &friends, &conversations, nullptr});
    }

    // Resets the language source so later tests do not inherit the fixed English one.
    ~HubEventsTest() override { i18n::setSystemLanguageSource({}); }

    void apply(const RecordedEvent& e) { router.handle(e.event, e.arguments); }
    void apply(const QString& event, const QJsonArray& arguments)
    {
        router.handle(event, arguments);
    }

    std::optional<QString> storedUser;
    // The storage callbacks keep the saved user JSON in storedUser, so a test can read what the
    // auth store persisted; the last callback always answers true.
    state::AuthStore auth{state::AuthStorage{
        [this](const QString&, const QString&, const QString& json) { storedUser = json; },
        [this](const QString& json) { storedUser = json; }, [this] { return storedUser; },
        [] { return true; }}};
    state::MessageStore messages;
    state::ServerStore servers;
    state::ConversationStore conversations;
    state::FriendsStore friends;
    state::ReadStateStore readState;
    // A fixed clock keeps the timestamps of created notifications predictable.
    NotificationStore notifications{[] { return QStringLiteral("2024-06-01T12:00:00.000Z"); }};
    state::RealtimeStore typing;
    FakeReads reads{servers};
    ManualTimers timers;
    RecordingVoice voice;
    host::FakeNotifier notifier;
    // Read on every call through the bridge's lambda, so a test can replace it mid-test to have
    // the window in front.
    std::function<bool()> inBackground = [] { return true; };
    // Counts each time the bridge asks to bring the window forward.
    int broughtForward = 0;
    NotificationBridge bridge{notifier, [this] { return inBackground(); },
                              [this] { ++broughtForward; }};
    QStringList toasts;
    QStringList hubLeaves;
    // Declared last: members are built in declaration order, so every store and fake the context
    // binds exists before the router does.
    HubEventRouter router{HubEventContext{
        .messages = messages,
        .servers = servers,
        .conversations = conversations,
        .friends = friends,
        .readState = readState,
        .auth = auth,
        .notifications = notifications,
        .realtime = typing,
        .reads = reads,
        .timers = timers,
        .voice = &voice,
        .systemNotification =
            [this](const state::ClientNotification& n) { bridge.showSystemNotification(n); },
        .leaveChannel = [this](const QString& id) { hubLeaves << "channel:" + id; },
        .leaveServer = [this](const QString& id) { hubLeaves << "server:" + id; },
        .showToast =
            [this](ToastKind kind, const QString& text) {
                // The prefix lets one string list check both the kind and the text of each toast.
                toasts << (kind == ToastKind::Error ? "error: " : "info: ") + text;
            },
    }};
};

} // namespace parlino::test
