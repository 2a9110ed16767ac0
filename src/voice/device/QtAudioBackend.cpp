#include "voice/device/QtAudioBackend.h"

#include "media/AudioFrameSink.h"
#include "voice/VoiceLog.h"
#include "voice/device/CaptureChunker.h"
#include "voice/device/DeviceChoice.h"
#include "voice/device/PlayoutBuffer.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QAudioSource>
#include <QIODevice>
#include <QMediaDevices>
#include <algorithm>
#include <cmath>
#include <optional>

namespace parlino::voice::device {

namespace {

// The default is the device the system would pick. Qt's own flag can miss it (the sound server's
// default is sometimes read after the device list), so the one it falls back to counts too.
std::vector<media::AudioDeviceInfo> describe(const QList<QAudioDevice>& devices,
                                             const QAudioDevice& systemDefault)
{
    std::vector<media::AudioDeviceInfo> out;
    out.reserve(std::size_t(devices.size()));
    for (const QAudioDevice& device : devices)
        out.push_back({device.id().toStdString(), device.description().toStdString(),
                       device.id() == systemDefault.id()});
    return out;
}

std::optional<QAudioDevice> findDevice(const QList<QAudioDevice>& devices, const std::string& id)
{
    for (const QAudioDevice& device : devices) {
        if (device.id().toStdString() == id)
            return device;
    }
    return std::nullopt;
}

// 48 kHz 16-bit, mono when the device takes it, else stereo.
std::optional<QAudioFormat> pickFormat(const QAudioDevice& device)
{
    for (const int channels : {1, 2}) {
        QAudioFormat format;
        format.setSampleRate(kSampleRate);
        format.setChannelCount(channels);
        format.setSampleFormat(QAudioFormat::Int16);
        if (device.isFormatSupported(format))
            return format;
    }
    return std::nullopt;
}

// What the sound system reads for playout: frames pulled from the owner as it asks.
class PlayoutDevice final : public QIODevice
{
public:
    PlayoutDevice(int channels, std::function<bool(std::span<std::int16_t, kFrameSize>)> pull)
        : m_buffer(channels)
        , m_pull(std::move(pull))
    {}

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override
    {
        // Always more to play; the mixer produces silence when nothing is received.
        return qint64(m_buffer.frameBytes()) + QIODevice::bytesAvailable();
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        if (maxSize <= 0)
            return 0;
        const std::span<std::byte> out(reinterpret_cast<std::byte*>(data), std::size_t(maxSize));
        return qint64(m_buffer.read(out, m_pull));
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    PlayoutBuffer m_buffer;
    std::function<bool(std::span<std::int16_t, kFrameSize>)> m_pull;
};

} // namespace

std::vector<media::AudioDeviceInfo> describeInputs(const QList<QAudioDevice>& devices)
{
    return describe(devices, QMediaDevices::defaultAudioInput());
}

std::vector<media::AudioDeviceInfo> describeOutputs(const QList<QAudioDevice>& devices)
{
    return describe(devices, QMediaDevices::defaultAudioOutput());
}

// Lives on the audio thread; owns every Qt Multimedia object.
class QtAudioBackend::Worker final : public QObject
{
public:
    explicit Worker(QtAudioBackend& owner)
        : m_owner(owner)
    {}

    void init()
    {
        m_devices = new QMediaDevices(this);
        connect(m_devices, &QMediaDevices::audioInputsChanged, this, [this] { devicesChanged(); });
        connect(m_devices, &QMediaDevices::audioOutputsChanged, this, [this] { devicesChanged(); });
        refreshDevices();
    }

    // Stopping a Qt audio stream runs a nested event loop, so this can arrive in the middle of
    // another call of this worker: it only stops, and nothing starts a stream afterwards.
    void shutdown()
    {
        m_shutDown = true;
        stopCapture();
        stopPlayout();
    }

    void setCaptureWanted(bool wanted)
    {
        m_captureWanted = wanted;
        reconcileCapture();
    }
    void setPlayoutWanted(bool wanted)
    {
        m_playoutWanted = wanted;
        reconcilePlayout();
    }
    void setInputId(const QString& id)
    {
        m_wantedInput = id.toStdString();
        reconcileCapture();
    }
    void setOutputId(const QString& id)
    {
        m_wantedOutput = id.toStdString();
        reconcilePlayout();
    }

private:
    void devicesChanged()
    {
        refreshDevices();
        reconcileCapture();
        reconcilePlayout();
    }

    void refreshDevices()
    {
        {
            std::lock_guard lock(m_owner.m_deviceMutex);
            m_owner.m_inputs = describeInputs(QMediaDevices::audioInputs());
            m_owner.m_outputs = describeOutputs(QMediaDevices::audioOutputs());
        }
        emit m_owner.devicesChanged();
    }

    void reconcileCapture()
    {
        if (!m_captureWanted || m_shutDown) {
            stopCapture();
            return;
        }
        const QList<QAudioDevice> devices = QMediaDevices::audioInputs();
        const std::vector<media::AudioDeviceInfo> described = describeInputs(devices);
        if (m_source && !streamMustMove(described, m_wantedInput, m_inputId))
            return;
        stopCapture();
        const DeviceChoice choice = chooseDevice(described, m_wantedInput);
        if (!choice.device) {
            failCapture(QStringLiteral("no audio input device"));
            return;
        }
        const std::optional<QAudioDevice> device = findDevice(devices, choice.device->id);
        const std::optional<QAudioFormat> format =
            device ? pickFormat(*device) : std::optional<QAudioFormat>();
        if (!format) {
            failCapture(QStringLiteral("the input device does not take 48 kHz 16-bit audio"));
            return;
        }
        m_source = std::make_unique<QAudioSource>(*device, *format);
        // The failure is handled after the signal returns, and only if this stream is still the
        // current one: a device switch may have replaced it meanwhile.
        connect(m_source.get(), &QAudioSource::stateChanged, this,
                [this, source = m_source.get(), generation = ++m_captureGeneration](QAudio::State) {
                    if (source->error() == QAudio::NoError)
                        return;
                    QMetaObject::invokeMethod(
                        this,
                        [this, generation] {
                            if (m_source && m_captureGeneration == generation)
                                failCapture(QStringLiteral("the input device failed"));
                        },
                        Qt::QueuedConnection);
                });
        m_captureIo = m_source->start();
        if (!m_captureIo || m_source->error() != QAudio::NoError) {
            failCapture(QStringLiteral("the input device could not be opened"));
            return;
        }
        m_chunker.emplace(format->channelCount());
        connect(m_captureIo, &QIODevice::readyRead, this, [this] { readCapture(); });
        m_inputId = choice.device->id;
        if (choice.fellBack)
            qCInfo(lcVoice) << "[voice] microphone not found, using the default input";
        m_owner.setStatus([&](Status& s) {
            s.capturing = true;
            s.inputId = QString::fromStdString(m_inputId);
            s.captureError.clear();
        });
    }

    void reconcilePlayout()
    {
        if (!m_playoutWanted || m_shutDown) {
            stopPlayout();
            return;
        }
        const QList<QAudioDevice> devices = QMediaDevices::audioOutputs();
        const std::vector<media::AudioDeviceInfo> described = describeOutputs(devices);
        if (m_sink && !streamMustMove(described, m_wantedOutput, m_outputId))
            return;
        stopPlayout();
        const DeviceChoice choice = chooseDevice(described, m_wantedOutput);
        if (!choice.device) {
            failPlayout(QStringLiteral("no audio output device"));
            return;
        }
        const std::optional<QAudioDevice> device = findDevice(devices, choice.device->id);
        const std::optional<QAudioFormat> format =
            device ? pickFormat(*device) : std::optional<QAudioFormat>();
        if (!format) {
            failPlayout(QStringLiteral("the output device does not take 48 kHz 16-bit audio"));
            return;
        }
        m_playoutDevice = std::make_unique<PlayoutDevice>(
            format->channelCount(), [this](std::span<std::int16_t, kFrameSize> frame) {
                return m_owner.pullPlayout(frame);
            });
        m_playoutDevice->open(QIODevice::ReadOnly);
        m_sink = std::make_unique<QAudioSink>(*device, *format);
        // A few frames of buffer: enough to ride out scheduling hiccups, short for the echo path.
        m_sink->setBufferSize(qsizetype(format->bytesForDuration(60000)));
        connect(m_sink.get(), &QAudioSink::stateChanged, this,
                [this, sink = m_sink.get(), generation = ++m_playoutGeneration](QAudio::State) {
                    if (sink->error() == QAudio::NoError || sink->error() == QAudio::UnderrunError)
                        return;
                    QMetaObject::invokeMethod(
                        this,
                        [this, generation] {
                            if (m_sink && m_playoutGeneration == generation)
                                failPlayout(QStringLiteral("the output device failed"));
                        },
                        Qt::QueuedConnection);
                });
        m_sink->start(m_playoutDevice.get());
        if (m_sink->error() != QAudio::NoError && m_sink->error() != QAudio::UnderrunError) {
            failPlayout(QStringLiteral("the output device could not be opened"));
            return;
        }
        m_outputId = choice.device->id;
        if (choice.fellBack)
            qCInfo(lcVoice) << "[voice] output device not found, using the default output";
        m_owner.setStatus([&](Status& s) {
            s.playing = true;
            s.outputId = QString::fromStdString(m_outputId);
            s.playoutError.clear();
        });
    }

    void readCapture()
    {
        if (!m_captureIo || !m_chunker)
            return;
        for (;;) {
            const qint64 got = m_captureIo->read(reinterpret_cast<char*>(m_readBuffer.data()),
                                                 qint64(m_readBuffer.size()));
            if (got <= 0)
                break;
            m_chunker->push(std::span<const std::byte>(m_readBuffer.data(), std::size_t(got)),
                            [this](ConstFrameView frame) { m_owner.deliverCaptured(frame); });
        }
    }

    // Stays stopped until the wish or the device list changes: no retry loop.
    void failCapture(const QString& error)
    {
        if (m_source || m_owner.status().captureError != error)
            qCWarning(lcVoice).noquote() << "[voice] microphone unavailable:" << error;
        stopCapture();
        m_owner.setStatus([&](Status& s) { s.captureError = error; });
    }
    void failPlayout(const QString& error)
    {
        if (m_sink || m_owner.status().playoutError != error)
            qCWarning(lcVoice).noquote() << "[voice] playout unavailable:" << error;
        stopPlayout();
        m_owner.setStatus([&](Status& s) { s.playoutError = error; });
    }

    void stopCapture()
    {
        if (m_source) {
            m_source->disconnect(this);
            m_source->stop();
        }
        m_captureIo = nullptr;
        m_source.reset();
        m_chunker.reset();
        m_inputId.clear();
        m_owner.setStatus([](Status& s) {
            s.capturing = false;
            s.inputId.clear();
            s.captureError.clear();
        });
    }
    void stopPlayout()
    {
        if (m_sink) {
            m_sink->disconnect(this);
            m_sink->stop();
        }
        m_sink.reset();
        m_playoutDevice.reset();
        m_outputId.clear();
        m_owner.setStatus([](Status& s) {
            s.playing = false;
            s.outputId.clear();
            s.playoutError.clear();
        });
    }

    QtAudioBackend& m_owner;
    QMediaDevices* m_devices = nullptr;
    std::unique_ptr<QAudioSource> m_source;
    QIODevice* m_captureIo = nullptr;
    std::optional<CaptureChunker> m_chunker;
    std::unique_ptr<PlayoutDevice> m_playoutDevice;
    std::unique_ptr<QAudioSink> m_sink;
    // Which stream a queued failure belongs to.
    std::uint64_t m_captureGeneration = 0;
    std::uint64_t m_playoutGeneration = 0;
    bool m_captureWanted = false;
    bool m_playoutWanted = false;
    bool m_shutDown = false;
    std::string m_wantedInput;
    std::string m_wantedOutput;
    std::string m_inputId;
    std::string m_outputId;
    std::array<std::byte, 8192> m_readBuffer{};
};

QtAudioBackend::QtAudioBackend(const EngineLoader& load, QObject* parent)
    : QObject(parent)
    , m_pipeline(load)
{
    // The platform's device registry is created here, on the owner's thread, not on the audio
    // thread that is torn down first.
    QMediaDevices::audioInputs();
    m_thread.setObjectName(QStringLiteral("parlino-audio"));
    m_worker = new Worker(*this);
    m_worker->moveToThread(&m_thread);
    // Deleted on its own thread once that thread's loop has ended: never while a call of the
    // worker is still on the stack (stream stops run nested event loops).
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start(QThread::TimeCriticalPriority);
    // The device lists are ready when construction returns.
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker] { worker->init(); }, Qt::BlockingQueuedConnection);
}

QtAudioBackend::~QtAudioBackend()
{
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker] { worker->shutdown(); }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

void QtAudioBackend::setPlayoutPull(PlayoutPull pull)
{
    std::lock_guard lock(m_pullMutex);
    m_pull = std::move(pull);
}

bool QtAudioBackend::startPlayout(std::string* error)
{
    m_playoutWanted.store(true);
    QMetaObject::invokeMethod(m_worker, [worker = m_worker] { worker->setPlayoutWanted(true); });
    std::lock_guard lock(m_deviceMutex);
    if (m_outputs.empty()) {
        if (error)
            *error = "no audio output device";
        return false;
    }
    return true;
}

void QtAudioBackend::stopPlayout()
{
    m_playoutWanted.store(false);
    QMetaObject::invokeMethod(m_worker, [worker = m_worker] { worker->setPlayoutWanted(false); });
}

bool QtAudioBackend::isPlayoutWanted() const
{
    return m_playoutWanted.load();
}

std::vector<media::AudioDeviceInfo> QtAudioBackend::inputDevices() const
{
    std::lock_guard lock(m_deviceMutex);
    return m_inputs;
}

std::vector<media::AudioDeviceInfo> QtAudioBackend::outputDevices() const
{
    std::lock_guard lock(m_deviceMutex);
    return m_outputs;
}

void QtAudioBackend::setSink(media::AudioFrameSink* sink)
{
    {
        std::lock_guard lock(m_sinkMutex);
        m_sink = sink;
    }
    const bool wanted = sink != nullptr;
    QMetaObject::invokeMethod(m_worker,
                              [worker = m_worker, wanted] { worker->setCaptureWanted(wanted); });
}

void QtAudioBackend::setInputDevice(const QString& id)
{
    QMetaObject::invokeMethod(m_worker, [worker = m_worker, id] { worker->setInputId(id); });
}

void QtAudioBackend::setOutputDevice(const QString& id)
{
    QMetaObject::invokeMethod(m_worker, [worker = m_worker, id] { worker->setOutputId(id); });
}

void QtAudioBackend::setDeafened(bool deafened)
{
    m_deafened.store(deafened, std::memory_order_relaxed);
}

void QtAudioBackend::setOutputVolume(double volume)
{
    const double clamped = std::isfinite(volume) ? std::clamp(volume, 0.0, 1.0) : 1.0;
    m_outputVolume.store(float(clamped), std::memory_order_relaxed);
}

bool QtAudioBackend::isSpeaking(bool muted) const
{
    return m_pipeline.isSpeaking(SpeakingDetector::Clock::now(), muted);
}

QtAudioBackend::Status QtAudioBackend::status() const
{
    std::lock_guard lock(m_deviceMutex);
    return m_status;
}

void QtAudioBackend::setStatus(const std::function<void(Status&)>& change)
{
    {
        std::lock_guard lock(m_deviceMutex);
        change(m_status);
    }
    emit statusChanged();
}

void QtAudioBackend::deliverCaptured(ConstFrameView frame)
{
    // Held while the frame goes out, so a detached sink is never called afterwards.
    std::lock_guard lock(m_sinkMutex);
    m_pipeline.process(frame, SpeakingDetector::Clock::now(), [this](ConstFrameView out) {
        if (m_sink)
            m_sink->onAudioFrame(out);
    });
}

bool QtAudioBackend::pullPlayout(std::span<std::int16_t, kFrameSize> frame)
{
    {
        std::lock_guard lock(m_pullMutex);
        if (!m_pull)
            return false;
        m_pull(frame);
    }
    // The mixer still runs while deafened: remote audio keeps being decoded and measured.
    if (m_deafened.load(std::memory_order_relaxed)) {
        std::fill(frame.begin(), frame.end(), std::int16_t(0));
    } else if (const float volume = m_outputVolume.load(std::memory_order_relaxed);
               volume != 1.0F) {
        // Before the echo canceller's render input, so it cancels what is actually heard.
        for (std::int16_t& sample : frame)
            sample = std::int16_t(std::clamp(float(sample) * volume, -32768.0F, 32767.0F));
    }
    m_pipeline.analyzeRender(frame);
    return true;
}

} // namespace parlino::voice::device
