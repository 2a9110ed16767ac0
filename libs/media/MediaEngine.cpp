/*
 * Builds libwebrtc's network, worker and signaling threads, an audio device module and a peer
 * connection factory with Opus codecs, then creates peer sessions from that factory. Construction
 * starts the threads, creates the device on the worker thread and then builds the factory; a null
 * factory makes every later createPeer fail with a message. Destruction runs in reverse: the
 * factory is released, then the device on the worker thread, then the threads stop. Each session
 * gets a copy of the dispatcher and the factory, and its Impl becomes the connection's observer.
 */
#include "media/MediaEngine.h"

#include "media/rtc/BackendAudioDevice.h"
#include "media/rtc/Internals.h"
#include "media/rtc/PacedAudioDevice.h"

#include <api/audio_codecs/audio_decoder_factory_template.h>
#include <api/audio_codecs/audio_encoder_factory_template.h>
#include <api/audio_codecs/opus/audio_decoder_opus.h>
#include <api/audio_codecs/opus/audio_encoder_opus.h>
#include <api/create_peerconnection_factory.h>
#include <api/task_queue/default_task_queue_factory.h>
#include <api/video_codecs/builtin_video_decoder_factory.h>
#include <api/video_codecs/builtin_video_encoder_factory.h>
#include <mutex>
#include <rtc_base/logging.h>
#include <rtc_base/ssl_adapter.h>
#include <rtc_base/thread.h>

namespace parlino::voice::media {

struct MediaEngine::Impl
{
    // Copied into every session, so that session's callbacks reach the owner's thread.
    Dispatcher dispatch;
    std::unique_ptr<rtc::Thread> network;
    std::unique_ptr<rtc::Thread> worker;
    std::unique_ptr<rtc::Thread> signaling;
    rtc::scoped_refptr<webrtc::AudioDeviceModule> audioDevice;
    rtc::scoped_refptr<webrtc::PeerConnectionFactoryInterface> factory;
};

MediaEngine::MediaEngine(Dispatcher dispatcher, Options options)
    : m_impl(std::make_unique<Impl>())
{
    // SSL setup and the log level are process-wide, so they run once however many engines are
    // made.
    static std::once_flag sslOnce;
    std::call_once(sslOnce, [] {
        rtc::InitializeSSL();
        // libwebrtc logs every state change to stderr by default; keep only its errors.
        rtc::LogMessage::LogToDebug(rtc::LS_ERROR);
    });

    m_impl->dispatch = std::move(dispatcher);
    // Only the network thread gets a socket server, because libwebrtc does its socket I/O there.
    m_impl->network = rtc::Thread::CreateWithSocketServer();
    m_impl->network->SetName("parlino-rtc-network", nullptr);
    m_impl->network->Start();
    m_impl->worker = rtc::Thread::Create();
    m_impl->worker->SetName("parlino-rtc-worker", nullptr);
    m_impl->worker->Start();
    m_impl->signaling = rtc::Thread::Create();
    m_impl->signaling->SetName("parlino-rtc-signaling", nullptr);
    m_impl->signaling->Start();

    // The device is created where libwebrtc uses it.
    m_impl->audioDevice = m_impl->worker->BlockingCall([backend = options.audioBackend] {
        // With a backend, playout goes to the sound hardware; without one, the paced device
        // consumes playout at real-time pace.
        if (backend)
            return rtc::scoped_refptr<webrtc::AudioDeviceModule>(
                rtc::make_ref_counted<glue::BackendAudioDevice>(*backend));
        return rtc::scoped_refptr<webrtc::AudioDeviceModule>(
            rtc::make_ref_counted<glue::PacedAudioDevice>());
    });

    // Opus is not in the built-in codec factories of this libwebrtc build.
    m_impl->factory = webrtc::CreatePeerConnectionFactory(
        m_impl->network.get(), m_impl->worker.get(), m_impl->signaling.get(), m_impl->audioDevice,
        webrtc::CreateAudioEncoderFactory<webrtc::AudioEncoderOpus>(),
        webrtc::CreateAudioDecoderFactory<webrtc::AudioDecoderOpus>(),
        webrtc::CreateBuiltinVideoEncoderFactory(), webrtc::CreateBuiltinVideoDecoderFactory(),
        nullptr, nullptr);

    webrtc::PeerConnectionFactoryInterface::Options factoryOptions;
    // A mask of 0 ignores no adapter type, so loopback interfaces, which are skipped by default,
    // gather candidates too.
    if (options.allowLoopback)
        factoryOptions.network_ignore_mask = 0;
    // CreatePeerConnectionFactory can return null; the engine is still constructed, and createPeer
    // then reports the failure.
    if (m_impl->factory)
        m_impl->factory->SetOptions(factoryOptions);
}

MediaEngine::~MediaEngine()
{
    // The factory is released first, while the threads it was built on are still running.
    m_impl->factory = nullptr;
    if (m_impl->audioDevice) {
        // The device is released on the worker thread, where it was created, before that thread
        // stops.
        m_impl->worker->BlockingCall([this] { m_impl->audioDevice = nullptr; });
    }
    // The threads stop only after the factory and the device are gone.
    m_impl->signaling->Stop();
    m_impl->worker->Stop();
    m_impl->network->Stop();
}

std::unique_ptr<PeerSession> MediaEngine::createPeer(const PeerConfig& config,
                                                     PeerSession::Callbacks callbacks,
                                                     std::string* error)
{
    // A factory that failed to build is reported on each call rather than from the constructor.
    if (!m_impl->factory) {
        if (error)
            *error = "media engine could not be created";
        return nullptr;
    }
    webrtc::PeerConnectionInterface::RTCConfiguration rtcConfig;
    // AddTransceiver, which the session's track methods use, requires Unified Plan.
    rtcConfig.sdp_semantics = webrtc::SdpSemantics::kUnifiedPlan;
    // Gathering continues after the initial pass, so later network changes still yield candidates
    // through OnIceCandidate.
    rtcConfig.continual_gathering_policy = webrtc::PeerConnectionInterface::GATHER_CONTINUALLY;
    // Max bundle together with required RTCP mux puts all media and RTCP on one transport.
    rtcConfig.bundle_policy = webrtc::PeerConnectionInterface::kBundlePolicyMaxBundle;
    rtcConfig.rtcp_mux_policy = webrtc::PeerConnectionInterface::kRtcpMuxPolicyRequire;
    // Relay-only limits candidates to TURN relays, so host and reflexive addresses are never
    // offered.
    if (config.relayOnly)
        rtcConfig.type = webrtc::PeerConnectionInterface::kRelay;
    for (const auto& server : config.iceServers) {
        webrtc::PeerConnectionInterface::IceServer iceServer;
        iceServer.urls = server.urls;
        iceServer.username = server.username;
        // The configured credential becomes libwebrtc's password.
        iceServer.password = server.credential;
        rtcConfig.servers.push_back(std::move(iceServer));
    }

    auto impl = std::make_unique<PeerSession::Impl>();
    impl->dispatch = m_impl->dispatch;
    impl->factory = m_impl->factory;
    impl->callbacks = std::make_shared<PeerSession::Callbacks>(std::move(callbacks));
    // The raw Impl pointer becomes the connection's observer; the PeerSession that owns it closes
    // the connection in its destructor.
    webrtc::PeerConnectionDependencies dependencies(impl.get());
    auto created = m_impl->factory->CreatePeerConnectionOrError(rtcConfig, std::move(dependencies));
    if (!created.ok()) {
        if (error)
            *error = created.error().message();
        return nullptr;
    }
    impl->peer = created.MoveValue();
    return std::make_unique<PeerSession>(std::move(impl));
}

} // namespace parlino::voice::media
