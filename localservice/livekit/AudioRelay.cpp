#include "livekit/AudioRelay.h"

#include <algorithm>
#include <cmath>

namespace ls {

using parlino::voice::ConstFrameView;
using parlino::voice::media::AudioFrameSink;

// Shared by the relay and its outputs, so an output may outlive the relay (or the reverse)
// while libwebrtc still detaches it.
struct RelayShared
{
    std::mutex mutex;
    std::vector<std::pair<const AudioRelay::Output*, AudioFrameSink*>> sinks;
};

AudioRelay::Output::Output(std::shared_ptr<RelayShared> shared)
    : m_shared(std::move(shared))
{}

AudioRelay::Output::~Output()
{
    setSink(nullptr);
}

void AudioRelay::Output::setSink(AudioFrameSink* sink)
{
    // Under the lock the relay forwards with: once this returns the old sink is never called.
    std::lock_guard lock(m_shared->mutex);
    std::erase_if(m_shared->sinks, [this](const auto& entry) { return entry.first == this; });
    if (sink)
        m_shared->sinks.emplace_back(this, sink);
}

AudioRelay::AudioRelay()
    : m_shared(std::make_shared<RelayShared>())
{}

AudioRelay::~AudioRelay() = default;

std::unique_ptr<AudioRelay::Output> AudioRelay::addOutput()
{
    return std::unique_ptr<Output>(new Output(m_shared));
}

void AudioRelay::onAudioFrame(ConstFrameView frame)
{
    double sum = 0.0;
    for (float sample : frame)
        sum += double(sample) * sample;
    const auto rms = float(std::sqrt(sum / double(frame.size())));
    // Fast attack, slow release: one loud frame counts, one quiet frame does not end speech.
    const float previous = m_level.load();
    m_level.store(rms > previous ? rms : previous * 0.9F + rms * 0.1F);

    std::lock_guard lock(m_shared->mutex);
    for (const auto& [output, sink] : m_shared->sinks)
        sink->onAudioFrame(frame);
}

} // namespace ls
