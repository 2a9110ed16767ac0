#pragma once

#include "media/AudioBackend.h"
#include "media/AudioFrameSource.h"
#include "voice/device/CapturePipeline.h"

#include <QAudioDevice>
#include <QList>
#include <QObject>
#include <QString>
#include <QThread>
#include <atomic>
#include <memory>
#include <mutex>

namespace parlino::voice::device {

// The sound hardware through Qt Multimedia, on an audio thread of its own: playout for the media
// engine's audio device, and the microphone as a frame source for the published track (capture
// runs exactly while a track is attached). Devices are chosen by id and fall back to the
// system default when the id is gone; a running stream follows when its device disappears.
// Every setter only posts to the audio thread, and the audio thread never waits for the
// caller's. With no devices at all, streams stay stopped with an error and start on their own
// when a device appears.
// The system's sound devices with the one it would pick marked as the default.
std::vector<media::AudioDeviceInfo> describeInputs(const QList<QAudioDevice>& devices);
std::vector<media::AudioDeviceInfo> describeOutputs(const QList<QAudioDevice>& devices);

class QtAudioBackend final : public QObject,
                             public media::AudioBackend,
                             public media::AudioFrameSource
{
    Q_OBJECT

public:
    explicit QtAudioBackend(const EngineLoader& load = Denoiser::defaultLoader(),
                            QObject* parent = nullptr);
    ~QtAudioBackend() override;

    // media::AudioBackend.
    void setPlayoutPull(PlayoutPull pull) override;
    bool startPlayout(std::string* error) override;
    void stopPlayout() override;
    bool isPlayoutWanted() const override;
    std::vector<media::AudioDeviceInfo> inputDevices() const override;
    std::vector<media::AudioDeviceInfo> outputDevices() const override;

    // media::AudioFrameSource: the processed microphone. A sink starts capture, null stops it.
    void setSink(media::AudioFrameSink* sink) override;

    // Empty ids follow the system default.
    void setInputDevice(const QString& id);
    void setOutputDevice(const QString& id);
    // Deafened: playout continues in silence, so remote audio keeps being decoded.
    void setDeafened(bool deafened);
    bool isDeafened() const { return m_deafened.load(std::memory_order_relaxed); }
    // 0 to 1, applied to everything played.
    void setOutputVolume(double volume);
    // 0 to 2, after echo cancellation and before detection and denoising.
    void setInputGain(double gain) { m_pipeline.setInputGain(gain); }
    void setNoiseSuppression(bool enabled) { m_pipeline.setNoiseSuppression(enabled); }
    bool isNoiseSuppressionActive() const { return m_pipeline.isNoiseSuppressionActive(); }
    bool isSpeaking(bool muted) const;
    float speakingLevel() const { return m_pipeline.level(); }
    const CapturePipeline& pipeline() const { return m_pipeline; }

    struct Status
    {
        bool capturing = false;
        bool playing = false;
        QString inputId;
        QString outputId;
        // Why the last stream start failed; empty once a stream runs.
        QString captureError;
        QString playoutError;
    };
    Status status() const;

signals:
    void devicesChanged();
    void statusChanged();

private:
    class Worker;
    friend class Worker;

    void deliverCaptured(ConstFrameView frame);
    bool pullPlayout(std::span<std::int16_t, kFrameSize> frame);
    void setStatus(const std::function<void(Status&)>& change);

    CapturePipeline m_pipeline;
    QThread m_thread;
    Worker* m_worker = nullptr;

    mutable std::mutex m_deviceMutex;
    std::vector<media::AudioDeviceInfo> m_inputs;
    std::vector<media::AudioDeviceInfo> m_outputs;
    Status m_status;

    std::mutex m_sinkMutex;
    media::AudioFrameSink* m_sink = nullptr;
    std::mutex m_pullMutex;
    PlayoutPull m_pull;
    std::atomic<bool> m_deafened{false};
    std::atomic<float> m_outputVolume{1.0F};
    std::atomic<bool> m_playoutWanted{false};
};

} // namespace parlino::voice::device
