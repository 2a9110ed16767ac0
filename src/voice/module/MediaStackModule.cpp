// The voice module's side of the media stack: rooms over libwebrtc and the sound devices over Qt
// Multimedia, handed to the client through the one exported entry.
#include "media/AudioFrameSink.h"
#include "media/rtc/SharedObjectSupport.h"
#include "voice/api/MediaStack.h"
#include "voice/device/QtAudioBackend.h"
#include "voice/livekit/Room.h"
#include "voice/module/ProcessAudio.h"
#include "voice/processing/SpeakingDetector.h"

#include <QMediaDevices>
#include <map>

namespace parlino::voice {

namespace {

// Maps the room's own states one to one; Disconnected, and any value outside the listed cases,
// falls through to RoomState::Disconnected.
RoomState stateOf(livekit::Room::State state)
{
    switch (state) {
    case livekit::Room::State::Connecting:
        return RoomState::Connecting;
    case livekit::Room::State::Connected:
        return RoomState::Connected;
    case livekit::Room::State::Reconnecting:
        return RoomState::Reconnecting;
    case livekit::Room::State::Disconnected:
        break;
    }
    return RoomState::Disconnected;
}

// Keeps the order and default flag of each described device, converting its id and name from UTF-8
// std::string to QString.
QList<AudioDevice> devicesOf(const std::vector<media::AudioDeviceInfo>& described)
{
    QList<AudioDevice> devices;
    devices.reserve(static_cast<qsizetype>(described.size()));
    for (const media::AudioDeviceInfo& device : described)
        devices.append({QString::fromStdString(device.id), QString::fromStdString(device.name),
                        device.isDefault});
    return devices;
}

// One received microphone's level, measured before the participant's volume.
class RemoteDetector final : public media::AudioFrameSink
{
public:
    // Stamps each frame with the time it arrives.
    void onAudioFrame(ConstFrameView frame) override
    {
        m_detector.addSamples(frame, SpeakingDetector::Clock::now());
    }
    // Asked at the time of the query, not at the time of the last frame.
    bool isSpeaking() const { return m_detector.isSpeaking(SpeakingDetector::Clock::now(), false); }

private:
    SpeakingDetector m_detector;
};

// Adapts one livekit::Room to RoomLink: relays its signals to a RoomEvents, owns the speaking
// detectors tapped onto remote microphones, and publishes a microphone source obtained from the
// shared ProcessAudio.
class ModuleRoom final : public RoomLink
{
public:
    // events is captured by reference in every connection, so it must outlive this object; each
    // connection uses m_room as its context and goes when the room does.
    ModuleRoom(RoomEvents& events, const MediaStack::RoomOptions& options, ProcessAudio& audio)
        : m_audio(audio)
        , m_room(livekit::Room::Options{.allowLoopbackMedia = options.allowLoopbackMedia,
                                        .audioBackend = audio.playout()})
    {
        using livekit::Room;
        // One handler for all six remote track signals: the publication is ignored and only the
        // owner's identity is reported.
        const auto tracks = [&events](const QString& identity, const livekit::TrackPublication&) {
            events.tracksChanged(identity);
        };
        QObject::connect(&m_room, &Room::trackPublished, &m_room, tracks);
        QObject::connect(&m_room, &Room::trackUnpublished, &m_room, tracks);
        QObject::connect(&m_room, &Room::trackMuted, &m_room, tracks);
        QObject::connect(&m_room, &Room::trackUnmuted, &m_room, tracks);
        QObject::connect(&m_room, &Room::trackSubscribed, &m_room, tracks);
        QObject::connect(&m_room, &Room::trackUnsubscribed, &m_room, tracks);
        // Local publications report the local participant's identity, read when the signal fires.
        const auto local = [this, &events](const livekit::TrackPublication&) {
            events.tracksChanged(m_room.localParticipant().identity);
        };
        QObject::connect(&m_room, &Room::localTrackPublished, &m_room, local);
        QObject::connect(&m_room, &Room::localTrackUnpublished, &m_room, local);
        QObject::connect(&m_room, &Room::stateChanged, &m_room,
                         [&events](Room::State state) { events.stateChanged(stateOf(state)); });
        QObject::connect(&m_room, &Room::connectFailed, &m_room,
                         [&events](const QString& error) { events.connectFailed(error); });
        QObject::connect(&m_room, &Room::disconnected, &m_room,
                         [&events](const QString& reason) { events.disconnected(reason); });
        QObject::connect(&m_room, &Room::participantConnected, &m_room,
                         [&events](const QString& id) { events.participantConnected(id); });
        QObject::connect(&m_room, &Room::participantDisconnected, &m_room,
                         [&events](const QString& id) { events.participantDisconnected(id); });
        QObject::connect(&m_room, &Room::activeSpeakersChanged, &m_room,
                         [&events](const QStringList& ids) { events.activeSpeakersChanged(ids); });
        QObject::connect(&m_room, &Room::connectionQualityChanged, &m_room,
                         [&events](const QString& id, livekit::ConnectionQuality quality) {
                             events.connectionQualityChanged(id, quality);
                         });
    }

    bool connectToRoom(const QString& url, const QString& token) override
    {
        return m_room.connectToRoom(url, token);
    }
    void disconnectFromRoom() override { m_room.disconnectFromRoom(); }
    RoomState state() const override { return stateOf(m_room.state()); }
    livekit::Participant localParticipant() const override { return m_room.localParticipant(); }
    QList<livekit::Participant> remoteParticipants() const override
    {
        return m_room.remoteParticipants();
    }
    void setVolume(const QString& identity, livekit::TrackSource source, double volume) override
    {
        m_room.setVolume(identity, source, volume);
    }
    double volume(const QString& identity, livekit::TrackSource source) const override
    {
        return m_room.volume(identity, source);
    }

    // Unpublishes and clears every tap while the detectors still exist; afterwards m_room,
    // declared last, is destroyed before m_detectors and m_microphone.
    ~ModuleRoom() override
    {
        m_room.unpublishMicrophone();
        for (const auto& [identity, detector] : m_detectors)
            m_room.setAudioTap(identity, livekit::TrackSource::Microphone, nullptr);
    }

    bool publishMicrophone(bool enabled) override
    {
        // The room is handed a raw pointer; m_microphone keeps ownership.
        return m_room.publishMicrophone(m_microphone.get(), enabled);
    }
    void unpublishMicrophone() override { m_room.unpublishMicrophone(); }
    bool isMicrophonePublished() const override { return m_room.hasMicrophone(); }
    void setMicrophoneEnabled(bool enabled) override { m_room.setMicrophoneEnabled(enabled); }
    bool isMicrophoneEnabled() const override { return m_room.isMicrophoneEnabled(); }

    void startSpeakingDetector(const QString& identity) override
    {
        // A new detector replaces the old one: the tap moves before the old one goes.
        auto detector = std::make_unique<RemoteDetector>();
        m_room.setAudioTap(identity, livekit::TrackSource::Microphone, detector.get());
        // Assigning to an existing key destroys the previous detector, so one identity has at most
        // one.
        m_detectors[identity] = std::move(detector);
    }
    void stopSpeakingDetector(const QString& identity) override
    {
        // Unknown identities are ignored; otherwise the tap is cleared before the detector is
        // erased, so the room never delivers to a freed one.
        const auto it = m_detectors.find(identity);
        if (it == m_detectors.end())
            return;
        m_room.setAudioTap(identity, livekit::TrackSource::Microphone, nullptr);
        m_detectors.erase(it);
    }
    bool isSpeaking(const QString& identity) const override
    {
        const auto it = m_detectors.find(identity);
        // False when no detector runs for this identity.
        return it != m_detectors.end() && it->second->isSpeaking();
    }
    bool hasSpeakingDetector(const QString& identity) const override
    {
        return m_detectors.contains(identity);
    }

private:
    // ModuleStack's own member, shared by every room it creates.
    ProcessAudio& m_audio;
    // Outlives the room, which stops using it when it goes.
    std::unique_ptr<media::AudioFrameSource> m_microphone = m_audio.newMicrophone();
    // The taps point at these: declared before the room, so the room goes first.
    std::map<QString, std::unique_ptr<RemoteDetector>> m_detectors;
    // Built after m_microphone, whose initializer already ran ProcessAudio::build, so the
    // playout() call in the constructor finds the parts in place.
    livekit::Room m_room;
};

// The one MediaStack behind the exported entry: every room it creates shares its ProcessAudio, and
// the audio settings apply to all of them.
class ModuleStack final : public MediaStack
{
public:
    std::unique_ptr<RoomLink> createRoom(RoomEvents& events, const RoomOptions& options) override
    {
        // The room keeps a reference to m_audio, so it must be destroyed before this stack.
        return std::make_unique<ModuleRoom>(events, options, m_audio);
    }
    // Has effect only before the first room builds the audio parts; later calls are ignored.
    void configureAudio(const AudioSetup& setup) override { m_audio.configure(setup); }
    // Device and level setters are stored even before the parts exist and replayed when they are
    // built.
    void setInputDevice(const QString& id) override { m_audio.setInputDevice(id); }
    void setOutputDevice(const QString& id) override { m_audio.setOutputDevice(id); }
    void setNoiseSuppression(bool enabled) override { m_audio.setNoiseSuppression(enabled); }
    bool isNoiseSuppressionActive() const override { return m_audio.isNoiseSuppressionActive(); }
    void setInputGain(double gain) override { m_audio.setInputGain(gain); }
    void setOutputVolume(double volume) override { m_audio.setOutputVolume(volume); }
    void setDeafened(bool deafened) override { m_audio.setDeafened(deafened); }
    bool isLocalSpeaking(bool muted) const override { return m_audio.isLocalSpeaking(muted); }
    void playSound(const QByteArray& wav, double volume) override
    {
        m_audio.playSound(wav, volume);
    }
    // Queries the current device list on every call; nothing is cached.
    QList<AudioDevice> inputDevices() const override
    {
        return devicesOf(device::describeInputs(QMediaDevices::audioInputs()));
    }
    QList<AudioDevice> outputDevices() const override
    {
        return devicesOf(device::describeOutputs(QMediaDevices::audioOutputs()));
    }

private:
    ProcessAudio m_audio;
};

} // namespace

} // namespace parlino::voice

// Hands out a process-wide stack only when the caller's ABI number matches and shared-object
// support is ready; otherwise null. The static is created on the first successful call, every
// later call gets the same pointer, and the caller must not delete it.
extern "C" __attribute__((visibility("default"))) parlino::voice::MediaStack*
parlino_media_stack(int abi)
{
    if (abi != parlino::voice::kMediaStackAbi || !parlino::voice::media::sharedObjectSupportReady())
        return nullptr;
    static parlino::voice::ModuleStack stack;
    return &stack;
}
