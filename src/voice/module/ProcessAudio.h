#pragma once

#include "media/AudioFrameSource.h"
#include "voice/api/MediaStack.h"

#include <QByteArray>
#include <QString>
#include <memory>

namespace parlino::voice::media {
class AudioBackend;
}

namespace parlino::voice {

// The process's one sound path, shared by every room: the microphone (the sound card's, or a
// tone run through the same capture processing) and playout. Built on the first room; the
// switches set before that are kept and applied then. GUI thread.
class ProcessAudio
{
public:
    ProcessAudio();
    ~ProcessAudio();

    void configure(const AudioSetup& setup);
    // Null plays into nothing.
    media::AudioBackend* playout();
    // A handle on the one microphone for one room; capture runs while any handle has a sink.
    std::unique_ptr<media::AudioFrameSource> newMicrophone();

    void setInputDevice(const QString& id);
    void setOutputDevice(const QString& id);
    void setNoiseSuppression(bool enabled);
    bool isNoiseSuppressionActive() const;
    void setInputGain(double gain);
    void setOutputVolume(double volume);
    void setDeafened(bool deafened);
    bool isLocalSpeaking(bool muted) const;
    void playSound(const QByteArray& wav, double volume);

private:
    struct Parts;
    class Fanout;
    void build();

    AudioSetup m_setup;
    bool m_noiseSuppression = true;
    double m_inputGain = 1.0;
    double m_outputVolume = 1.0;
    bool m_deafened = false;
    QString m_inputDevice;
    QString m_outputDevice;
    std::unique_ptr<Parts> m_parts;
};

} // namespace parlino::voice
