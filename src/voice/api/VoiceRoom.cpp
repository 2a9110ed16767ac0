#include "voice/api/VoiceRoom.h"

namespace parlino::voice {

class VoiceRoom::Events final : public RoomEvents
{
public:
    explicit Events(VoiceRoom& room)
        : m_room(room)
    {}

    void stateChanged(RoomState state) override { emit m_room.stateChanged(state); }
    void connectFailed(const QString& error) override { emit m_room.connectFailed(error); }
    void disconnected(const QString& reason) override { emit m_room.disconnected(reason); }
    void participantConnected(const QString& identity) override
    {
        emit m_room.participantConnected(identity);
    }
    void participantDisconnected(const QString& identity) override
    {
        emit m_room.participantDisconnected(identity);
    }
    void activeSpeakersChanged(const QStringList& identities) override
    {
        emit m_room.activeSpeakersChanged(identities);
    }
    void connectionQualityChanged(const QString& identity,
                                  livekit::ConnectionQuality quality) override
    {
        emit m_room.connectionQualityChanged(identity, quality);
    }
    void tracksChanged(const QString& identity) override { emit m_room.tracksChanged(identity); }

private:
    VoiceRoom& m_room;
};

VoiceRoom::VoiceRoom(MediaStack& stack, const MediaStack::RoomOptions& options, QObject* parent)
    : QObject(parent)
    , m_events(std::make_unique<Events>(*this))
    , m_link(stack.createRoom(*m_events, options))
{}

VoiceRoom::~VoiceRoom() = default;

bool VoiceRoom::connectToRoom(const QString& url, const QString& token)
{
    return m_link->connectToRoom(url, token);
}

void VoiceRoom::disconnectFromRoom()
{
    m_link->disconnectFromRoom();
}

RoomState VoiceRoom::state() const
{
    return m_link->state();
}

livekit::Participant VoiceRoom::localParticipant() const
{
    return m_link->localParticipant();
}

QList<livekit::Participant> VoiceRoom::remoteParticipants() const
{
    return m_link->remoteParticipants();
}

void VoiceRoom::setVolume(const QString& identity, livekit::TrackSource source, double volume)
{
    m_link->setVolume(identity, source, volume);
}

double VoiceRoom::volume(const QString& identity, livekit::TrackSource source) const
{
    return m_link->volume(identity, source);
}

} // namespace parlino::voice
