/*
 * Bridges one libwebrtc peer connection to the owner's thread. Impl is the connection's observer:
 * its On* handlers run on libwebrtc's threads, convert candidates, state changes and tracks into
 * the library's plain types, and post them through the dispatcher to the Callbacks, which close()
 * releases. Setting a description goes through ref-counted observers whose completion is also
 * posted back. Remote ICE candidates are held until a remote description has been requested and
 * are then replayed after it. The add*Track methods add send-only transceivers and wrap each one
 * in a track object that keeps the peer so it can remove the sender later.
 */
#include "media/PeerSession.h"

#include "media/AudioFrameSource.h"
#include "media/rtc/Internals.h"
#include "media/rtc/VideoInternals.h"

#include <api/jsep.h>
#include <api/set_local_description_observer_interface.h>
#include <api/set_remote_description_observer_interface.h>

namespace parlino::voice::media {

namespace {

webrtc::SdpType toSdpType(SessionDescription::Type type)
{
    switch (type) {
    case SessionDescription::Type::Offer:
        return webrtc::SdpType::kOffer;
    case SessionDescription::Type::Answer:
        return webrtc::SdpType::kAnswer;
    case SessionDescription::Type::PrAnswer:
        return webrtc::SdpType::kPrAnswer;
    case SessionDescription::Type::Rollback:
        return webrtc::SdpType::kRollback;
    }
    // Reached only for a value outside the four cases.
    return webrtc::SdpType::kOffer;
}

SessionDescription::Type fromSdpType(webrtc::SdpType type)
{
    switch (type) {
    case webrtc::SdpType::kOffer:
        return SessionDescription::Type::Offer;
    case webrtc::SdpType::kAnswer:
        return SessionDescription::Type::Answer;
    case webrtc::SdpType::kPrAnswer:
        return SessionDescription::Type::PrAnswer;
    case webrtc::SdpType::kRollback:
        return SessionDescription::Type::Rollback;
    }
    // Reached only for a value outside the four cases.
    return SessionDescription::Type::Offer;
}

PeerState fromConnectionState(webrtc::PeerConnectionInterface::PeerConnectionState state)
{
    using S = webrtc::PeerConnectionInterface::PeerConnectionState;
    switch (state) {
    case S::kNew:
        return PeerState::New;
    case S::kConnecting:
        return PeerState::Connecting;
    case S::kConnected:
        return PeerState::Connected;
    case S::kDisconnected:
        return PeerState::Disconnected;
    case S::kFailed:
        return PeerState::Failed;
    case S::kClosed:
        return PeerState::Closed;
    }
    // Reached only for a value outside the six cases.
    return PeerState::New;
}

// Adapts libwebrtc's completion interface to a std::function. The lambdas passed in only build a
// result and post it, because completion is reported on libwebrtc's thread.
class LocalDescriptionObserver : public webrtc::SetLocalDescriptionObserverInterface
{
public:
    using Done = std::function<void(webrtc::RTCError)>;
    explicit LocalDescriptionObserver(Done done)
        : m_done(std::move(done))
    {}
    void OnSetLocalDescriptionComplete(webrtc::RTCError error) override
    {
        m_done(std::move(error));
    }

private:
    Done m_done;
};

// The same adapter, for remote descriptions.
class RemoteDescriptionObserver : public webrtc::SetRemoteDescriptionObserverInterface
{
public:
    using Done = std::function<void(webrtc::RTCError)>;
    explicit RemoteDescriptionObserver(Done done)
        : m_done(std::move(done))
    {}
    void OnSetRemoteDescriptionComplete(webrtc::RTCError error) override
    {
        m_done(std::move(error));
    }

private:
    Done m_done;
};

} // namespace

void PeerSession::Impl::OnNegotiationNeededEvent(uint32_t eventId)
{
    // Checked again on the owner's thread: the event is stale if an operation started since.
    // `self` is only used while the callbacks live, and they die before the session does.
    post([self = this, eventId](PeerSession::Callbacks& cb) {
        if (cb.negotiationNeeded && self->peer &&
            self->peer->ShouldFireNegotiationNeededEvent(eventId))
            cb.negotiationNeeded();
    });
}

void PeerSession::Impl::OnIceCandidate(const webrtc::IceCandidateInterface* candidate)
{
    IceCandidate out;
    out.sdpMid = candidate->sdp_mid();
    out.sdpMLineIndex = candidate->sdp_mline_index();
    // A candidate that cannot be serialized is dropped without telling the owner.
    if (!candidate->ToString(&out.candidate))
        return;
    post([out = std::move(out)](PeerSession::Callbacks& cb) {
        if (cb.iceCandidate)
            cb.iceCandidate(out);
    });
}

void PeerSession::Impl::OnConnectionChange(
    webrtc::PeerConnectionInterface::PeerConnectionState newState)
{
    // The state is mapped before locking, so the mutex guards only the store that state() reads
    // from the owner's thread.
    const PeerState mapped = fromConnectionState(newState);
    {
        std::lock_guard lock(stateMutex);
        state = mapped;
    }
    // The value is captured, so each callback sees the state of its own event even if state() has
    // already moved on.
    post([mapped](PeerSession::Callbacks& cb) {
        if (cb.stateChanged)
            cb.stateChanged(mapped);
    });
}

namespace {
// Queues a track that arrived on libwebrtc's signalling thread and hands every queued one to its
// callback on the owner's thread; the queue is what the session clears when it closes.
template <typename Track>
void deliverArrived(PeerSession::Impl& impl, std::shared_ptr<Track> track,
                    std::vector<std::shared_ptr<Track>> PeerSession::Impl::*queue,
                    std::function<void(std::shared_ptr<Track>)> PeerSession::Callbacks::*deliver)
{
    {
        // The track is queued under the lock before posting, so close() can drop tracks whose
        // delivery has not run yet.
        std::lock_guard lock(impl.tracksMutex);
        (impl.*queue).push_back(std::move(track));
    }
    // Each post drains the whole queue. For example, if two tracks arrive before the first post
    // runs, the first post delivers both and the second finds the queue empty.
    impl.post([self = &impl, queue, deliver](PeerSession::Callbacks& cb) {
        std::vector<std::shared_ptr<Track>> arrived;
        {
            std::lock_guard lock(self->tracksMutex);
            arrived.swap(self->*queue);
        }
        for (auto& arrivedTrack : arrived) {
            // Without a handler, drained tracks are not kept and are destroyed at the end of this
            // lambda.
            if (cb.*deliver)
                (cb.*deliver)(std::move(arrivedTrack));
        }
    });
}
} // namespace

void PeerSession::Impl::OnTrack(rtc::scoped_refptr<webrtc::RtpTransceiverInterface> transceiver)
{
    auto receiver = transceiver->receiver();
    auto track = receiver->track();
    // Video goes to onVideoTrack; a receiver with no track, or a track that is neither video nor
    // audio, is ignored.
    if (track && track->kind() == webrtc::MediaStreamTrackInterface::kVideoKind) {
        onVideoTrack(receiver);
        return;
    }
    if (!track || track->kind() != webrtc::MediaStreamTrackInterface::kAudioKind)
        return;
    auto trackImpl = std::make_unique<RemoteAudioTrack::Impl>();
    // The kind check above makes this downcast to the audio interface valid.
    trackImpl->track = rtc::scoped_refptr<webrtc::AudioTrackInterface>(
        static_cast<webrtc::AudioTrackInterface*>(track.get()));
    // OnTrack runs on the signaling thread; the track keeps that thread so setVolume can reach the
    // source there.
    trackImpl->signalingThread = rtc::Thread::Current();
    trackImpl->adapter = std::make_unique<glue::RemoteSinkAdapter>();
    trackImpl->trackId = track->id();
    trackImpl->streamIds = receiver->stream_ids();
    // From here the adapter receives decoded audio; the track's destructor removes it again.
    trackImpl->track->AddSink(trackImpl->adapter.get());
    deliverArrived(*this, std::make_shared<RemoteAudioTrack>(std::move(trackImpl)),
                   &Impl::arrivedTracks, &PeerSession::Callbacks::remoteAudioTrack);
}

// Called only from OnTrack after the kind check, so the track is non-null and the downcast to the
// video interface holds.
void PeerSession::Impl::onVideoTrack(
    const rtc::scoped_refptr<webrtc::RtpReceiverInterface>& receiver)
{
    auto track = receiver->track();
    auto trackImpl = std::make_unique<RemoteVideoTrack::Impl>();
    trackImpl->track = rtc::scoped_refptr<webrtc::VideoTrackInterface>(
        static_cast<webrtc::VideoTrackInterface*>(track.get()));
    trackImpl->adapter = std::make_unique<glue::VideoSinkAdapter>();
    trackImpl->trackId = track->id();
    trackImpl->streamIds = receiver->stream_ids();
    // Default wants ask the source for no particular resolution or frame rate.
    trackImpl->track->AddOrUpdateSink(trackImpl->adapter.get(), rtc::VideoSinkWants());
    deliverArrived(*this, std::make_shared<RemoteVideoTrack>(std::move(trackImpl)),
                   &Impl::arrivedVideoTracks, &PeerSession::Callbacks::remoteVideoTrack);
}

// Only the id is reported, and the owner matches it against the tracks it was given. A receiver
// that already has no track produces no event.
void PeerSession::Impl::OnRemoveTrack(rtc::scoped_refptr<webrtc::RtpReceiverInterface> receiver)
{
    auto track = receiver->track();
    if (!track)
        return;
    post([trackId = track->id()](PeerSession::Callbacks& cb) {
        if (cb.remoteTrackRemoved)
            cb.remoteTrackRemoved(trackId);
    });
}

PeerSession::PeerSession(std::unique_ptr<Impl> impl)
    : m_impl(std::move(impl))
{}

PeerSession::~PeerSession()
{
    // close() runs first, so the callbacks are released and the connection is closed before Impl,
    // its observer, is freed.
    close();
}

void PeerSession::setLocalDescription(std::function<void(MediaResult<SessionDescription>)> done)
{
    // A counted reference is taken so the completion keeps the connection alive even if close()
    // clears m_impl->peer meanwhile.
    auto peerRef = m_impl->peer;
    if (!peerRef) {
        // On this path done runs synchronously, unlike the posted completion.
        done({{}, "peer connection is closed"});
        return;
    }
    auto observer = rtc::make_ref_counted<LocalDescriptionObserver>(
        [post = m_impl->poster(), peerRef, done = std::move(done)](webrtc::RTCError error) mutable {
            MediaResult<SessionDescription> result;
            // The description is read after completion; a success with no readable description is
            // still reported as an error.
            const auto* description = peerRef->local_description();
            if (!error.ok()) {
                result.error = error.message();
            } else if (!description || !description->ToString(&result.value.sdp)) {
                result.error = "no local description after applying it";
            } else {
                result.value.type = fromSdpType(description->GetType());
            }
            post([done = std::move(done), result = std::move(result)](
                     PeerSession::Callbacks&) mutable { done(std::move(result)); });
        });
    // Called with no description, so libwebrtc creates the offer or answer itself.
    peerRef->SetLocalDescription(observer);
}

void PeerSession::setRemoteDescription(const SessionDescription& description,
                                       std::function<void(MediaResult<bool>)> done)
{
    if (!m_impl->peer) {
        done({false, "peer connection is closed"});
        return;
    }
    webrtc::SdpParseError parseError;
    // Parsing here makes an unreadable description fail at once with the parser's message, before
    // the connection is touched.
    auto parsed =
        webrtc::CreateSessionDescription(toSdpType(description.type), description.sdp, &parseError);
    if (!parsed) {
        done({false, "unreadable session description: " + parseError.description});
        return;
    }
    auto observer = rtc::make_ref_counted<RemoteDescriptionObserver>(
        [post = m_impl->poster(), done = std::move(done)](webrtc::RTCError error) mutable {
            // ok() tests for an empty message, so the value mirrors it: true with an empty
            // message, or false with libwebrtc's message.
            MediaResult<bool> result{error.ok(), error.ok() ? std::string() : error.message()};
            post([done = std::move(done), result = std::move(result)](
                     PeerSession::Callbacks&) mutable { done(std::move(result)); });
        });
    // The flag is set before the call, so the replay below and any later addIceCandidate go
    // straight to the connection.
    m_impl->remoteDescriptionRequested = true;
    m_impl->peer->SetRemoteDescription(std::move(parsed), observer);
    // Queued after the description on libwebrtc's operations chain.
    auto pending = std::move(m_impl->pendingCandidates);
    // A moved-from vector is valid but unspecified; clear() makes sure it is empty.
    m_impl->pendingCandidates.clear();
    // Replayed in arrival order; the flag is already set, so none of them is queued again.
    for (const auto& candidate : pending)
        addIceCandidate(candidate);
}

void PeerSession::addIceCandidate(const IceCandidate& candidate)
{
    if (!m_impl->peer)
        return;
    if (!m_impl->remoteDescriptionRequested) {
        // Held in order; close() discards the queue.
        m_impl->pendingCandidates.push_back(candidate);
        return;
    }
    webrtc::SdpParseError parseError;
    std::unique_ptr<webrtc::IceCandidateInterface> parsed(webrtc::CreateIceCandidate(
        candidate.sdpMid, candidate.sdpMLineIndex, candidate.candidate, &parseError));
    // A candidate that cannot be parsed is dropped without notice.
    if (!parsed)
        return;
    // A candidate the connection refuses (late, for a closed section) only costs that path.
    m_impl->peer->AddIceCandidate(std::move(parsed), [](webrtc::RTCError) {});
}

void PeerSession::restartIce()
{
    // Does nothing after close().
    if (m_impl->peer)
        m_impl->peer->RestartIce();
}

std::unique_ptr<LocalAudioTrack> PeerSession::addAudioTrack(const std::string& trackId,
                                                            const std::string& streamId,
                                                            AudioFrameSource* source,
                                                            std::string* error)
{
    // Writes the message to error only when the caller passed one, and yields null.
    auto fail = [error](std::string message) -> std::unique_ptr<LocalAudioTrack> {
        if (error)
            *error = std::move(message);
        return nullptr;
    };
    if (!m_impl->peer)
        return fail("peer connection is closed");
    auto impl = std::make_unique<LocalAudioTrack::Impl>();
    // The track keeps the factory and peer references it needs after this call.
    impl->factory = m_impl->factory;
    impl->peer = m_impl->peer;
    impl->trackId = trackId;
    // The adapter is the track's audio source; the caller's source is connected to it below.
    impl->adapter = rtc::make_ref_counted<glue::FrameSourceAdapter>();
    impl->track = m_impl->factory->CreateAudioTrack(trackId, impl->adapter.get());
    if (!impl->track)
        return fail("audio track could not be created");

    webrtc::RtpTransceiverInit init;
    // Send-only, so this transceiver never receives media.
    init.direction = webrtc::RtpTransceiverDirection::kSendOnly;
    init.stream_ids = {streamId};
    auto added = m_impl->peer->AddTransceiver(impl->track, init);
    if (!added.ok())
        return fail(added.error().message());
    impl->transceiver = added.MoveValue();
    impl->source = source;
    // A null source leaves the track without input. The source is attached only after the
    // transceiver exists, so a failure above never leaves it pointing at a discarded adapter.
    if (source)
        source->setSink(impl->adapter.get());
    return std::make_unique<LocalAudioTrack>(std::move(impl));
}

std::unique_ptr<LocalVideoTrack> PeerSession::addVideoTrack(const std::string& trackId,
                                                            const std::string& streamId,
                                                            ScreenCapturer& capturer,
                                                            const VideoEncoding& encoding,
                                                            std::string* error)
{
    auto fail = [error](std::string message) -> std::unique_ptr<LocalVideoTrack> {
        if (error)
            *error = std::move(message);
        return nullptr;
    };
    if (!m_impl->peer)
        return fail("peer connection is closed");
    auto impl = std::make_unique<LocalVideoTrack::Impl>();
    impl->peer = m_impl->peer;
    impl->trackId = trackId;
    // The capturer's video source feeds the track; the track does not own the capturer.
    impl->track = m_impl->factory->CreateVideoTrack(trackId, capturer.impl().source.get());
    if (!impl->track)
        return fail("video track could not be created");
    using Hint = webrtc::VideoTrackInterface::ContentHint;
    // None leaves libwebrtc's hint unset; the other three map to fluid, detailed and text.
    switch (encoding.contentHint) {
    case VideoEncoding::ContentHint::None:
        break;
    case VideoEncoding::ContentHint::Motion:
        impl->track->set_content_hint(Hint::kFluid);
        break;
    case VideoEncoding::ContentHint::Detail:
        impl->track->set_content_hint(Hint::kDetailed);
        break;
    case VideoEncoding::ContentHint::Text:
        impl->track->set_content_hint(Hint::kText);
        break;
    }

    webrtc::RtpTransceiverInit init;
    init.direction = webrtc::RtpTransceiverDirection::kSendOnly;
    init.stream_ids = {streamId};
    webrtc::RtpEncodingParameters sendEncoding;
    // Zero or negative leaves the limit unset, so libwebrtc chooses it. For example, maxBitrateBps
    // 2500000 caps the encoder at 2.5 Mbit/s.
    if (encoding.maxBitrateBps > 0)
        sendEncoding.max_bitrate_bps = encoding.maxBitrateBps;
    if (encoding.maxFramerate > 0)
        sendEncoding.max_framerate = encoding.maxFramerate;
    // Exactly one encoding, so there are no simulcast layers.
    init.send_encodings = {sendEncoding};
    auto added = m_impl->peer->AddTransceiver(impl->track, init);
    if (!added.ok())
        return fail(added.error().message());
    impl->transceiver = added.MoveValue();
    return std::make_unique<LocalVideoTrack>(std::move(impl));
}

std::unique_ptr<LocalVideoTrack> PeerSession::addVideoTrack(const std::string& trackId,
                                                            const std::string& streamId,
                                                            const RemoteVideoTrack& source,
                                                            std::string* error)
{
    auto fail = [error](std::string message) -> std::unique_ptr<LocalVideoTrack> {
        if (error)
            *error = std::move(message);
        return nullptr;
    };
    if (!m_impl->peer)
        return fail("peer connection is closed");
    // A received track with no track object or no source cannot be forwarded.
    auto* receivedSource = source.impl().track ? source.impl().track->GetSource() : nullptr;
    if (!receivedSource)
        return fail("the received track has no source");
    auto impl = std::make_unique<LocalVideoTrack::Impl>();
    impl->peer = m_impl->peer;
    impl->trackId = trackId;
    // A new track over the received one's source: the id this connection announces is ours.
    impl->track = m_impl->factory->CreateVideoTrack(trackId, receivedSource);
    if (!impl->track)
        return fail("video track could not be created");

    webrtc::RtpTransceiverInit init;
    init.direction = webrtc::RtpTransceiverDirection::kSendOnly;
    init.stream_ids = {streamId};
    // No send_encodings are given, so libwebrtc's defaults apply, unlike in the capturer overload.
    auto added = m_impl->peer->AddTransceiver(impl->track, init);
    if (!added.ok())
        return fail(added.error().message());
    impl->transceiver = added.MoveValue();
    return std::make_unique<LocalVideoTrack>(std::move(impl));
}

PeerState PeerSession::state() const
{
    // Pairs with OnConnectionChange, which writes the state from libwebrtc's thread.
    std::lock_guard lock(m_impl->stateMutex);
    return m_impl->state;
}

void PeerSession::close()
{
    m_impl->callbacks.reset();
    // Candidates still held for a remote description are discarded.
    m_impl->pendingCandidates.clear();
    // Moving the peer out nulls m_impl->peer, so every later method takes its closed path and a
    // second close(), such as the destructor's, finds nothing to close.
    if (auto peerRef = std::move(m_impl->peer)) {
        peerRef->Close();
    }
    // Close() has returned, so the observer is not called again.
    std::lock_guard lock(m_impl->tracksMutex);
    // Queued tracks that were never delivered are destroyed here.
    m_impl->arrivedTracks.clear();
    m_impl->arrivedVideoTracks.clear();
}

} // namespace parlino::voice::media
