#pragma once

// The media stack as the client sees it. libwebrtc, Qt Multimedia and the sound devices live in
// a module loaded on the first voice action (MediaStackLoader), so a client that never joins a
// voice room never maps them. Only these plain interfaces cross between the two: each side
// compiles them itself, neither needs a symbol of the other, and the module stays loaded until
// the process ends. Everything is called and reported on the GUI thread.

#include "voice/api/Participant.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

namespace parlino::voice {

// Raised whenever an interface below changes shape; a module built for another one is refused.
inline constexpr int kMediaStackAbi = 2;
// The module's one exported function: `MediaStack* parlino_media_stack(int abi)`, null when the
// module was built for another abi.
inline constexpr char kMediaStackEntry[] = "parlino_media_stack";

enum class RoomState { Disconnected, Connecting, Connected, Reconnecting };

struct AudioDevice
{
    QString id;
    QString name;
    bool isDefault = false;

    friend bool operator==(const AudioDevice&, const AudioDevice&) = default;
};

// What a room reports, as it happens.
class RoomEvents
{
public:
    virtual void stateChanged(RoomState state) = 0;
    virtual void connectFailed(const QString& error) = 0;
    virtual void disconnected(const QString& reason) = 0;
    virtual void participantConnected(const QString& identity) = 0;
    virtual void participantDisconnected(const QString& identity) = 0;
    virtual void activeSpeakersChanged(const QStringList& identities) = 0;
    virtual void connectionQualityChanged(const QString& identity,
                                          livekit::ConnectionQuality quality) = 0;
    // A track of this participant (the local one included) was published, unpublished, muted,
    // unmuted, subscribed or unsubscribed.
    virtual void tracksChanged(const QString& identity) = 0;

protected:
    ~RoomEvents() = default;
};

// One room: the signal connection and its peer connections.
class RoomLink
{
public:
    virtual ~RoomLink() = default;

    // False when the address or token cannot be used; a state change or connectFailed follows.
    virtual bool connectToRoom(const QString& url, const QString& token) = 0;
    virtual void disconnectFromRoom() = 0;
    virtual RoomState state() const = 0;
    virtual livekit::Participant localParticipant() const = 0;
    virtual QList<livekit::Participant> remoteParticipants() const = 0;
    // 0 to 2 per participant and source, kept for tracks subscribed later too.
    virtual void setVolume(const QString& identity, livekit::TrackSource source, double volume) = 0;
    virtual double volume(const QString& identity, livekit::TrackSource source) const = 0;

    // The process's microphone as the published microphone track. False when the room is not
    // connected or a microphone is already published.
    virtual bool publishMicrophone(bool enabled) = 0;
    virtual void unpublishMicrophone() = 0;
    // Published, or asked for and not yet answered.
    virtual bool isMicrophonePublished() const = 0;
    // Disabled sends nothing and shows the track muted to the others.
    virtual void setMicrophoneEnabled(bool enabled) = 0;
    virtual bool isMicrophoneEnabled() const = 0;
    // A level detector on one participant's received microphone, fed before its volume.
    virtual void startSpeakingDetector(const QString& identity) = 0;
    virtual void stopSpeakingDetector(const QString& identity) = 0;
    // Whether that participant's detector heard voice in the last 180 ms.
    virtual bool isSpeaking(const QString& identity) const = 0;
    virtual bool hasSpeakingDetector(const QString& identity) const = 0;
};

// Where the process's sound comes from and goes to. Fixed by the first room.
struct AudioSetup
{
    // A sine tone instead of the sound card's microphone (tests, headless runs).
    bool toneMicrophone = false;
    // Received audio is mixed at real-time pace and played nowhere.
    bool nullPlayout = false;
};

class MediaStack
{
public:
    struct RoomOptions
    {
        // Media on loopback interfaces: a local server, in-process tests.
        bool allowLoopbackMedia = false;
    };

    // `events` must outlive the room.
    virtual std::unique_ptr<RoomLink> createRoom(RoomEvents& events,
                                                 const RoomOptions& options) = 0;
    virtual QList<AudioDevice> inputDevices() const = 0;
    virtual QList<AudioDevice> outputDevices() const = 0;

    // The process's audio, shared by every room. Ignored once a room exists.
    virtual void configureAudio(const AudioSetup& setup) = 0;
    // Empty ids follow the system default; a running stream switches at once.
    virtual void setInputDevice(const QString& id) = 0;
    virtual void setOutputDevice(const QString& id) = 0;
    // Switches RNNoise inside the capture path; the published track stays as it is.
    virtual void setNoiseSuppression(bool enabled) = 0;
    virtual bool isNoiseSuppressionActive() const = 0;
    // 0 to 2 on the microphone, after echo cancellation, before detection and denoising.
    virtual void setInputGain(double gain) = 0;
    // 0 to 1 on everything played, before the echo canceller sees it.
    virtual void setOutputVolume(double volume) = 0;
    // Playout continues in silence.
    virtual void setDeafened(bool deafened) = 0;
    // The local microphone's detector, on the signal before denoising.
    virtual bool isLocalSpeaking(bool muted) const = 0;
    // Plays a WAV file's bytes once on the chosen output device, 0 to 1.
    virtual void playSound(const QByteArray& wav, double volume) = 0;

protected:
    ~MediaStack() = default;
};

} // namespace parlino::voice

Q_DECLARE_METATYPE(parlino::voice::RoomState)
