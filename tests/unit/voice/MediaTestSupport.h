#pragma once

#include "media/AudioFrameSink.h"
#include "media/MediaTypes.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <atomic>
#include <cmath>

namespace parlino::test {

// Runs media callbacks on the test's event loop, as the GUI thread would.
inline voice::media::Dispatcher guiDispatcher()
{
    return [](std::function<void()> fn) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn),
                                  Qt::QueuedConnection);
    };
}

// Keeps the level of the latest frame; written on the audio thread, read by the test.
class LevelSink final : public voice::media::AudioFrameSink
{
public:
    void onAudioFrame(voice::ConstFrameView frame) override
    {
        double sum = 0;
        for (float sample : frame)
            sum += static_cast<double>(sample) * sample;
        m_rms.store(std::sqrt(sum / static_cast<double>(frame.size())));
        m_frames.fetch_add(1);
    }
    double rms() const { return m_rms.load(); }
    int frames() const { return m_frames.load(); }

private:
    std::atomic<double> m_rms{0};
    std::atomic<int> m_frames{0};
};

// A 0.3 sine has an RMS of about 0.21; Opus keeps it within a few percent.
inline constexpr double kToneAmplitude = 0.3;
inline constexpr double kToneRms = kToneAmplitude / 1.4142;

} // namespace parlino::test
