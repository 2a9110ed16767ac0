#pragma once

// The libwebrtc side of the media engine's public types. Included only by the engine's own
// sources.

#include "media/LocalAudioTrack.h"
#include "media/MediaTypes.h"
#include "media/PeerSession.h"
#include "media/RemoteAudioTrack.h"
#include "media/RemoteVideoTrack.h"
#include "media/rtc/FrameSourceAdapter.h"
#include "media/rtc/RemoteSinkAdapter.h"

#include <api/peer_connection_interface.h>
#include <api/scoped_refptr.h>
#include <memory>
#include <mutex>
#include <rtc_base/thread.h>
#include <vector>

namespace parlino::voice::media {

struct LocalAudioTrack::Impl
{
    rtc::scoped_refptr<webrtc::PeerConnectionFactoryInterface> factory;
    rtc::scoped_refptr<webrtc::PeerConnectionInterface> peer;
    rtc::scoped_refptr<webrtc::RtpTransceiverInterface> transceiver;
    rtc::scoped_refptr<webrtc::AudioTrackInterface> track;
    rtc::scoped_refptr<glue::FrameSourceAdapter> adapter;
    AudioFrameSource* source = nullptr;
    std::string trackId;
    int generation = 0;
};

struct RemoteAudioTrack::Impl
{
    // The receiver's volume may only be set there.
    rtc::Thread* signalingThread = nullptr;
    rtc::scoped_refptr<webrtc::AudioTrackInterface> track;
    std::unique_ptr<glue::RemoteSinkAdapter> adapter;
    std::string trackId;
    std::vector<std::string> streamIds;
};

struct PeerSession::Impl final : public webrtc::PeerConnectionObserver
{
    Dispatcher dispatch;
    rtc::scoped_refptr<webrtc::PeerConnectionFactoryInterface> factory;
    rtc::scoped_refptr<webrtc::PeerConnectionInterface> peer;
    // Owned on the owner's thread; posted callbacks hold it weakly so none runs after the
    // session is gone.
    std::shared_ptr<PeerSession::Callbacks> callbacks;
    // Received tracks wait here until the owner's thread picks them up, so that no libwebrtc
    // object travels inside a posted callback and outlives the engine's threads.
    std::mutex tracksMutex;
    std::vector<std::shared_ptr<RemoteAudioTrack>> arrivedTracks;
    std::vector<std::shared_ptr<RemoteVideoTrack>> arrivedVideoTracks;
    // Owner's thread only.
    bool remoteDescriptionRequested = false;
    std::vector<IceCandidate> pendingCandidates;
    mutable std::mutex stateMutex;
    PeerState state = PeerState::New;

    // Copyable handle for completions that may outlive this object; it never touches it.
    struct Poster
    {
        Dispatcher dispatch;
        std::weak_ptr<PeerSession::Callbacks> callbacks;

        template <typename Fn> void operator()(Fn fn) const
        {
            dispatch([weak = callbacks, fn = std::move(fn)]() mutable {
                if (auto cb = weak.lock())
                    fn(*cb);
            });
        }
    };
    Poster poster() const { return {dispatch, callbacks}; }

    template <typename Fn> void post(Fn fn) { poster()(std::move(fn)); }

    void OnSignalingChange(webrtc::PeerConnectionInterface::SignalingState) override {}
    void OnDataChannel(rtc::scoped_refptr<webrtc::DataChannelInterface>) override {}
    void OnNegotiationNeededEvent(uint32_t eventId) override;
    void OnIceGatheringChange(webrtc::PeerConnectionInterface::IceGatheringState) override {}
    void OnIceCandidate(const webrtc::IceCandidateInterface* candidate) override;
    void OnConnectionChange(webrtc::PeerConnectionInterface::PeerConnectionState state) override;
    void OnTrack(rtc::scoped_refptr<webrtc::RtpTransceiverInterface> transceiver) override;
    void OnRemoveTrack(rtc::scoped_refptr<webrtc::RtpReceiverInterface> receiver) override;
    void onVideoTrack(const rtc::scoped_refptr<webrtc::RtpReceiverInterface>& receiver);
};

} // namespace parlino::voice::media
