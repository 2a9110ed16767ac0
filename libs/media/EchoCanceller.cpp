#include "media/EchoCanceller.h"

#include <array>
#include <modules/audio_processing/include/audio_processing.h>
#include <mutex>
#include <rtc_base/logging.h>

namespace parlino::voice::media {

struct EchoCanceller::Impl
{
    rtc::scoped_refptr<webrtc::AudioProcessing> apm;
    webrtc::StreamConfig stream{kSampleRate, 1};
    std::array<float, kFrameSize> render{};
};

EchoCanceller::EchoCanceller()
    : m_impl(std::make_unique<Impl>())
{
    // The canceller reports every delay change on stderr by default; keep only its errors.
    static std::once_flag logOnce;
    std::call_once(logOnce, [] { rtc::LogMessage::LogToDebug(rtc::LS_ERROR); });

    webrtc::AudioProcessing::Config config;
    config.echo_canceller.enabled = true;
    config.echo_canceller.mobile_mode = false;
    config.high_pass_filter.enabled = true;
    config.gain_controller1.enabled = false;
    config.gain_controller2.enabled = false;
    config.noise_suppression.enabled = false;
    config.transient_suppression.enabled = false;
    m_impl->apm = webrtc::AudioProcessingBuilder().SetConfig(config).Create();
}

EchoCanceller::~EchoCanceller() = default;

bool EchoCanceller::isAvailable() const
{
    return m_impl->apm != nullptr;
}

EchoCanceller::Settings EchoCanceller::settings() const
{
    if (!m_impl->apm)
        return {};
    const webrtc::AudioProcessing::Config config = m_impl->apm->GetConfig();
    return {
        .echoCancellation = config.echo_canceller.enabled,
        .gainControl = config.gain_controller1.enabled || config.gain_controller2.enabled,
        .noiseSuppression = config.noise_suppression.enabled,
        .highPassFilter = config.high_pass_filter.enabled,
    };
}

void EchoCanceller::analyzeRender(std::span<const std::int16_t, kFrameSize> frame)
{
    if (!m_impl->apm)
        return;
    for (std::size_t i = 0; i < kFrameSize; ++i)
        m_impl->render[i] = float(frame[i]) / 32768.0f;
    const float* channels[] = {m_impl->render.data()};
    float* out[] = {m_impl->render.data()};
    m_impl->apm->ProcessReverseStream(channels, m_impl->stream, m_impl->stream, out);
}

bool EchoCanceller::processCapture(FrameView frame)
{
    if (!m_impl->apm)
        return false;
    const float* in[] = {frame.data()};
    float* out[] = {frame.data()};
    return m_impl->apm->ProcessStream(in, m_impl->stream, m_impl->stream, out) ==
           webrtc::AudioProcessing::kNoError;
}

} // namespace parlino::voice::media
