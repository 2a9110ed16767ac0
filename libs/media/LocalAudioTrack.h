#pragma once

#include <memory>
#include <string>

namespace parlino::voice::media {

class AudioFrameSource;

// An audio track this side sends. Destroying it stops the source feeding it and removes the
// track from its peer connection.
class LocalAudioTrack
{
public:
    struct Impl;
    explicit LocalAudioTrack(std::unique_ptr<Impl> impl);
    ~LocalAudioTrack();
    LocalAudioTrack(const LocalAudioTrack&) = delete;
    LocalAudioTrack& operator=(const LocalAudioTrack&) = delete;

    const std::string& trackId() const;
    // The transceiver's media id once negotiated, else empty.
    std::string mid() const;

    // A disabled track keeps its slot and sends silence.
    void setEnabled(bool enabled);
    bool isEnabled() const;

    // Swaps the media under the same sender: no renegotiation, the remote side keeps its track.
    bool replaceSource(AudioFrameSource* source);

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace parlino::voice::media
