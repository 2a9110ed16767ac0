#pragma once

#include "media/AudioFrameSink.h"
#include "media/AudioFrameSource.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace ls {

struct RelayShared;

// Fans one published track's decoded audio out to every subscriber's outgoing track and keeps
// its level for speaker detection. Frames arrive on libwebrtc's audio thread.
class AudioRelay final : public parlino::voice::media::AudioFrameSink
{
public:
    // One subscriber's feed: the source behind its outgoing track.
    class Output final : public parlino::voice::media::AudioFrameSource
    {
    public:
        ~Output() override;
        void setSink(parlino::voice::media::AudioFrameSink* sink) override;

    private:
        friend class AudioRelay;
        explicit Output(std::shared_ptr<RelayShared> shared);
        std::shared_ptr<RelayShared> m_shared;
    };

    AudioRelay();
    ~AudioRelay() override;
    AudioRelay(const AudioRelay&) = delete;
    AudioRelay& operator=(const AudioRelay&) = delete;

    std::unique_ptr<Output> addOutput();
    void onAudioFrame(parlino::voice::ConstFrameView frame) override;

    // Smoothed RMS of the latest frames, 0 to 1.
    float level() const { return m_level.load(); }

private:
    std::shared_ptr<RelayShared> m_shared;
    std::atomic<float> m_level{0.0F};
};

} // namespace ls
