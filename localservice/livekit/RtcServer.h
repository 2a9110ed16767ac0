#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <memory>

class QHttpServer;
class QWebSocket;

namespace ls {

class Clock;
class Signer;

// The local media server: the LiveKit signalling protocol on /rtc of the service port, one
// publisher and one subscriber peer connection per participant, and every published audio
// track forwarded to every other participant of the room.
class RtcServer : public QObject
{
    Q_OBJECT
public:
    struct Timing
    {
        int pingIntervalSeconds = 5;
        int pingTimeoutSeconds = 15;
        // How long a session whose signal connection dropped waits for a resume.
        std::chrono::milliseconds departureTimeout{20000};
        std::chrono::milliseconds speakerInterval{250};
    };

    RtcServer(const Signer& signer, const Clock& clock, QObject* parent = nullptr);
    ~RtcServer() override;

    // Registers the /rtc routes; upgrades then come through accept().
    void attach(QHttpServer& server);
    // Takes a WebSocket whose path is one of the /rtc paths; refuses anything else.
    void accept(std::unique_ptr<QWebSocket> socket);
    static bool isRtcPath(const QString& path);

    void setTiming(const Timing& timing);
    // The server asks the participant to mute or unmute its track of `source` ("microphone",
    // "screen_share", ...). False when there is no such participant or track.
    bool requestMute(const QString& room, const QString& identity, const QString& source,
                     bool muted);
    // Closes every signal connection without a leave, as a network drop would; the sessions
    // wait for a resume.
    void dropSignalConnections();
    int participantCount(const QString& room) const;
    // Ends one participant's media session for good, telling it why. False when there is none.
    bool removeParticipant(const QString& room, const QString& identity);
    // The quality the participant is told it has ("excellent", "good", "poor", "lost"), sent
    // now and kept for later joins. False when there is no such participant.
    bool setConnectionQuality(const QString& room, const QString& identity, const QString& quality);

Q_SIGNALS:
    // A media session ended for good (left, removed, timed out); a resume does not count.
    void participantLeft(const QString& room, const QString& identity);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace ls
