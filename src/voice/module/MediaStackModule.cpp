// The voice module's side of the media stack: rooms over libwebrtc and the sound devices over Qt
// Multimedia, handed to the client through the one exported entry.
#include "media/rtc/SharedObjectSupport.h"
#include "voice/api/MediaStack.h"
#include "voice/device/QtAudioBackend.h"
#include "voice/livekit/Room.h"

#include <QMediaDevices>

namespace parlino::voice {

namespace {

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

QList<AudioDevice> devicesOf(const std::vector<media::AudioDeviceInfo>& described)
{
    QList<AudioDevice> devices;
    devices.reserve(static_cast<qsizetype>(described.size()));
    for (const media::AudioDeviceInfo& device : described)
        devices.append({QString::fromStdString(device.id), QString::fromStdString(device.name),
                        device.isDefault});
    return devices;
}

class ModuleRoom final : public RoomLink
{
public:
    ModuleRoom(RoomEvents& events, const MediaStack::RoomOptions& options)
        : m_room(livekit::Room::Options{.allowLoopbackMedia = options.allowLoopbackMedia})
    {
        using livekit::Room;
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

private:
    livekit::Room m_room;
};

class ModuleStack final : public MediaStack
{
public:
    std::unique_ptr<RoomLink> createRoom(RoomEvents& events, const RoomOptions& options) override
    {
        return std::make_unique<ModuleRoom>(events, options);
    }
    QList<AudioDevice> inputDevices() const override
    {
        return devicesOf(device::describeInputs(QMediaDevices::audioInputs()));
    }
    QList<AudioDevice> outputDevices() const override
    {
        return devicesOf(device::describeOutputs(QMediaDevices::audioOutputs()));
    }
};

} // namespace

} // namespace parlino::voice

extern "C" __attribute__((visibility("default"))) parlino::voice::MediaStack*
parlino_media_stack(int abi)
{
    if (abi != parlino::voice::kMediaStackAbi || !parlino::voice::media::sharedObjectSupportReady())
        return nullptr;
    static parlino::voice::ModuleStack stack;
    return &stack;
}
