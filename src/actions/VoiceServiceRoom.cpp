// The room's events, remote audio, the microphone and its rules.

#include "actions/VoiceService.h"
#include "actions/voice/MicrophoneRules.h"
#include "actions/voice/VoiceLog.h"
#include "i18n/Dictionary.h"
#include "state/AppState.h"
#include "state/settings/SettingsStore.h"
#include "voice/api/VoiceRoom.h"

namespace parlino::actions {

// Defines the category that VoiceLog.h declares; the microphone recovery warning below logs under
// it.
Q_LOGGING_CATEGORY(lcVoiceSession, "parlino.voice.session")

using state::VoiceMember;
using voice::livekit::Participant;
using voice::livekit::TrackSource;

void VoiceService::wireRoom(voice::VoiceRoom& room)
{
    using voice::VoiceRoom;
    connect(&room, &VoiceRoom::stateChanged, this, [this](voice::RoomState) { notifySettled(); });
    connect(&room, &VoiceRoom::connectFailed, this, [this](const QString& error) {
        // Only a pending attempt on the current room takes the error; a finished attempt or one
        // for a replaced room is left unchanged, and notifySettled runs in either case.
        if (m_flight && !m_flight->done && m_flight->room == m_room.get()) {
            m_flight->connectFailed = true;
            m_flight->connectError = error;
        }
        notifySettled();
    });
    connect(&room, &VoiceRoom::disconnected, this, [this](const QString& reason) {
        // A disconnect during the attempt counts as a failed connect and skips the teardown in
        // onRoomDisconnected; after the attempt it ends the session.
        if (m_flight && !m_flight->done && m_flight->room == m_room.get()) {
            m_flight->connectFailed = true;
            m_flight->connectError = reason;
            notifySettled();
            return;
        }
        onRoomDisconnected();
    });
    connect(&room, &VoiceRoom::participantConnected, this, &VoiceService::onParticipantConnected);
    connect(&room, &VoiceRoom::participantDisconnected, this,
            &VoiceService::onParticipantDisconnected);
    connect(&room, &VoiceRoom::activeSpeakersChanged, this, &VoiceService::onActiveSpeakers);
    connect(&room, &VoiceRoom::tracksChanged, this, &VoiceService::onTracksChanged);
    connect(&room, &VoiceRoom::connectionQualityChanged, this, &VoiceService::onQuality);
}

VoiceMember VoiceService::memberOf(const Participant& participant) const
{
    const state::VoiceStore& voice = m_state.voice;
    VoiceMember member;
    member.userId = participant.identity;
    // An empty name shows the identity instead.
    member.displayName = participant.name.isEmpty() ? participant.identity : participant.name;
    const VoiceMember* known = voice.participants().find(participant.identity);
    // Without a stored member, the avatar comes from the active channel's roster, or from the
    // active conversation's when there is no channel. The loop has no break, so the last matching
    // entry wins.
    if (!known && voice.activeChannelId()) {
        const auto roster = voice.channelParticipants(*voice.activeChannelId());
        for (const VoiceMember& m : roster) {
            if (m.userId == participant.identity)
                member.avatarUrl = m.avatarUrl;
        }
    } else if (!known && voice.activeConversationId()) {
        const auto roster = voice.conversationParticipants(*voice.activeConversationId());
        for (const VoiceMember& m : roster) {
            if (m.userId == participant.identity)
                member.avatarUrl = m.avatarUrl;
        }
    }
    if (known)
        member.avatarUrl = known->avatarUrl;
    // As a last fallback, the signed-in user's own account avatar is used when nothing else gave
    // one.
    if (!member.avatarUrl && participant.identity == signedInUserId())
        member.avatarUrl = m_state.auth.user()->avatarUrl;
    // A participant with no microphone track counts as muted.
    member.isMuted = !microphoneOn(participant);
    member.isSpeaking = participant.speaking;
    return member;
}

bool VoiceService::microphoneOn(const Participant& participant)
{
    const auto* mic = participant.trackBySource(TrackSource::Microphone);
    return mic && !mic->muted;
}

void VoiceService::refreshFlags(const Participant& participant)
{
    // Speaking is forced false while muted, so a muted participant never shows as speaking even
    // when the room reports it.
    const bool muted = !microphoneOn(participant);
    m_state.voice.updateParticipant(
        participant.identity, {.isMuted = muted, .isSpeaking = !muted && participant.speaking});
}

void VoiceService::addRemote(const Participant& participant)
{
    m_state.voice.addParticipant(memberOf(participant));
    // Overwrites the speaking flag that memberOf took raw with the mute-gated one, then attaches
    // audio; while deafened the attach does nothing.
    refreshFlags(participant);
    attachRemote(participant.identity);
}

void VoiceService::onParticipantConnected(const QString& identity)
{
    if (!m_room)
        return;
    // An identity not among the remote participants is ignored and no join sound plays.
    for (const Participant& remote : m_room->remoteParticipants()) {
        if (remote.identity == identity) {
            addRemote(remote);
            playSound(QStringLiteral("/sounds/voice/join.wav"));
            return;
        }
    }
}

void VoiceService::onParticipantDisconnected(const QString& identity)
{
    if (!m_room)
        return;
    // Audio is detached before the member leaves the store; the leave sound plays even for an
    // identity that was never added.
    detachRemote(identity);
    m_state.voice.removeParticipant(identity);
    playSound(QStringLiteral("/sounds/voice/out.wav"));
}

void VoiceService::onActiveSpeakers(const QStringList& identities)
{
    for (const VoiceMember& member : m_state.voice.participants().members()) {
        // Only stored members are considered, muted members never count as speaking, and a flag is
        // written only when it changes.
        const bool speaking = !member.isMuted && identities.contains(member.userId);
        if (member.isSpeaking != speaking)
            m_state.voice.updateParticipant(member.userId, {.isSpeaking = speaking});
    }
}

void VoiceService::onTracksChanged(const QString& identity)
{
    if (!m_room)
        return;
    const Participant local = m_room->localParticipant();
    // Local track changes only refresh the local flags; the local user is never attached as remote
    // audio.
    if (identity == local.identity) {
        refreshFlags(local);
        return;
    }
    for (const Participant& remote : m_room->remoteParticipants()) {
        if (remote.identity != identity)
            continue;
        refreshFlags(remote);
        // A participant first seen through its tracks is attached then.
        if (!m_attached.contains(identity)) {
            if (!m_state.voice.participants().find(identity))
                m_state.voice.addParticipant(memberOf(remote));
            // While deafened, attachRemote returns before recording the identity, so the attach is
            // tried again on later track changes.
            attachRemote(identity);
        }
    }
}

void VoiceService::onQuality(const QString& identity, voice::livekit::ConnectionQuality quality)
{
    if (!m_room || identity != m_room->localParticipant().identity)
        return;
    using voice::livekit::ConnectionQuality;
    static const QHash<int, QString> names{
        {int(ConnectionQuality::Excellent), QStringLiteral("excellent")},
        {int(ConnectionQuality::Good), QStringLiteral("good")},
        {int(ConnectionQuality::Poor), QStringLiteral("poor")},
        {int(ConnectionQuality::Lost), QStringLiteral("lost")}};
    // Only the local participant's quality is stored; a value missing from the table becomes
    // unknown.
    m_state.voice.setConnectionQuality(names.value(int(quality), QStringLiteral("unknown")));
}

void VoiceService::onRoomDisconnected()
{
    if (!m_room)
        return;
    // Ended by the media server or the network: cleaned up here only. The service is not told
    // and the resume record stays, so a restarted interface rejoins.
    m_localSpeakingOn = false;
    releaseMicrophone();
    releaseRoom();
    // Clears hand mute and push-to-talk so the next room does not inherit them.
    resetMicrophoneIntent();
    m_state.voice.resetConnection();
    notifySettled();
}

void VoiceService::playSound(const QString& path)
{
    if (!m_media || !m_setup.readSound)
        return;
    // Read once per interface, played as often as people come and go.
    auto cached = m_sounds.find(path);
    // An empty read is cached too, so a missing file is not read again and never plays.
    if (cached == m_sounds.end())
        cached = m_sounds.insert(path, m_setup.readSound(path));
    const QByteArray& wav = *cached;
    if (!wav.isEmpty())
        m_media->playSound(wav, m_settings.roomSoundEffectsVolume() / 100.0);
}

// Remote audio.

double VoiceService::volumeOf(const QString& userId) const
{
    // Only a channel room has a server; in a conversation serverId is empty and remoteVolume gives
    // 1.0.
    const auto serverId =
        m_state.voice.activeScope() == state::VoiceScope::Channel ? joinedServerId() : std::nullopt;
    // A channel whose server is not known plays everyone as they are.
    return session::remoteVolume(serverId, userId, m_settings.localMutedUsersByServer(),
                                 m_settings.memberVolumesByServer());
}

void VoiceService::attachRemote(const QString& identity)
{
    // Nothing is attached while deafened; toggleDeafen attaches everyone again when deafening
    // ends.
    if (!m_room || m_state.voice.isDeafened())
        return;
    const double volume = volumeOf(identity);
    m_room->setVolume(identity, TrackSource::Microphone, volume);
    m_room->setVolume(identity, TrackSource::ScreenShareAudio, volume);
    // The detector lets tickSpeaking read this person's speaking state, and m_attached lets
    // applyVolumes find them later.
    m_room->link().startSpeakingDetector(identity);
    m_attached.insert(identity);
}

void VoiceService::detachRemote(const QString& identity)
{
    if (!m_room)
        return;
    // Silences the person rather than leaving the room: both sources go to 0.
    m_room->setVolume(identity, TrackSource::Microphone, 0.0);
    m_room->setVolume(identity, TrackSource::ScreenShareAudio, 0.0);
    m_room->link().stopSpeakingDetector(identity);
    m_attached.remove(identity);
    // Cleared here because tickSpeaking skips identities without a detector, so the flag would
    // otherwise stay set.
    m_state.voice.updateParticipant(identity, {.isSpeaking = false});
}

void VoiceService::applyVolumes()
{
    if (!m_room)
        return;
    // Only attached identities are updated, so nothing becomes audible while deafened.
    for (const QString& identity : std::as_const(m_attached)) {
        const double volume = volumeOf(identity);
        m_room->setVolume(identity, TrackSource::Microphone, volume);
        m_room->setVolume(identity, TrackSource::ScreenShareAudio, volume);
    }
}

void VoiceService::tickSpeaking()
{
    if (!m_room)
        return;
    state::VoiceStore& voice = m_state.voice;
    const QString localId = m_room->localParticipant().identity;
    // A flag is written only when it differs, so a steady room writes nothing.
    for (const VoiceMember& member : voice.participants().members()) {
        bool speaking = false;
        if (member.userId == localId) {
            // Local speaking is polled only while m_localSpeakingOn is set; otherwise the local
            // flag is left as it is.
            if (!m_localSpeakingOn)
                continue;
            speaking = !member.isMuted && m_media->isLocalSpeaking(member.isMuted);
        } else {
            // Remote members without a detector, such as everyone while deafened, are skipped.
            if (!m_room->link().hasSpeakingDetector(member.userId))
                continue;
            speaking = !member.isMuted && m_room->link().isSpeaking(member.userId);
        }
        if (speaking != member.isSpeaking)
            voice.updateParticipant(member.userId, {.isSpeaking = speaking});
    }
}

void VoiceService::toggleDeafen()
{
    if (!m_room)
        return;
    state::VoiceStore& voice = m_state.voice;
    const bool deafened = !voice.isDeafened();
    // The store is updated first because applyEnableRules and attachRemote both read isDeafened.
    voice.setDeafened(deafened);
    m_media->setDeafened(deafened);
    const QString localId = m_room->localParticipant().identity;
    if (deafened)
        voice.updateParticipant(localId, {.isSpeaking = false});
    // Deafening turns the microphone off through microphoneEnabled; undeafening lets the other
    // rules decide again.
    applyEnableRules();
    for (const Participant& remote : m_room->remoteParticipants()) {
        if (deafened)
            detachRemote(remote.identity);
        else
            attachRemote(remote.identity);
    }
}

// The microphone.

bool VoiceService::microphoneAllowed() const
{
    return m_room && m_state.voice.canPublishMicrophone();
}

void VoiceService::toggleMute()
{
    if (!m_room)
        return;
    // Each refusal shows a toast and leaves m_manualMute unchanged.
    if (isOwnServerMuted()) {
        m_state.toasts.info(i18n::translate(QStringLiteral("voice.service.serverMutedBlocked")));
        return;
    }
    if (!m_state.voice.canPublishMicrophone()) {
        m_state.toasts.info(i18n::translate(QStringLiteral("voice.service.noSpeakPermission")));
        return;
    }
    // Only the intent flips, and the rules decide the result. For example, unmuting by hand in
    // push-to-talk mode keeps the mic off until the key is down.
    m_manualMute = !m_manualMute;
    applyEnableRules();
}

void VoiceService::setPushToTalkInput(bool pressed)
{
    m_pushToTalkPressed = pressed;
    applyEnableRules();
}

void VoiceService::applyEnableRules()
{
    if (!m_room)
        return;
    m_enableWanted = true;
    // One loop at a time; a request during a pass runs one more pass.
    if (m_enableRunning)
        return;
    m_enableRunning = true;
    // The loop also stops if a pass loses the room.
    while (m_enableWanted && m_room) {
        m_enableWanted = false;
        ensureMicrophone();
        // For example, not deafened, not muted by hand, not server-muted, in push-to-talk mode
        // with the key up gives false, so the mic is disabled.
        applyEnabledState(session::microphoneEnabled(
            {.deafened = m_state.voice.isDeafened(),
             .manualMute = m_manualMute,
             .serverMuted = isOwnServerMuted(),
             .pushToTalkMode = m_settings.voiceActivationMode() == QLatin1String("push-to-talk"),
             .pushToTalkPressed = m_pushToTalkPressed}));
    }
    m_enableRunning = false;
}

bool VoiceService::ensureMicrophone()
{
    if (!microphoneAllowed())
        return false;
    voice::RoomLink& link = m_room->link();
    // Publishes again when the publication is gone, for example after releaseMicrophone.
    if (!link.isMicrophonePublished()) {
        if (!link.publishMicrophone(false)) {
            qCWarning(lcVoiceSession) << "[voice] microphone recovery failed";
            // Clears m_microphonePublished, so applyEnabledState then shows the local user muted.
            releaseMicrophone();
            return false;
        }
        // The new publication is recorded as off, so applyEnabledState enables it when the rules
        // want it on.
        m_appliedMicrophone = false;
    }
    m_microphonePublished = true;
    return true;
}

void VoiceService::applyEnabledState(bool wanted)
{
    state::VoiceStore& voice = m_state.voice;
    const QString localId = m_room->localParticipant().identity;
    // Without a publication, the local user is shown muted and not speaking whatever the rules
    // say.
    if (!m_microphonePublished) {
        m_appliedMicrophone = false;
        voice.setMuted(true);
        voice.updateParticipant(localId, {.isMuted = true, .isSpeaking = false});
        return;
    }
    // m_appliedMicrophone is empty after a reset, so the first call after one always sends the
    // state; a value equal to wanted means there is nothing to send.
    if (m_appliedMicrophone == wanted)
        return;
    m_room->link().setMicrophoneEnabled(wanted);
    m_appliedMicrophone = wanted;
    voice.setMuted(!wanted);
    if (wanted)
        voice.updateParticipant(localId, {.isMuted = false});
    else
        voice.updateParticipant(localId, {.isMuted = true, .isSpeaking = false});
}

void VoiceService::refreshPipeline()
{
    if (!m_room || !m_media)
        return;
    if (!microphoneAllowed())
        m_refreshWanted = false;
    // RNNoise switches inside the capture path, so a refresh never touches the publication. The
    // loop still ends on the latest setting when toggles arrive while it runs.
    if (m_refreshRunning) {
        m_refreshWanted = true;
        return;
    }
    m_refreshRunning = true;
    // Runs again when a nested call asked for another pass or the setting changed during
    // setNoiseSuppression.
    do {
        m_refreshWanted = false;
        const bool wanted = m_settings.noiseSuppressionEnabled();
        m_media->setNoiseSuppression(wanted);
        m_publishedNoiseSuppression = wanted;
    } while (m_refreshWanted ||
             m_publishedNoiseSuppression != m_settings.noiseSuppressionEnabled());
    m_refreshRunning = false;
}

void VoiceService::resetMicrophoneIntent()
{
    m_manualMute = false;
    m_pushToTalkPressed = false;
    m_enableWanted = false;
    // Emptying the applied state makes the next applyEnabledState send its state whatever it is.
    m_appliedMicrophone.reset();
}

void VoiceService::releaseMicrophone()
{
    // Unpublishes only when still published.
    if (m_room && m_room->link().isMicrophonePublished())
        m_room->link().unpublishMicrophone();
    m_microphonePublished = false;
    // Clears the applied and noise-suppression records and any pending passes, so the next publish
    // and refresh start from nothing known.
    m_appliedMicrophone.reset();
    m_publishedNoiseSuppression.reset();
    m_refreshWanted = false;
    m_enableWanted = false;
}

void VoiceService::applyAudioSettings()
{
    if (!m_media)
        return;
    // An unset device id is passed as an empty string.
    m_media->setInputDevice(m_settings.micDeviceId().value_or(QString()));
    m_media->setOutputDevice(m_settings.outputDeviceId().value_or(QString()));
    // Percentages become factors; for example, a gain of 150 gives 1.5.
    m_media->setInputGain(m_settings.inputGain() / 100.0);
    m_media->setOutputVolume(m_settings.outputVolume() / 100.0);
}

} // namespace parlino::actions
