// The media engine on an AudioBackend: what a remote peer sends must come out of the backend's
// playout, mixed by libwebrtc and pulled frame by frame from the backend's own thread.

#include "MediaTestSupport.h"
#include "TestUtil.h"
#include "media/AudioBackend.h"
#include "media/LocalAudioTrack.h"
#include "media/MediaEngine.h"
#include "media/PeerSession.h"
#include "media/RemoteAudioTrack.h"
#include "media/ToneSource.h"

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <gtest/gtest.h>
#include <thread>

using namespace parlino::voice;
using namespace parlino::voice::media;

namespace {

// Upper bound for each wait below; waitUntil returns as soon as its condition holds.
constexpr int kConnectTimeoutMs = 30000;

// Speakers that measure what they play, pulling one frame every 10 ms while playout runs.
class MeasuringBackend final : public AudioBackend
{
public:
    // Stops and joins the thread before the members that run() uses are destroyed.
    ~MeasuringBackend() override { stopPlayout(); }

    // An empty pull detaches; m_attached mirrors whether one is set so the test can read it
    // without locks. m_pullMutex keeps run() from calling a pull while it is being replaced.
    void setPlayoutPull(PlayoutPull pull) override
    {
        std::lock_guard lock(m_pullMutex);
        m_pull = std::move(pull);
        m_attached = bool(m_pull);
    }
    // Starts the thread only when none is running, but counts every call in m_starts; the error
    // string is never set and the result is always true.
    bool startPlayout(std::string*) override
    {
        std::lock_guard lock(m_mutex);
        if (!m_thread.joinable()) {
            m_running = true;
            m_thread = std::thread([this] { run(); });
        }
        ++m_starts;
        return true;
    }
    // Takes the thread out under the lock, then notifies and joins outside it. run() needs m_mutex
    // to see m_running drop, so joining while holding the lock would never return.
    void stopPlayout() override
    {
        std::thread thread;
        {
            std::lock_guard lock(m_mutex);
            m_running = false;
            thread = std::move(m_thread);
        }
        m_wake.notify_all();
        if (thread.joinable())
            thread.join();
    }
    bool isPlayoutWanted() const override
    {
        std::lock_guard lock(m_mutex);
        return m_running;
    }
    std::vector<AudioDeviceInfo> inputDevices() const override { return {}; }
    std::vector<AudioDeviceInfo> outputDevices() const override
    {
        return {{"speakers", "Speakers", true}};
    }

    double rms() const { return m_rms.load(); }
    bool attached() const { return m_attached.load(); }
    int starts() const { return m_starts.load(); }

private:
    // Drops m_mutex while pulling so start and stop are not held up by a pull. The RMS is the root
    // of the mean square of samples scaled by 1/32768, so silence gives 0 and each frame
    // overwrites the last value.
    void run()
    {
        std::array<std::int16_t, kFrameSize> frame{};
        std::unique_lock lock(m_mutex);
        while (m_running) {
            lock.unlock();
            {
                std::lock_guard pullLock(m_pullMutex);
                if (m_pull) {
                    m_pull(frame);
                    double sum = 0.0;
                    for (const std::int16_t s : frame)
                        sum += (double(s) / 32768.0) * (double(s) / 32768.0);
                    m_rms.store(std::sqrt(sum / double(kFrameSize)));
                }
            }
            lock.lock();
            // The predicate wakes the loop at once on stop; otherwise it waits 10 ms, about one
            // frame per 10 ms.
            m_wake.wait_for(lock, std::chrono::milliseconds(10), [this] { return !m_running; });
        }
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_thread;
    bool m_running = false;
    std::mutex m_pullMutex;
    PlayoutPull m_pull;
    std::atomic<bool> m_attached{false};
    std::atomic<int> m_starts{0};
    std::atomic<double> m_rms{0.0};
};

TEST(BackendPlayout, RemoteAudioIsMixedIntoTheBackendsPlayout)
{
    MeasuringBackend speakers;
    {
        // The engine is given this backend, and its constructor must already have installed a pull
        // (checked next).
        MediaEngine engine(parlino::test::guiDispatcher(),
                           {.allowLoopback = true, .audioBackend = &speakers});
        EXPECT_TRUE(speakers.attached());
        ToneSource tone{440.0, static_cast<float>(parlino::test::kToneAmplitude)};
        std::unique_ptr<PeerSession> caller;
        std::unique_ptr<PeerSession> callee;
        std::shared_ptr<RemoteAudioTrack> received;
        std::string failure;

        PeerSession::Callbacks callerCallbacks;
        // Candidates go straight to the other peer; they only start after setLocalDescription,
        // which runs once both pointers are set.
        callerCallbacks.iceCandidate = [&](const IceCandidate& c) { callee->addIceCandidate(c); };
        PeerSession::Callbacks calleeCallbacks;
        calleeCallbacks.iceCandidate = [&](const IceCandidate& c) { caller->addIceCandidate(c); };
        calleeCallbacks.remoteAudioTrack = [&](std::shared_ptr<RemoteAudioTrack> track) {
            received = std::move(track);
        };
        std::string error;
        caller = engine.createPeer({}, callerCallbacks, &error);
        ASSERT_TRUE(caller) << error;
        callee = engine.createPeer({}, calleeCallbacks, &error);
        ASSERT_TRUE(callee) << error;
        auto sent = caller->addAudioTrack("microphone-track", "local-stream", &tone, &error);
        ASSERT_TRUE(sent) << error;

        // Offer and answer are chained through the callbacks, each step started by the previous
        // one. Any error is written to failure and ends the chain, which also ends the wait below
        // early.
        caller->setLocalDescription([&](MediaResult<SessionDescription> offer) {
            if (!offer.ok())
                return void(failure = "offer: " + offer.error);
            callee->setRemoteDescription(offer.value, [&](MediaResult<bool> applied) {
                if (!applied.ok())
                    return void(failure = "remote offer: " + applied.error);
                callee->setLocalDescription([&](MediaResult<SessionDescription> answer) {
                    if (!answer.ok())
                        return void(failure = "answer: " + answer.error);
                    caller->setRemoteDescription(answer.value, [&](MediaResult<bool> done) {
                        if (!done.ok())
                            failure = "remote answer: " + done.error;
                    });
                });
            });
        });

        using parlino::test::kToneRms;
        // Waits until the measured level is within 40% of the tone's RMS, or until a negotiation
        // step failed.
        EXPECT_TRUE(parlino::test::waitUntil(
            [&] {
                return !failure.empty() ||
                       (speakers.rms() > kToneRms * 0.6 && speakers.rms() < kToneRms * 1.4);
            },
            kConnectTimeoutMs));
        EXPECT_TRUE(failure.empty()) << failure;
        EXPECT_GE(speakers.starts(), 1);
        EXPECT_NEAR(speakers.rms(), kToneRms, kToneRms * 0.4);

        // Muting the received track at the source side silences the speakers.
        sent->setEnabled(false);
        // Below 0.01 counts as silent.
        EXPECT_TRUE(
            parlino::test::waitUntil([&] { return speakers.rms() < 0.01; }, kConnectTimeoutMs))
            << "rms " << speakers.rms();
        // Tracks and peers are released while the engine still exists.
        sent.reset();
        caller.reset();
        callee.reset();
        received.reset();
    }
    // The engine's audio device let go of the backend.
    EXPECT_FALSE(speakers.attached());
    // Destroying the engine also stopped playout.
    EXPECT_FALSE(speakers.isPlayoutWanted());
}

} // namespace
