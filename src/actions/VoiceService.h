#pragma once

// The interface's voice session: at most one room (a voice channel or a conversation's call),
// its participants mirrored into VoiceStore, remote audio with per-member volume, local mute
// and deafen, the microphone and its rules, the leave requests owed to the service (kept until
// sent) and the record that lets a restarted interface rejoin. Also the voice side hub events
// reach. The media stack is loaded on the first join, never before.

#include "actions/voice/VoiceRecords.h"
#include "realtime/events/VoiceEventSink.h"
#include "service/Result.h"
#include "state/VoiceStore.h"
#include "voice/api/MediaStack.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace parlino::service {
class ApiClient;
}
namespace parlino::state {
class AppState;
class LocalStorage;
class SessionStorage;
class SettingsStore;
} // namespace parlino::state
namespace parlino::voice {
class VoiceRoom;
}

namespace parlino::actions {

class VoiceService : public QObject, public realtime::VoiceEventSink
{
    Q_OBJECT

public:
    struct Setup
    {
        // The media stack, loaded on first use; null with the reason when it cannot be.
        std::function<voice::MediaStack*(QString* error)> loadMedia;
        voice::AudioSetup audio;
        voice::MediaStack::RoomOptions roomOptions;
        // The bytes of a sound asset ("/sounds/voice/join.wav"); empty plays nothing.
        std::function<QByteArray(const QString& path)> readSound;
        // Whether the machine is online; without it always.
        std::function<bool()> online;
    };

    VoiceService(service::ApiClient& api, state::AppState& state, state::SettingsStore& settings,
                 state::LocalStorage& local, state::SessionStorage& session, Setup setup,
                 QObject* parent = nullptr);
    ~VoiceService() override;

    state::VoiceStore& store();

    // Joins; a join of the room already active does nothing. Single-flight: the same room
    // asked again while joining awaits that join; another room waits for it, then replaces it
    // (the last request wins; a superseded one does nothing). True once in the room.
    QCoro::Task<bool> joinChannel(QString channelId);
    QCoro::Task<bool> joinConversationVoice(QString conversationId);
    // Leaves whatever room is active (or being joined), with the leave sound.
    QCoro::Task<> leaveActiveVoiceSession(bool playSound = true);
    QCoro::Task<> leaveConversationVoice() { return leaveActiveVoiceSession(); }
    // The conversation view's call button: joins unless already in this conversation's call,
    // rings the others, reads the roster again, and says how it went. True when it rang.
    QCoro::Task<bool> callConversation(QString conversationId, bool group);
    // Rings the other members; failures pass to the caller.
    QCoro::Task<service::Result<service::Done>> pingConversationVoice(QString conversationId);

    void toggleMute();
    void toggleDeafen();
    // The push-to-talk key went down or up.
    void setPushToTalkInput(bool pressed);

    // Sends the signed-in user's queued leaves, oldest first; single-flight with one rerun.
    QCoro::Task<> flushPendingLeaves();
    // The room the stored record names, for the signed-in user only.
    std::optional<session::VoiceResumeRecord> resumeRecord() const;
    // The interface is going away without the user leaving (a restart): the room is dropped,
    // no leave is sent, the resume record stays. Pending work ends.
    void dropForRestart();
    void clearResumeRecord() { clearResume(); }
    // Sign-out: leave the room, then reset every voice field.
    QCoro::Task<> signOut();
    void resetAll();

    // The room, for tests and the voice views; null outside a room.
    voice::VoiceRoom* currentRoom() const { return m_room.get(); }
    voice::MediaStack* mediaStack() const { return m_media; }
    bool pushToTalkPressed() const { return m_pushToTalkPressed; }
    bool manualMute() const { return m_manualMute; }

    // What the roster views read.
    QList<service::VoiceParticipant> channel(const QString& channelId) const;
    QList<service::VoiceParticipant> conversation(const QString& conversationId) const;
    void setConversationSnapshot(const QHash<QString, QList<service::VoiceParticipant>>& rosters);
    void reset() { resetAll(); }

    // realtime::VoiceEventSink.
    std::optional<QString> activeChannelId() const override;
    std::optional<QString> activeConversationId() const override;
    void upsertChannelParticipant(const QString& channelId,
                                  const realtime::VoiceRosterEntry& participant) override;
    void removeChannelParticipant(const QString& channelId, const QString& userId) override;
    void upsertConversationParticipant(const QString& conversationId,
                                       const realtime::VoiceRosterEntry& participant) override;
    void removeConversationParticipant(const QString& conversationId,
                                       const QString& userId) override;
    void setServerChannelRosters(const QStringList& voiceChannelIds,
                                 const QList<service::VoiceChannelPresence>& presence) override;
    void addParticipant(const realtime::VoiceRosterEntry& participant) override;
    void removeParticipant(const QString& userId) override;
    void updateUserProfile(const QString& userId, const state::ProfilePatch& patch) override;
    QCoro::Task<> leaveVoiceChannel() override;
    QCoro::Task<service::Result<service::Done>> joinVoiceChannel(QString channelId) override;
    void syncServerVoiceMuteState(const QString& serverId, bool isMuted) override;
    QCoro::Task<> refreshConversationVoiceParticipants(QString conversationId) override;

signals:
    void channelsChanged();
    void conversationsChanged();

private:
    struct Target
    {
        state::VoiceScope scope;
        QString roomId;
        friend bool operator==(const Target&, const Target&) = default;
    };
    struct Flight
    {
        Target target;
        QString userId;
        bool done = false;
        bool joined = false;
        // A leave or sign-out came while joining: the join only sends its leave.
        bool cancelled = false;
        // The media connection failed or ended while connecting.
        bool connectFailed = false;
        QString connectError;
        voice::VoiceRoom* room = nullptr;
    };

    // Plain parameters: GCC 12 destroys an aggregate coroutine parameter twice.
    QCoro::Task<bool> join(state::VoiceScope scope, QString roomId);
    // A join settled, a room changed state or the service is closing: waiters look again.
    // Resumed directly, so no resumption can arrive after the awaiting frame is gone.
    struct SettleAwaiter
    {
        VoiceService* service;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiter)
        {
            service->m_settleWaiters.push_back(waiter);
        }
        void await_resume() const noexcept {}
    };
    SettleAwaiter nextSettle() { return {this}; }
    void notifySettled();
    QCoro::Task<bool> runJoin(std::shared_ptr<Flight> flight);
    QCoro::Task<bool> waitForConnect(std::shared_ptr<Flight> flight);
    void failJoin(const Flight& flight, const QString& why, bool toast,
                  const service::ApiError* error = nullptr);
    QCoro::Task<> leaveRoom(bool withSound, bool endJoin);
    QCoro::Task<> sendLeave(state::VoiceScope scope, QString roomId, QString userId);
    void queueLeave(const Target& target, const QString& userId);
    void scheduleFlush();
    QCoro::Task<> runFlush();
    void writeResume(const Target& target);
    void clearResume();
    QString signedInUserId() const;
    std::optional<Target> activeTarget() const;
    std::optional<QString> serverOfChannel(const QString& channelId) const;
    std::optional<QString> joinedServerId() const;
    bool isOwnServerMuted() const;

    // The room and its people.
    void wireRoom(voice::VoiceRoom& room);
    void onParticipantConnected(const QString& identity);
    void onParticipantDisconnected(const QString& identity);
    void onActiveSpeakers(const QStringList& identities);
    void onTracksChanged(const QString& identity);
    void onQuality(const QString& identity, voice::livekit::ConnectionQuality quality);
    void onRoomDisconnected();
    state::VoiceMember memberOf(const voice::livekit::Participant& participant) const;
    void refreshFlags(const voice::livekit::Participant& participant);
    static bool microphoneOn(const voice::livekit::Participant& participant);
    void addRemote(const voice::livekit::Participant& participant);
    // Drops the room without telling anyone; the caller decides about the service.
    void releaseRoom();
    void playSound(const QString& path);

    // Remote audio.
    void attachRemote(const QString& identity);
    void detachRemote(const QString& identity);
    void applyVolumes();
    double volumeOf(const QString& userId) const;
    void tickSpeaking();

    // The microphone.
    bool microphoneAllowed() const;
    void applyEnableRules();
    bool ensureMicrophone();
    void applyEnabledState(bool wanted);
    void refreshPipeline();
    void resetMicrophoneIntent();
    void releaseMicrophone();
    void applyAudioSettings();

    service::ApiClient& m_api;
    state::AppState& m_state;
    state::SettingsStore& m_settings;
    state::LocalStorage& m_local;
    state::SessionStorage& m_session;
    Setup m_setup;
    voice::MediaStack* m_media = nullptr;
    std::unique_ptr<voice::VoiceRoom> m_room;
    std::shared_ptr<Flight> m_flight;
    // The newest join asked for: an older one still waiting gives way to it.
    quint64 m_joinRequest = 0;
    quint64 m_sessionGeneration = 0;
    bool m_closing = false;
    std::vector<std::coroutine_handle<>> m_settleWaiters;

    // Remote people whose audio is attached (volume applied, detector running).
    QSet<QString> m_attached;
    QTimer m_speakingTick;

    bool m_microphonePublished = false;
    std::optional<bool> m_appliedMicrophone;
    bool m_manualMute = false;
    bool m_pushToTalkPressed = false;
    bool m_enableWanted = false;
    bool m_enableRunning = false;
    std::optional<bool> m_publishedNoiseSuppression;
    bool m_refreshWanted = false;
    bool m_refreshRunning = false;
    bool m_localSpeakingOn = false;

    QHash<QString, QByteArray> m_sounds;
    QTimer m_flushTimer;
    bool m_flushRunning = false;
    bool m_flushAgain = false;
};

} // namespace parlino::actions
