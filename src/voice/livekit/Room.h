#pragma once

#include "voice/livekit/ParticipantRoster.h"
#include "voice/livekit/RoomTypes.h"
#include "voice/livekit/ScreenShareProfile.h"
#include "voice/livekit/SignalClient.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <map>
#include <memory>

namespace parlino::voice::media {
class AudioBackend;
class AudioFrameSink;
class AudioFrameSource;
class LocalAudioTrack;
class MediaEngine;
class PeerSession;
class RemoteAudioTrack;
class RemoteVideoTrack;
class ScreenCapturer;
class VideoFrameSink;
struct IceCandidate;
} // namespace parlino::voice::media

namespace parlino::voice::livekit {

// A LiveKit room: the signal connection plus a publisher and a subscriber peer connection.
// Lives on the GUI thread; everything libwebrtc reports is brought there before it touches the
// room, so every signal is emitted on the GUI thread.
class Room : public QObject
{
    Q_OBJECT

public:
    enum class State { Disconnected, Connecting, Connected, Reconnecting };
    Q_ENUM(State)

    struct Options
    {
        // Media on loopback interfaces: in-process tests and a local server.
        bool allowLoopbackMedia = false;
        // The process's sound hardware for playout; null plays into nothing at real-time pace.
        media::AudioBackend* audioBackend = nullptr;
    };

    explicit Room(QObject* parent = nullptr);
    Room(Options options, QObject* parent = nullptr);
    ~Room() override;

    // False when the address or token cannot be used; connected() or connectFailed() follows.
    bool connectToRoom(const QString& url, const QString& token);
    // Leaves the room; disconnected() follows unless already disconnected.
    void disconnectFromRoom();
    State state() const { return m_state; }

    const Participant& localParticipant() const { return m_roster.local(); }
    QList<Participant> remoteParticipants() const { return m_roster.remotes(); }
    const Participant* remoteParticipant(const QString& identity) const;

    // Publishes audio from `source` as the microphone track (named "microphone", with DTX).
    // The source must outlive the publication or be replaced first.
    bool publishMicrophone(media::AudioFrameSource* source, bool enabled = true);
    void unpublishMicrophone();
    bool isMicrophonePublished() const;
    // Published or being published.
    bool hasMicrophone() const;
    // A disabled microphone sends silence and is muted for everyone else.
    void setMicrophoneEnabled(bool enabled);
    bool isMicrophoneEnabled() const;
    // Swaps the audio behind the published microphone without renegotiating.
    bool replaceMicrophoneSource(media::AudioFrameSource* source);

    // Publishes what `capturer` captures as the screen share, named "screen_share", as one
    // encoding sized and limited by `settings`. The room owns the capturer and starts it now,
    // so a source that cannot be captured ends the share early. False when a share is already
    // published or the room is not connected.
    bool publishScreenShare(std::unique_ptr<media::ScreenCapturer> capturer,
                            const ScreenShareSettings& settings = {});
    void unpublishScreenShare();
    bool isScreenSharePublished() const;

    // Received video of one participant's source goes to `sink` (null stops it). The sink is
    // called on libwebrtc's decoding thread and must outlive its attachment.
    void setVideoSink(const QString& identity, TrackSource source, media::VideoFrameSink* sink);

    // Received audio of one participant's source goes to `sink` (null stops it). The sink is
    // called on the audio thread and must outlive its attachment.
    void setAudioSink(const QString& identity, TrackSource source, media::AudioFrameSink* sink);
    // The same audio before the participant's volume (speaking detection).
    void setAudioTap(const QString& identity, TrackSource source, media::AudioFrameSink* tap);
    // 0 to 2, kept per participant and source and applied to tracks subscribed later too.
    void setVolume(const QString& identity, TrackSource source, double volume);
    double volume(const QString& identity, TrackSource source) const;

Q_SIGNALS:
    void stateChanged(parlino::voice::livekit::Room::State state);
    void connected();
    void connectFailed(const QString& error);
    void reconnecting();
    void reconnected();
    void disconnected(const QString& reason);
    void participantConnected(const QString& identity);
    void participantDisconnected(const QString& identity);
    void trackPublished(const QString& identity,
                        const parlino::voice::livekit::TrackPublication& track);
    void trackUnpublished(const QString& identity,
                          const parlino::voice::livekit::TrackPublication& track);
    void trackMuted(const QString& identity,
                    const parlino::voice::livekit::TrackPublication& track);
    void trackUnmuted(const QString& identity,
                      const parlino::voice::livekit::TrackPublication& track);
    void localTrackPublished(const parlino::voice::livekit::TrackPublication& track);
    void localTrackUnpublished(const parlino::voice::livekit::TrackPublication& track);
    void trackSubscribed(const QString& identity,
                         const parlino::voice::livekit::TrackPublication& track);
    void trackUnsubscribed(const QString& identity,
                           const parlino::voice::livekit::TrackPublication& track);
    void activeSpeakersChanged(const QStringList& identities);
    void connectionQualityChanged(const QString& identity,
                                  parlino::voice::livekit::ConnectionQuality quality);
    // The shared source went away (a closed window, a refused capture); the share has already
    // been unpublished.
    void screenShareEnded(const QString& reason);

private:
    struct Subscription;
    struct Microphone;
    struct ScreenShare;

    void setState(State state);
    void onJoined(const wire::JoinResponse& join);
    void createPeers(const google::protobuf::RepeatedPtrField<wire::ICEServer>& iceServers,
                     bool relayOnly);
    void onSubscriberOffer(const QString& sdp);
    void onPublisherAnswer(const QString& sdp);
    void onTrickle(const QString& candidateInit, wire::SignalTarget target);
    void sendCandidate(const media::IceCandidate& candidate, wire::SignalTarget target);
    void negotiatePublisher();
    void onTrackPublished(const wire::TrackPublishedResponse& response);
    void onRemoteAudioTrack(std::shared_ptr<media::RemoteAudioTrack> track);
    void onRemoteVideoTrack(std::shared_ptr<media::RemoteVideoTrack> track);
    void onRemoteTrackRemoved(const std::string& trackId);
    // Null when the track's publication is not known yet.
    std::unique_ptr<Subscription> subscriptionFor(const std::string& trackId) const;
    void onScreenShareEnded(const QString& reason);
    void addPublishedTracks(wire::SyncState& sync) const;
    void resolvePendingTracks();
    void announce(const std::vector<ParticipantRoster::Event>& events);
    void applyPlayback(Subscription& subscription);
    void onMuteRequested(const QString& trackSid, bool muted);
    void onPeerFailed(const QString& which);
    void startResume(const QString& reason, int reconnectReason);
    void attemptResume();
    void onResumed();
    void finish(const QString& reason);
    void teardownMedia();

    Options m_options;
    State m_state = State::Disconnected;
    SignalClient m_signal;
    ParticipantRoster m_roster;
    std::unique_ptr<media::MediaEngine> m_engine;
    std::unique_ptr<media::PeerSession> m_publisher;
    std::unique_ptr<media::PeerSession> m_subscriber;
    bool m_subscriberPrimary = false;
    bool m_publisherNegotiating = false;
    bool m_publisherRenegotiate = false;
    QString m_lastSubscriberAnswer;
    std::unique_ptr<Microphone> m_microphone;
    std::unique_ptr<ScreenShare> m_screenShare;
    // Keyed by track sid.
    std::map<QString, std::unique_ptr<Subscription>> m_subscriptions;
    std::vector<std::shared_ptr<media::RemoteAudioTrack>> m_unresolvedTracks;
    std::vector<std::shared_ptr<media::RemoteVideoTrack>> m_unresolvedVideoTracks;
    QHash<QString, QHash<int, double>> m_volumes;
    QHash<QString, QHash<int, media::AudioFrameSink*>> m_sinks;
    QHash<QString, QHash<int, media::AudioFrameSink*>> m_taps;
    QHash<QString, QHash<int, media::VideoFrameSink*>> m_videoSinks;
    QTimer m_connectTimeout;
    QTimer m_resumeTimer;
    int m_resumeAttempt = 0;
    int m_resumeReason = wire::RR_UNKNOWN;
};

} // namespace parlino::voice::livekit
