/*
 * Shared helpers for voice tests run against a local service. signIn logs a user in with the
 * service's demo password, voiceChannelId looks up a voice channel by name in the control state,
 * and joinVoice chains sign-in and the channel's voice join to collect a room URL and room token,
 * so callers need the channel id first and then one joinVoice per user. ReceivedAudio is the sink
 * tests hand to a Room: the audio thread writes the latest frame's RMS, a frame count and a
 * speaking detector, and the test thread polls them through atomics.
 */
#pragma once

#include "LocalServiceProcess.h"
#include "TestUtil.h"
#include "media/AudioFrameSink.h"
#include "voice/livekit/Room.h"
#include "voice/processing/SpeakingDetector.h"

#include <QJsonArray>
#include <QJsonObject>
#include <atomic>
#include <cmath>

namespace parlino::test {

// Keeps the level of the latest received frame and feeds a speaking detector; written on the
// audio thread, read by the test.
class ReceivedAudio final : public voice::media::AudioFrameSink
{
public:
    void onAudioFrame(voice::ConstFrameView frame) override
    {
        // Summed in double; a constant 0.5 frame gives sqrt(0.25) = 0.5.
        double sum = 0;
        for (float sample : frame)
            sum += double(sample) * sample;
        // Only the latest frame's level is kept, not an average, so a single silent frame brings
        // rms() straight back down.
        m_rms.store(std::sqrt(sum / double(frame.size())));
        m_frames.fetch_add(1);
        m_detector.addSamples(frame, voice::SpeakingDetector::Clock::now());
    }
    double rms() const { return m_rms.load(); }
    int frames() const { return m_frames.load(); }
    bool speaking() const
    {
        // The detector's time is taken at the moment of the query, so polling long after the last
        // frame can change the answer.
        return m_detector.isSpeaking(voice::SpeakingDetector::Clock::now(), false);
    }

private:
    std::atomic<double> m_rms{0};
    std::atomic<int> m_frames{0};
    voice::SpeakingDetector m_detector;
};

// A user of the demo seed with a room token from the service's voice join.
struct VoiceUser
{
    QString userId;
    QString accessToken;
    QString roomToken;
    QString roomUrl;
};

inline QString signIn(LocalServiceProcess& service, const QString& identifier, QString* userId)
{
    const ControlAnswer answer = service.service(
        "POST", "/api/auth/login",
        QJsonObject{{"identifier", identifier}, {"password", service.demoPassword()}});
    const QJsonObject body = answer.json.toObject();
    *userId = body.value("user").toObject().value("id").toString();
    return body.value("accessToken").toString();
}

inline QString voiceChannelId(LocalServiceProcess& service, const QString& name)
{
    const QJsonObject channels =
        service.control("GET", "/control/state").json.toObject().value("channels").toObject();
    for (auto it = channels.begin(); it != channels.end(); ++it) {
        const QJsonObject channel = it.value().toObject();
        if (channel.value("name").toString() == name && channel.value("type").toString() == "voice")
            return channel.value("id").toString();
    }
    // Returns an empty id when no channel has both that name and type "voice"; callers assert that
    // it is not empty.
    return {};
}

inline VoiceUser joinVoice(LocalServiceProcess& service, const QString& identifier,
                           const QString& channelId)
{
    VoiceUser user;
    user.accessToken = signIn(service, identifier, &user.userId);
    const ControlAnswer joined = service.service(
        "POST", "/api/channels/" + channelId + "/voice/join", QJsonObject{}, user.accessToken);
    // The join answer supplies both the token and the URL it is meant for.
    user.roomToken = joined.json.toObject().value("token").toString();
    user.roomUrl = joined.json.toObject().value("url").toString();
    return user;
}

} // namespace parlino::test
