#pragma once

#include <memory>
#include <string>
#include <vector>

namespace parlino::voice::media {

class AudioFrameSink;

// A received audio track. Its decoded audio, scaled by the playback volume, goes to the sink as
// 10 ms mono 48 kHz frames on the audio thread.
class RemoteAudioTrack
{
public:
    struct Impl;
    explicit RemoteAudioTrack(std::unique_ptr<Impl> impl);
    ~RemoteAudioTrack();
    RemoteAudioTrack(const RemoteAudioTrack&) = delete;
    RemoteAudioTrack& operator=(const RemoteAudioTrack&) = delete;

    const std::string& trackId() const;
    const std::vector<std::string>& streamIds() const;

    // After setSink returns the previous sink is no longer called.
    void setSink(AudioFrameSink* sink);
    // The same audio before the playback volume; after setTap returns the previous tap is no
    // longer called.
    void setTap(AudioFrameSink* tap);
    // 0 to 2; values outside are clamped.
    void setVolume(double volume);
    float volume() const;

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace parlino::voice::media
