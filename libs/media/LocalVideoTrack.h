#pragma once

#include <memory>
#include <string>

namespace parlino::voice::media {

// How a sent video track is encoded.
struct VideoEncoding
{
    enum class ContentHint { None, Motion, Detail, Text };
    int maxBitrateBps = 0;
    int maxFramerate = 0;
    ContentHint contentHint = ContentHint::None;
};

// A video track this side sends, fed by a screen capturer. Destroying it removes the track from
// its peer connection; the capturer keeps running until its owner stops it.
class LocalVideoTrack
{
public:
    struct Impl;
    explicit LocalVideoTrack(std::unique_ptr<Impl> impl);
    ~LocalVideoTrack();
    LocalVideoTrack(const LocalVideoTrack&) = delete;
    LocalVideoTrack& operator=(const LocalVideoTrack&) = delete;

    const std::string& trackId() const;
    // The transceiver's media id once negotiated, else empty.
    std::string mid() const;

    // A disabled track sends black pictures.
    void setEnabled(bool enabled);
    bool isEnabled() const;

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace parlino::voice::media
