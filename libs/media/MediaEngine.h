#pragma once

#include "media/MediaTypes.h"
#include "media/PeerSession.h"

#include <memory>

namespace parlino::voice::media {

class AudioBackend;

// libwebrtc's threads, audio device and peer connection factory, with Opus in the codec
// factories. Sessions it creates must be destroyed before it.
class MediaEngine
{
public:
    struct Options
    {
        // Gather candidates on loopback interfaces too: in-process tests and a local server.
        bool allowLoopback = false;
        // The sound hardware for playout; it must outlive the engine. Null plays into nothing at
        // real-time pace (tests, headless runs), with local tracks fed by their own sources.
        AudioBackend* audioBackend = nullptr;
    };

    MediaEngine(Dispatcher dispatcher, Options options);
    ~MediaEngine();
    MediaEngine(const MediaEngine&) = delete;
    MediaEngine& operator=(const MediaEngine&) = delete;

    // Null with a message in `error` when libwebrtc refuses the configuration.
    std::unique_ptr<PeerSession> createPeer(const PeerConfig& config,
                                            PeerSession::Callbacks callbacks,
                                            std::string* error = nullptr);

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace parlino::voice::media
