/*
 * Builds the process's sound devices on first use: the Qt backend, a tone microphone for headless
 * runs, or both, as the stored setup asks. Settings given before then are kept and replayed once
 * the parts exist. Fanout lets any number of rooms share the one microphone, attaching to its
 * source while at least one room listens. playSound decodes a WAV file to mono and plays it on a
 * self-deleting Qt audio sink.
 */
#include "voice/module/ProcessAudio.h"

#include "media/AudioFrameSink.h"
#include "media/ToneSource.h"
#include "voice/device/CapturePipeline.h"
#include "voice/device/QtAudioBackend.h"

#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

namespace parlino::voice {

namespace {

// A tone through the capture processing a real microphone gets (gain, detection, RNNoise), so
// a headless client exercises the same path.
class ToneMicrophone final : public media::AudioFrameSource, private media::AudioFrameSink
{
public:
    ToneMicrophone()
        : m_tone(440.0, 0.3F)
    {}
    // Detaches from the tone first, so it stops calling onAudioFrame before this object's members
    // go.
    ~ToneMicrophone() override { m_tone.setSink(nullptr); }

    void setSink(media::AudioFrameSink* sink) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_sink = sink;
        }
        // The tone feeds this object only while a sink is set; with none, it is detached.
        m_tone.setSink(sink ? static_cast<media::AudioFrameSink*>(this) : nullptr);
    }
    device::CapturePipeline& pipeline() { return m_pipeline; }

private:
    // Holds the mutex through processing, so setSink cannot return while a frame is still being
    // delivered to the old sink.
    void onAudioFrame(ConstFrameView frame) override
    {
        std::lock_guard lock(m_mutex);
        if (!m_sink)
            return;
        m_pipeline.process(frame, SpeakingDetector::Clock::now(),
                           [this](ConstFrameView out) { m_sink->onAudioFrame(out); });
    }

    device::CapturePipeline m_pipeline;
    std::mutex m_mutex;
    media::AudioFrameSink* m_sink = nullptr;
    media::ToneSource m_tone;
};

// The PCM of a 16-bit mono or stereo WAV file, folded to mono; empty for anything else.
struct Pcm
{
    int sampleRate = 0;
    QByteArray samples;
};

Pcm readWav(const QByteArray& wav, double volume)
{
    // Needs the RIFF tag and the WAVE form type in the 12-byte header; chunks start right after
    // it.
    if (wav.size() < 12 || !wav.startsWith("RIFF") || wav.mid(8, 4) != "WAVE")
        return {};
    int channels = 0;
    int rate = 0;
    int bits = 0;
    qsizetype at = 12;
    while (at + 8 <= wav.size()) {
        const QByteArray id = wav.mid(at, 4);
        const auto size = qsizetype(qFromLittleEndian<quint32>(wav.constData() + at + 4));
        const qsizetype body = at + 8;
        // A chunk running past the end of the buffer rejects the whole file.
        if (size < 0 || body + size > wav.size())
            return {};
        if (id == "fmt " && size >= 16) {
            // Format code 1 is plain PCM; anything else, compressed or float, is rejected.
            if (qFromLittleEndian<quint16>(wav.constData() + body) != 1)
                return {};
            channels = qFromLittleEndian<quint16>(wav.constData() + body + 2);
            rate = int(qFromLittleEndian<quint32>(wav.constData() + body + 4));
            bits = qFromLittleEndian<quint16>(wav.constData() + body + 14);
        } else if (id == "data") {
            // A data chunk seen before a fmt chunk still has bits 0 and is rejected, as are 8-bit,
            // 24-bit and multichannel files.
            if (bits != 16 || channels < 1 || channels > 2 || rate <= 0)
                return {};
            // Example: stereo data of 4002 bytes gives 1000 frames and 2000 mono bytes; the
            // trailing partial frame is dropped.
            const qsizetype frames = size / (2 * channels);
            QByteArray mono(frames * 2, Qt::Uninitialized);
            const float gain = float(std::clamp(volume, 0.0, 1.0));
            for (qsizetype i = 0; i < frames; ++i) {
                float sum = 0;
                for (int c = 0; c < channels; ++c)
                    sum +=
                        qFromLittleEndian<qint16>(wav.constData() + body + (i * channels + c) * 2);
                // Averages the channels, scales and clamps: samples 1000 and -200 at volume 0.5
                // give (800 / 2) * 0.5 = 200.
                const auto value =
                    qint16(std::clamp(sum / float(channels) * gain, -32768.0F, 32767.0F));
                qToLittleEndian(value, mono.data() + i * 2);
            }
            return {rate, mono};
        }
        // Chunks are padded to an even length: a 5-byte chunk at 12 puts the next one at 12 + 8 +
        // 5 + 1 = 26.
        at = body + size + (size & 1);
    }
    return {};
}

// An empty or unmatched id falls back to the system default output.
QAudioDevice outputDevice(const QString& id)
{
    const auto outputs = QMediaDevices::audioOutputs();
    for (const QAudioDevice& device : outputs) {
        if (!id.isEmpty() && QString::fromUtf8(device.id()) == id)
            return device;
    }
    return QMediaDevices::defaultAudioOutput();
}

} // namespace

// Hands the one microphone's frames to every room holding a handle on it.
class ProcessAudio::Fanout final : public media::AudioFrameSink
{
public:
    // A room's handle on the shared microphone; its shared_ptr keeps the Fanout alive as long as
    // any branch exists.
    class Branch final : public media::AudioFrameSource
    {
    public:
        explicit Branch(std::shared_ptr<Fanout> fanout)
            : m_fanout(std::move(fanout))
        {}
        ~Branch() override { setSink(nullptr); }
        void setSink(media::AudioFrameSink* sink) override { m_fanout->route(this, sink); }

    private:
        std::shared_ptr<Fanout> m_fanout;
    };

    explicit Fanout(media::AudioFrameSource* source)
        : m_source(source)
    {}
    ~Fanout() override { m_source->setSink(nullptr); }

    void onAudioFrame(ConstFrameView frame) override
    {
        // Delivers under the lock, so route can't remove a sink mid-delivery.
        std::lock_guard lock(m_mutex);
        for (const auto& [branch, sink] : m_sinks)
            sink->onAudioFrame(frame);
    }

    // A non-null sink adds or replaces the branch's entry, null removes it. The source is attached
    // on the first entry and detached when the last goes: with two rooms it is attached once, and
    // only the second removal detaches it.
    void route(Branch* branch, media::AudioFrameSink* sink)
    {
        bool any = false;
        {
            std::lock_guard lock(m_mutex);
            if (sink)
                m_sinks[branch] = sink;
            else
                m_sinks.erase(branch);
            any = !m_sinks.empty();
        }
        // Outside the lock: the source may wait for a delivery that waits for the lock.
        if (any != m_running) {
            m_running = any;
            m_source->setSink(any ? this : nullptr);
        }
    }

private:
    media::AudioFrameSource* m_source;
    std::mutex m_mutex;
    std::map<Branch*, media::AudioFrameSink*> m_sinks;
    bool m_running = false;
};

struct ProcessAudio::Parts
{
    // backend and tone are each present only when build's setup calls for them; fanout is always
    // made.
    std::unique_ptr<device::QtAudioBackend> backend;
    std::unique_ptr<ToneMicrophone> tone;
    std::shared_ptr<Fanout> fanout;
};

ProcessAudio::ProcessAudio() = default;
ProcessAudio::~ProcessAudio() = default;

// Ignored once the parts exist, since the setup only steers build.
void ProcessAudio::configure(const AudioSetup& setup)
{
    if (!m_parts)
        m_setup = setup;
}

// Builds once. The Qt backend is made unless both the tone microphone and null playout are set, so
// a tone microphone with real playout still gets a backend for the speakers. The fanout draws from
// the tone when there is one, else from the backend. Stored settings are then replayed onto the
// new parts.
void ProcessAudio::build()
{
    if (m_parts)
        return;
    m_parts = std::make_unique<Parts>();
    if (!m_setup.toneMicrophone || !m_setup.nullPlayout)
        m_parts->backend = std::make_unique<device::QtAudioBackend>();
    if (m_setup.toneMicrophone)
        m_parts->tone = std::make_unique<ToneMicrophone>();
    m_parts->fanout = std::make_shared<Fanout>(
        m_parts->tone ? static_cast<media::AudioFrameSource*>(m_parts->tone.get())
                      : static_cast<media::AudioFrameSource*>(m_parts->backend.get()));
    setInputDevice(m_inputDevice);
    setOutputDevice(m_outputDevice);
    setNoiseSuppression(m_noiseSuppression);
    setInputGain(m_inputGain);
    setOutputVolume(m_outputVolume);
    setDeafened(m_deafened);
}

// Null under null playout even when a backend exists for the microphone.
media::AudioBackend* ProcessAudio::playout()
{
    build();
    return m_setup.nullPlayout ? nullptr : m_parts->backend.get();
}

std::unique_ptr<media::AudioFrameSource> ProcessAudio::newMicrophone()
{
    build();
    return std::make_unique<Fanout::Branch>(m_parts->fanout);
}

void ProcessAudio::setInputDevice(const QString& id)
{
    // Stored first so build can replay it if the parts don't exist yet.
    m_inputDevice = id;
    if (m_parts && m_parts->backend)
        m_parts->backend->setInputDevice(id);
}

void ProcessAudio::setOutputDevice(const QString& id)
{
    m_outputDevice = id;
    if (m_parts && m_parts->backend)
        m_parts->backend->setOutputDevice(id);
}

void ProcessAudio::setNoiseSuppression(bool enabled)
{
    m_noiseSuppression = enabled;
    if (!m_parts)
        return;
    if (m_parts->tone)
        m_parts->tone->pipeline().setNoiseSuppression(enabled);
    if (m_parts->backend)
        m_parts->backend->setNoiseSuppression(enabled);
}

bool ProcessAudio::isNoiseSuppressionActive() const
{
    if (!m_parts)
        return false;
    // The tone's pipeline answers when a tone microphone is in use, even if a backend exists too.
    if (m_parts->tone)
        return m_parts->tone->pipeline().isNoiseSuppressionActive();
    return m_parts->backend && m_parts->backend->isNoiseSuppressionActive();
}

void ProcessAudio::setInputGain(double gain)
{
    m_inputGain = gain;
    if (!m_parts)
        return;
    if (m_parts->tone)
        m_parts->tone->pipeline().setInputGain(gain);
    if (m_parts->backend)
        m_parts->backend->setInputGain(gain);
}

void ProcessAudio::setOutputVolume(double volume)
{
    m_outputVolume = volume;
    if (m_parts && m_parts->backend)
        m_parts->backend->setOutputVolume(volume);
}

void ProcessAudio::setDeafened(bool deafened)
{
    m_deafened = deafened;
    if (m_parts && m_parts->backend)
        m_parts->backend->setDeafened(deafened);
}

bool ProcessAudio::isLocalSpeaking(bool muted) const
{
    if (!m_parts)
        return false;
    if (m_parts->tone)
        return m_parts->tone->pipeline().isSpeaking(SpeakingDetector::Clock::now(), muted);
    return m_parts->backend && m_parts->backend->isSpeaking(muted);
}

void ProcessAudio::playSound(const QByteArray& wav, double volume)
{
    // A volume above 1 is clamped in readWav; zero or less plays nothing.
    if (m_setup.nullPlayout || volume <= 0)
        return;
    const Pcm pcm = readWav(wav, volume);
    if (pcm.samples.isEmpty())
        return;
    QAudioFormat format;
    format.setSampleRate(pcm.sampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    const QAudioDevice device = outputDevice(m_outputDevice);
    // Silently skipped when the device cannot take this mono 16-bit format at the file's rate.
    if (device.isNull() || !device.isFormatSupported(format))
        return;
    // A new sink per sound, without a parent; the buffer is its child and goes with it.
    auto* sink = new QAudioSink(device, format);
    auto* buffer = new QBuffer(sink);
    buffer->setData(pcm.samples);
    buffer->open(QIODevice::ReadOnly);
    // The sink goes once it has played everything or failed.
    QObject::connect(sink, &QAudioSink::stateChanged, sink, [sink](QAudio::State state) {
        if (state == QAudio::IdleState || state == QAudio::StoppedState)
            sink->deleteLater();
    });
    sink->start(buffer);
}

} // namespace parlino::voice
