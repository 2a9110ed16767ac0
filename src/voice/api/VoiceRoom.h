#pragma once

#include "voice/api/MediaStack.h"

#include <QObject>
#include <memory>

namespace parlino::voice {

// A room of the loaded media stack, reporting as Qt signals.
class VoiceRoom : public QObject
{
    Q_OBJECT

public:
    VoiceRoom(MediaStack& stack, const MediaStack::RoomOptions& options, QObject* parent = nullptr);
    ~VoiceRoom() override;

    bool connectToRoom(const QString& url, const QString& token);
    void disconnectFromRoom();
    RoomState state() const;
    livekit::Participant localParticipant() const;
    QList<livekit::Participant> remoteParticipants() const;
    void setVolume(const QString& identity, livekit::TrackSource source, double volume);
    double volume(const QString& identity, livekit::TrackSource source) const;
    // The microphone and speaking operations.
    RoomLink& link() { return *m_link; }
    const RoomLink& link() const { return *m_link; }

Q_SIGNALS:
    void stateChanged(parlino::voice::RoomState state);
    void connectFailed(const QString& error);
    void disconnected(const QString& reason);
    void participantConnected(const QString& identity);
    void participantDisconnected(const QString& identity);
    void activeSpeakersChanged(const QStringList& identities);
    void connectionQualityChanged(const QString& identity,
                                  parlino::voice::livekit::ConnectionQuality quality);
    void tracksChanged(const QString& identity);

private:
    // The room's events, each emitted as the signal of the same name.
    class Events;
    std::unique_ptr<Events> m_events;
    // Declared last, so it goes first: a room may still report while it disconnects.
    std::unique_ptr<RoomLink> m_link;
};

} // namespace parlino::voice
