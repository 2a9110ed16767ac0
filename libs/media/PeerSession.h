#pragma once

#include "media/MediaTypes.h"

#include <functional>
#include <memory>
#include <string>

namespace parlino::voice::media {

class AudioFrameSource;
class LocalAudioTrack;
class RemoteAudioTrack;
class LocalVideoTrack;
class RemoteVideoTrack;
class ScreenCapturer;
struct VideoEncoding;

// One peer connection. Methods are called on the owner's thread; callbacks arrive there through
// the engine's dispatcher, and never after the session is destroyed.
class PeerSession
{
public:
    struct Callbacks
    {
        std::function<void(const IceCandidate&)> iceCandidate;
        std::function<void(PeerState)> stateChanged;
        std::function<void(std::shared_ptr<RemoteAudioTrack>)> remoteAudioTrack;
        std::function<void(std::shared_ptr<RemoteVideoTrack>)> remoteVideoTrack;
        std::function<void(const std::string& trackId)> remoteTrackRemoved;
        std::function<void()> negotiationNeeded;
    };

    struct Impl;
    explicit PeerSession(std::unique_ptr<Impl> impl);
    ~PeerSession();
    PeerSession(const PeerSession&) = delete;
    PeerSession& operator=(const PeerSession&) = delete;

    // Creates the offer or answer the signalling state calls for, applies it locally and hands
    // it over for sending.
    void setLocalDescription(std::function<void(MediaResult<SessionDescription>)> done);
    void setRemoteDescription(const SessionDescription& description,
                              std::function<void(MediaResult<bool>)> done);
    // Candidates that arrive before a remote description are held until one is applied.
    void addIceCandidate(const IceCandidate& candidate);
    // The next offer carries new ICE credentials.
    void restartIce();

    // Sends audio pulled from `source` on a new send-only transceiver; null on failure.
    std::unique_ptr<LocalAudioTrack> addAudioTrack(const std::string& trackId,
                                                   const std::string& streamId,
                                                   AudioFrameSource* source,
                                                   std::string* error = nullptr);

    // Sends what `capturer` captures on a new send-only transceiver, one encoding (no
    // simulcast); null on failure. The capturer must outlive the track or be stopped first.
    std::unique_ptr<LocalVideoTrack>
    addVideoTrack(const std::string& trackId, const std::string& streamId, ScreenCapturer& capturer,
                  const VideoEncoding& encoding, std::string* error = nullptr);

    // Sends the pictures of a track received on another connection, under `trackId`, on a new
    // send-only transceiver; null on failure. The pictures are encoded again for this
    // connection, so each receiver gets its own key frames.
    std::unique_ptr<LocalVideoTrack> addVideoTrack(const std::string& trackId,
                                                   const std::string& streamId,
                                                   const RemoteVideoTrack& source,
                                                   std::string* error = nullptr);

    PeerState state() const;
    void close();

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace parlino::voice::media
