/*
 * Runs the app's single voice session. Every join goes through join, which keeps one shared Flight
 * at a time and lets runJoin ask the REST service for a media address and token, build a VoiceRoom
 * on the lazily loaded media stack, and wait for it to connect. Coroutines that must wait park on
 * m_settleWaiters; notifySettled resumes them when a join settles, a room changes or the service
 * closes, and they check their conditions again. Leaving and failing both release the microphone
 * and room, clear the session resume record and reset the store's connection fields, and they send
 * the leave. The roster methods convert between service participants, hub roster entries and
 * VoiceStore members, while the constructor ties settings and auth changes to audio, volume and
 * microphone updates.
 */
#include "actions/VoiceService.h"

#include "actions/voice/VoiceLog.h"
#include "i18n/Dictionary.h"
#include "service/ErrorMessage.h"
#include "service/rest/ConversationApi.h"
#include "service/rest/VoiceApi.h"
#include "state/AppState.h"
#include "state/settings/SettingsStore.h"
#include "state/storage/LocalStorage.h"
#include "state/storage/SessionStorage.h"
#include "state/storage/StorageKeys.h"
#include "voice/api/VoiceRoom.h"

#include <QCoro/QCoroSignal>
#include <QPointer>

namespace parlino::actions {

using state::VoiceMember;
using state::VoiceScope;
using voice::livekit::Participant;

namespace {

// Service participants carry no mute or speaking state, so both start false.
VoiceMember memberFrom(const service::VoiceParticipant& p)
{
    return VoiceMember{p.userId, p.displayName, p.avatarUrl, false, false};
}

// Hub roster entries carry live mute and speaking flags, which are copied as they are.
VoiceMember memberFrom(const realtime::VoiceRosterEntry& e)
{
    return VoiceMember{e.userId, e.displayName, e.avatarUrl, e.isMuted, e.isSpeaking};
}

// The mute and speaking flags are dropped: roster views get only the id, name and avatar.
service::VoiceParticipant participantFrom(const VoiceMember& m)
{
    return service::VoiceParticipant{m.userId, m.displayName, m.avatarUrl};
}

// Maps a quality to the string the store keeps, e.g. Poor gives "poor"; Unknown, and any value the
// switch does not list, fall through to "unknown".
QString qualityName(voice::livekit::ConnectionQuality quality)
{
    using voice::livekit::ConnectionQuality;
    switch (quality) {
    case ConnectionQuality::Excellent:
        return QStringLiteral("excellent");
    case ConnectionQuality::Good:
        return QStringLiteral("good");
    case ConnectionQuality::Poor:
        return QStringLiteral("poor");
    case ConnectionQuality::Lost:
        return QStringLiteral("lost");
    case ConnectionQuality::Unknown:
        break;
    }
    return QStringLiteral("unknown");
}

} // namespace

VoiceService::VoiceService(service::ApiClient& api, state::AppState& state,
                           state::SettingsStore& settings, state::LocalStorage& local,
                           state::SessionStorage& session, Setup setup, QObject* parent)
    : QObject(parent)
    , m_api(api)
    , m_state(state)
    , m_settings(settings)
    , m_local(local)
    , m_session(session)
    , m_setup(std::move(setup))
{
    // Single-shot: each start of the timer gives one leave flush 500 ms later.
    m_flushTimer.setSingleShot(true);
    m_flushTimer.setInterval(500);
    connect(&m_flushTimer, &QTimer::timeout, this, [this] { flushPendingLeaves(); });
    // About display rate: the detectors' flags reach the store at most this often.
    m_speakingTick.setInterval(33);
    connect(&m_speakingTick, &QTimer::timeout, this, &VoiceService::tickSpeaking);

    // The store's roster signals are forwarded as this object's own channelsChanged and
    // conversationsChanged.
    state::VoiceStore& voice = m_state.voice;
    connect(&voice, &state::VoiceStore::channelRostersChanged, this,
            &VoiceService::channelsChanged);
    connect(&voice, &state::VoiceStore::conversationRostersChanged, this,
            &VoiceService::conversationsChanged);

    connect(&m_settings, &state::SettingsStore::localMutedUsersByServerChanged, this,
            &VoiceService::applyVolumes);
    connect(&m_settings, &state::SettingsStore::memberVolumesByServerChanged, this,
            &VoiceService::applyVolumes);
    connect(&m_settings, &state::SettingsStore::noiseSuppressionEnabledChanged, this, [this] {
        // Only a live room has a pipeline to rebuild; m_refreshWanted records the request for
        // refreshPipeline.
        if (!m_room)
            return;
        m_refreshWanted = true;
        refreshPipeline();
    });
    connect(&m_settings, &state::SettingsStore::voiceActivationModeChanged, this, [this] {
        // A press still held when the mode leaves push-to-talk is forgotten, so it no longer
        // counts once the enable rules run again.
        if (m_settings.voiceActivationMode() != QLatin1String("push-to-talk"))
            m_pushToTalkPressed = false;
        applyEnableRules();
    });
    // One shared handler: a change to any of the four audio settings applies the whole set again.
    const auto audio = [this] { applyAudioSettings(); };
    connect(&m_settings, &state::SettingsStore::micDeviceIdChanged, this, audio);
    connect(&m_settings, &state::SettingsStore::outputDeviceIdChanged, this, audio);
    connect(&m_settings, &state::SettingsStore::inputGainChanged, this, audio);
    connect(&m_settings, &state::SettingsStore::outputVolumeChanged, this, audio);
    // A signed-in user's queued leaves go out once they are signed in.
    connect(&m_state.auth, &state::AuthStore::isAuthenticatedChanged, this, [this] {
        if (m_state.auth.isAuthenticated())
            flushPendingLeaves();
    });
}

VoiceService::~VoiceService()
{
    // Joins and flushes waiting on this service see it closing and end without writing.
    m_closing = true;
    if (m_flight)
        m_flight->cancelled = true;
    // Waiters resume while the members still exist, see m_closing and return before the room is
    // destroyed.
    notifySettled();
    releaseMicrophone();
    m_room.reset();
}

void VoiceService::notifySettled()
{
    // The list is swapped out before resuming, so a waiter that awaits nextSettle again joins the
    // fresh list and is not resumed in this same pass.
    for (std::coroutine_handle<> waiter : std::exchange(m_settleWaiters, {}))
        waiter.resume();
}

state::VoiceStore& VoiceService::store()
{
    return m_state.voice;
}

QString VoiceService::signedInUserId() const
{
    const auto& user = m_state.auth.user();
    // Empty when signed out or when the auth store has no user object; callers take empty to mean
    // there is no one to join or leave for.
    return m_state.auth.isAuthenticated() && user ? user->id : QString();
}

std::optional<VoiceService::Target> VoiceService::activeTarget() const
{
    const state::VoiceStore& voice = m_state.voice;
    // The active scope decides which id counts; a scope without its matching id gives no target.
    if (voice.activeScope() == VoiceScope::Channel && voice.activeChannelId())
        return Target{VoiceScope::Channel, *voice.activeChannelId()};
    if (voice.activeScope() == VoiceScope::Conversation && voice.activeConversationId())
        return Target{VoiceScope::Conversation, *voice.activeConversationId()};
    return std::nullopt;
}

std::optional<QString> VoiceService::serverOfChannel(const QString& channelId) const
{
    // Linear scan over every loaded server's channels. The first match wins, and a channel that is
    // not loaded gives nullopt.
    for (const service::Server& server : m_state.servers.servers()) {
        for (const service::Channel& channel : m_state.servers.channels(server.id)) {
            if (channel.id == channelId)
                return server.id;
        }
    }
    return std::nullopt;
}

std::optional<QString> VoiceService::joinedServerId() const
{
    // Resolved from the store's active channel id through serverOfChannel.
    const auto channelId = m_state.voice.activeChannelId();
    return channelId ? serverOfChannel(*channelId) : std::nullopt;
}

bool VoiceService::isOwnServerMuted() const
{
    const auto serverId = joinedServerId();
    const QString userId = signedInUserId();
    // Not muted unless the signed-in user is listed among the joined server's members with isMuted
    // set; a user who is not found also counts as unmuted.
    if (!serverId || userId.isEmpty())
        return false;
    for (const service::Member& member : m_state.servers.members(*serverId)) {
        if (member.userId == userId)
            return member.isMuted;
    }
    return false;
}

// Joining.

QCoro::Task<bool> VoiceService::joinChannel(QString channelId)
{
    co_return co_await join(VoiceScope::Channel, channelId);
}

QCoro::Task<bool> VoiceService::joinConversationVoice(QString conversationId)
{
    co_return co_await join(VoiceScope::Conversation, conversationId);
}

QCoro::Task<service::Result<service::Done>> VoiceService::joinVoiceChannel(QString channelId)
{
    // The VoiceEventSink form of joinChannel: a false join becomes a client ApiError.
    const bool joined = co_await join(VoiceScope::Channel, channelId);
    if (!joined)
        co_return service::ApiError::client(QStringLiteral("voice channel not joined"));
    co_return service::Done{};
}

QCoro::Task<bool> VoiceService::join(state::VoiceScope scope, QString roomId)
{
    // self turns null if the service is destroyed during any suspension, so each resume checks it
    // before touching members.
    QPointer<VoiceService> self = this;
    const Target target{scope, roomId};
    // Each call takes a fresh number. leaveRoom raises it as well, so joins that are still waiting
    // see themselves superseded.
    const quint64 request = ++m_joinRequest;
    // Loops because a newer join may start its own flight after the one awaited here settles.
    while (m_flight && !m_flight->done) {
        const std::shared_ptr<Flight> running = m_flight;
        // Worked out before waiting, because a leave can set cancelled while this call is
        // suspended.
        const bool same = running->target == target && !running->cancelled;
        while (!running->done && !m_closing) {
            co_await nextSettle();
            if (!self)
                co_return false;
        }
        if (m_closing)
            co_return false;
        if (same)
            co_return running->joined;
        // Only the newest request goes on; older ones give way without a word.
        if (request != m_joinRequest)
            co_return false;
    }
    if (m_closing || signedInUserId().isEmpty())
        co_return false;
    // Already connected to this target, e.g. a second click on the same channel after the first
    // join finished: nothing to do.
    if (m_room && activeTarget() == target)
        co_return true;
    auto flight = std::make_shared<Flight>();
    flight->target = target;
    flight->userId = signedInUserId();
    // Published before runJoin first suspends, so later calls find this flight in progress.
    m_flight = flight;
    const bool joined = co_await runJoin(flight);
    flight->done = true;
    flight->joined = joined;
    // The closing paths have already resumed the waiters, so only a live service that is not
    // closing resumes them here.
    if (self && !m_closing)
        notifySettled();
    co_return joined;
}

QCoro::Task<bool> VoiceService::runJoin(std::shared_ptr<Flight> flight)
{
    QPointer<VoiceService> self = this;
    const Target target = flight->target;
    const bool inChannel = target.scope == VoiceScope::Channel;
    state::VoiceStore& voice = m_state.voice;

    // A current room, or a store target without a room, is left first. endJoin is false so that
    // this flight is not cancelled by its own leave.
    if (m_room || activeTarget()) {
        // The room being replaced: its leave is sent, without the leave sound.
        co_await leaveRoom(false, false);
        if (!self || m_closing)
            co_return false;
    }
    if (flight->cancelled) {
        co_return false;
    }
    voice.setConnecting(true);
    voice.setConnectionQuality(QStringLiteral("unknown"));

    // One co_await per statement: GCC 12 mishandles co_await inside a conditional.
    auto request = inChannel ? service::voiceApi::joinChannel(m_api, target.roomId)
                             : service::conversationApi::joinVoice(m_api, target.roomId);
    auto answer = co_await std::move(request);
    if (!self || m_closing)
        co_return false;
    if (flight->cancelled) {
        // Left (or signed out) while asking: the room is left again and nothing is written.
        sendLeave(target.scope, target.roomId, flight->userId);
        co_return false;
    }
    if (!answer.ok()) {
        // A signed-out error gets no message and no toast; any other error is shown.
        failJoin(*flight, answer.error().signedOut ? QString() : answer.error().message,
                 !answer.error().signedOut, &answer.error());
        co_return false;
    }
    const service::VoiceJoinAnswer& joinAnswer = answer.value();
    // A url or token made only of whitespace counts as missing.
    if (joinAnswer.url.trimmed().isEmpty() || joinAnswer.token.trimmed().isEmpty()) {
        failJoin(*flight, QStringLiteral("the answer has no media address or token"), true);
        co_return false;
    }
    QString mediaError;
    // The media stack is loaded at most once, on the first answer that gets this far. If loadMedia
    // is unset, m_media stays null and the join fails with an empty reason.
    if (!m_media && m_setup.loadMedia)
        m_media = m_setup.loadMedia(&mediaError);
    if (!m_media) {
        failJoin(*flight, mediaError, true);
        co_return false;
    }
    m_media->configureAudio(m_setup.audio);
    applyAudioSettings();

    m_room = std::make_unique<voice::VoiceRoom>(*m_media, m_setup.roomOptions);
    // Recorded so that waitForConnect and the check after it can tell whether this room is still
    // the current one.
    flight->room = m_room.get();
    wireRoom(*m_room);
    voice.setSessionPublishCapabilities(joinAnswer.canPublishMicrophone,
                                        joinAnswer.screenShareAllowed(inChannel));
    // In a channel the server mute decides the start state and a conversation starts unmuted;
    // having no publish right mutes in either case.
    if (inChannel) {
        voice.setActiveChannel(target.roomId);
        voice.setMuted(isOwnServerMuted());
    } else {
        voice.setActiveConversation(target.roomId);
        voice.setMuted(false);
    }
    if (!joinAnswer.canPublishMicrophone)
        voice.setMuted(true);
    // The answer's roster is shown before the media connection is up.
    QList<VoiceMember> members;
    for (const service::VoiceParticipant& p : joinAnswer.participants)
        members.append(memberFrom(p));
    voice.setParticipants(members);

    if (!m_room->connectToRoom(joinAnswer.url, joinAnswer.token)) {
        failJoin(*flight, QStringLiteral("the media address cannot be used"), true);
        co_return false;
    }
    const bool connected = co_await waitForConnect(flight);
    if (!self || m_closing)
        co_return false;
    if (m_room.get() != flight->room) {
        // Left while connecting; that leave told the service.
        co_return false;
    }
    if (!connected) {
        failJoin(*flight, flight->connectError, true);
        co_return false;
    }
    // The resume record is written only after connecting, so a restart never rejoins a room that
    // never connected.
    writeResume(target);

    voice::VoiceRoom& room = *m_room;
    const Participant local = room.localParticipant();
    voice.addParticipant(memberOf(local));
    refreshFlags(local);
    voice.setConnectionQuality(qualityName(local.quality));

    if (joinAnswer.canPublishMicrophone) {
        // The last published noise-suppression value belongs to an earlier room, so it is cleared
        // before the pipeline refresh.
        m_publishedNoiseSuppression.reset();
        refreshPipeline();
        // A microphone failure does not fail the join: the user stays as a muted listener and gets
        // an info toast.
        if (!ensureMicrophone()) {
            qCWarning(lcVoiceSession) << "[voice] microphone publish skipped";
            releaseMicrophone();
            voice.setMuted(true);
            voice.updateParticipant(local.identity, {.isMuted = true, .isSpeaking = false});
            m_state.toasts.info(i18n::translate(QStringLiteral("voice.service.joinMicFailed")));
        } else {
            applyEnableRules();
            m_localSpeakingOn = true;
        }
    } else {
        voice.setMuted(true);
        voice.updateParticipant(local.identity, {.isMuted = true, .isSpeaking = false});
        m_state.toasts.info(i18n::translate(QStringLiteral("voice.service.joinNoSpeak")));
    }
    // Remote participants already present at connect are added here.
    for (const Participant& remote : room.remoteParticipants())
        addRemote(remote);
    playSound(QStringLiteral("/sounds/voice/join.wav"));
    voice.setConnecting(false);
    // The speaking tick runs only in a fully joined room; releaseRoom stops it.
    m_speakingTick.start();
    co_return true;
}

QCoro::Task<bool> VoiceService::waitForConnect(std::shared_ptr<Flight> flight)
{
    QPointer<VoiceService> self = this;
    while (true) {
        // Checked again on every settle: closing, a replaced or dropped room, or a reported
        // failure ends the wait with false, and Connected ends it with true. Progress depends on
        // room state changes calling notifySettled.
        if (m_closing || m_room.get() != flight->room || flight->connectFailed)
            co_return false;
        if (m_room->state() == voice::RoomState::Connected)
            co_return true;
        co_await nextSettle();
        if (!self)
            co_return false;
    }
}

void VoiceService::failJoin(const Flight& flight, const QString& why, bool toast,
                            const service::ApiError* error)
{
    // The reason is only logged; the toast uses the scope's translated key or the API error
    // message.
    qCWarning(lcVoiceSession) << "[voice] join failed" << why;
    // Cleanup order: microphone, room and intent go first, then the leave is sent, the resume
    // record is cleared and the store's connection fields are reset last.
    m_localSpeakingOn = false;
    releaseMicrophone();
    releaseRoom();
    resetMicrophoneIntent();
    // The service may have counted the user in; it is told they are gone.
    sendLeave(flight.target.scope, flight.target.roomId, flight.userId);
    clearResume();
    if (toast) {
        const QString fallback = flight.target.scope == VoiceScope::Channel
                                     ? QStringLiteral("voice.service.channelJoinFailed")
                                     : QStringLiteral("voice.service.conversationJoinFailed");
        // An API error is passed through errorMessage with the scope's key as fallback; otherwise
        // the key is translated directly.
        m_state.toasts.error(error ? service::errorMessage(*error, fallback)
                                   : i18n::translate(fallback));
    }
    m_state.voice.resetConnection();
}

// Leaving.

QCoro::Task<> VoiceService::leaveVoiceChannel()
{
    co_await leaveRoom(true, true);
}

QCoro::Task<> VoiceService::leaveActiveVoiceSession(bool playSound)
{
    co_await leaveRoom(playSound, true);
}

QCoro::Task<> VoiceService::leaveRoom(bool withSound, bool endJoin)
{
    // endJoin is false only when runJoin replaces a room, which must not cancel the flight doing
    // the replacing.
    if (endJoin) {
        // A join still asking ends: it leaves its room once answered. Waiting joins give way.
        if (m_flight && !m_flight->done)
            m_flight->cancelled = true;
        ++m_joinRequest;
    }
    // Read before resetConnection clears them, so the leave names the room just left and its user.
    const auto target = activeTarget();
    const QString userId = signedInUserId();
    m_localSpeakingOn = false;
    // The leave sound plays only when a room was actually open.
    if (m_room && withSound)
        playSound(QStringLiteral("/sounds/voice/out.wav"));
    releaseMicrophone();
    releaseRoom();
    resetMicrophoneIntent();
    clearResume();
    m_state.voice.resetConnection();
    // A join waiting for its connection sees the room gone.
    notifySettled();
    if (target)
        co_await sendLeave(target->scope, target->roomId, userId);
    // After this leave, any queued leaves are flushed.
    scheduleFlush();
}

void VoiceService::releaseRoom()
{
    // Detectors are stopped for each attached identity while the room still exists to reach them.
    m_speakingTick.stop();
    if (m_room) {
        for (const QString& identity : std::as_const(m_attached))
            m_room->link().stopSpeakingDetector(identity);
    }
    m_attached.clear();
    if (m_media)
        m_media->setDeafened(false);
    if (!m_room)
        return;
    // Cleared first: the room's own disconnect report then finds nothing to clean.
    std::unique_ptr<voice::VoiceRoom> room = std::move(m_room);
    // The room's signals are cut off from this object, so late reports from a room being torn down
    // never arrive.
    room->disconnect(this);
    room->disconnectFromRoom();
    // It may be reporting right now; it goes once that is over.
    room.release()->deleteLater();
}

void VoiceService::dropForRestart()
{
    // Works like the destructor but keeps the object: m_closing stays set so later joins return
    // false, no leave is sent, the resume record is kept and the flush timer stops with the queued
    // leaves still queued.
    m_closing = true;
    if (m_flight)
        m_flight->cancelled = true;
    notifySettled();
    m_localSpeakingOn = false;
    releaseMicrophone();
    releaseRoom();
    m_flushTimer.stop();
}

QCoro::Task<> VoiceService::signOut()
{
    co_await leaveVoiceChannel();
}

void VoiceService::resetAll()
{
    m_state.voice.resetAll();
}

// Stored records.

void VoiceService::writeResume(const Target& target)
{
    // Nothing is stored without a signed-in user. For a channel the server id is stored too, and
    // it is nullopt when the channel is not in the loaded servers.
    const QString userId = signedInUserId();
    if (userId.isEmpty())
        return;
    m_session.setItem(
        state::storage_keys::kVoiceResume,
        session::writeResumeRecord(
            {target.scope, target.roomId,
             target.scope == VoiceScope::Channel ? serverOfChannel(target.roomId) : std::nullopt,
             userId}));
}

void VoiceService::clearResume()
{
    m_session.removeItem(state::storage_keys::kVoiceResume);
}

std::optional<session::VoiceResumeRecord> VoiceService::resumeRecord() const
{
    const auto text = m_session.getItem(state::storage_keys::kVoiceResume);
    if (!text)
        return std::nullopt;
    auto record = session::readResumeRecord(*text);
    // A record that is unreadable or belongs to another user is ignored but left in storage.
    if (!record || record->userId != signedInUserId())
        return std::nullopt;
    return record;
}

// Rosters.

QList<service::VoiceParticipant> VoiceService::channel(const QString& channelId) const
{
    // The store's members come back as service participants, without mute or speaking flags.
    QList<service::VoiceParticipant> out;
    for (const VoiceMember& m : m_state.voice.channelParticipants(channelId))
        out.append(participantFrom(m));
    return out;
}

QList<service::VoiceParticipant> VoiceService::conversation(const QString& conversationId) const
{
    QList<service::VoiceParticipant> out;
    for (const VoiceMember& m : m_state.voice.conversationParticipants(conversationId))
        out.append(participantFrom(m));
    return out;
}

void VoiceService::setConversationSnapshot(
    const QHash<QString, QList<service::VoiceParticipant>>& rosters)
{
    // Every key gets an entry even when it has no participants, and the key list is passed too, so
    // the store knows which conversations the snapshot covers.
    QHash<QString, QList<VoiceMember>> members;
    for (auto it = rosters.begin(); it != rosters.end(); ++it) {
        QList<VoiceMember>& list = members[it.key()];
        for (const auto& p : it.value())
            list.append(memberFrom(p));
    }
    m_state.voice.setConversationParticipantsSnapshot(rosters.keys(), members);
}

std::optional<QString> VoiceService::activeChannelId() const
{
    // Filtered by scope, so a channel id left over under another scope is not reported.
    return m_state.voice.activeScope() == VoiceScope::Channel ? m_state.voice.activeChannelId()
                                                              : std::nullopt;
}

std::optional<QString> VoiceService::activeConversationId() const
{
    return m_state.voice.activeScope() == VoiceScope::Conversation
               ? m_state.voice.activeConversationId()
               : std::nullopt;
}

void VoiceService::upsertChannelParticipant(const QString& channelId,
                                            const realtime::VoiceRosterEntry& participant)
{
    m_state.voice.upsertChannelParticipant(channelId, memberFrom(participant));
}

void VoiceService::removeChannelParticipant(const QString& channelId, const QString& userId)
{
    m_state.voice.removeChannelParticipant(channelId, userId);
}

void VoiceService::upsertConversationParticipant(const QString& conversationId,
                                                 const realtime::VoiceRosterEntry& participant)
{
    m_state.voice.upsertConversationParticipant(conversationId, memberFrom(participant));
}

void VoiceService::removeConversationParticipant(const QString& conversationId,
                                                 const QString& userId)
{
    m_state.voice.removeConversationParticipant(conversationId, userId);
}

void VoiceService::setServerChannelRosters(const QStringList& voiceChannelIds,
                                           const QList<service::VoiceChannelPresence>& presence)
{
    QHash<QString, QList<VoiceMember>> rosters;
    // Presence entries with the same channelId add to one list; ids in voiceChannelIds without any
    // presence get no list in rosters.
    for (const auto& entry : presence) {
        QList<VoiceMember>& list = rosters[entry.channelId];
        for (const auto& p : entry.participants)
            list.append(memberFrom(p));
    }
    m_state.voice.setChannelParticipantsSnapshot(voiceChannelIds, rosters);
}

void VoiceService::addParticipant(const realtime::VoiceRosterEntry& participant)
{
    // Roster events only count while in a session; without an active scope they are dropped.
    if (m_state.voice.activeScope())
        m_state.voice.addParticipant(memberFrom(participant));
}

void VoiceService::removeParticipant(const QString& userId)
{
    if (m_state.voice.activeScope())
        m_state.voice.removeParticipant(userId);
}

void VoiceService::updateUserProfile(const QString& userId, const state::ProfilePatch& patch)
{
    // Only the name and avatar from the patch reach the voice rosters.
    m_state.voice.updateUserProfile(
        userId, {.displayName = patch.displayName, .avatarUrl = patch.avatarUrl});
}

QCoro::Task<> VoiceService::refreshConversationVoiceParticipants(QString conversationId)
{
    QPointer<VoiceService> self = this;
    auto roster = co_await service::conversationApi::getVoiceParticipants(m_api, conversationId);
    if (!self || m_closing)
        co_return;
    QList<VoiceMember> members;
    if (roster.ok()) {
        for (const auto& p : roster.value())
            members.append(memberFrom(p));
    }
    // A failed read empties that roster.
    m_state.voice.conversationRoster(conversationId).replace(members);
}

QCoro::Task<service::Result<service::Done>>
VoiceService::pingConversationVoice(QString conversationId)
{
    co_return co_await service::conversationApi::pingVoice(m_api, conversationId);
}

QCoro::Task<bool> VoiceService::callConversation(QString conversationId, bool group)
{
    QPointer<VoiceService> self = this;
    // The conversation is joined only when not already in its call.
    if (!m_room || activeConversationId() != conversationId) {
        // A join that fails has said so itself.
        const bool joined = co_await joinConversationVoice(conversationId);
        if (!self || !joined)
            co_return false;
    }
    const auto rang = co_await pingConversationVoice(conversationId);
    if (!self || m_closing)
        co_return false;
    if (!rang.ok()) {
        if (!rang.error().signedOut)
            m_state.toasts.error(service::errorMessage(
                rang.error(), QStringLiteral("social.callNotificationFailed")));
        co_return false;
    }
    // The roster is read again only after a successful ring.
    co_await refreshConversationVoiceParticipants(conversationId);
    if (!self)
        co_return true;
    m_state.toasts.success(
        i18n::translate(group ? QStringLiteral("social.conversationCenter.groupCallSent")
                              : QStringLiteral("social.conversationCenter.directCallSent")));
    co_return true;
}

void VoiceService::syncServerVoiceMuteState(const QString& serverId, bool isMuted)
{
    // Acts only while in a room on that server.
    if (!m_room || joinedServerId() != serverId)
        return;
    // A server mute forces the store's muted flag and tells the user they can still listen; an
    // unmute leaves the flag as it is and only reruns the enable rules.
    if (isMuted) {
        m_state.voice.setMuted(true);
        m_state.toasts.info(
            i18n::translate(QStringLiteral("voice.service.serverMutedStillListening")));
    }
    applyEnableRules();
}

} // namespace parlino::actions
