// Joins that overlap, fail or are left early; leave requests that fail and wait for their user;
// the record a restarted interface rejoins from.

#include "VoiceSessionFixture.h"
#include "i18n/Dictionary.h"

#include <QTest>

using namespace parlino;
using parlino::test::VoiceSessionFixture;
using parlino::test::waitUntil;

// Drives the signed-in demo client against a fresh local service to check how voice joins and
// leaves reach the service, the media server and local storage. Cases use the fixture's inject to
// delay or fail one endpoint, clearRecorded and countRecorded to count the join and leave POSTs
// the service saw, and serviceRoster and mediaParticipants to read the service's roster and the
// media room. Local outcomes are read from the voice store, the toast list, the pending-leave
// queue in local storage and the resume record. Order matters inside a case: clearRecorded runs
// before the steps whose requests are counted, and an inject is posted before the call it is meant
// to hit.
class VoiceLeaveTest : public VoiceSessionFixture
{
protected:
    // The fixture's SetUp must run first because signIn needs s_service; signIn also waits for the
    // realtime connection, so every case starts from a connected demo user.
    void SetUp() override
    {
        VoiceSessionFixture::SetUp();
        signIn(demo, s_service->demoIdentifier());
    }
    // These paths are relative to the API root: countRecorded adds "/api" itself, while inject is
    // given the full "/api" path by each case.
    QString joinPath(const QString& channel) { return "/channels/" + channel + "/voice/join"; }
    QString leavePath(const QString& channel) { return "/channels/" + channel + "/voice/leave"; }
};

TEST_F(VoiceLeaveTest, JoiningAnotherChannelSendsOneLeaveAndKeepsOneMediaSession)
{
    ASSERT_TRUE(join(demo, lounge));
    // Forgets the requests from the first join, so the counts below cover only the repeat join and
    // the switch.
    clearRecorded();
    // The same channel again does nothing at all.
    EXPECT_TRUE(join(demo, lounge));
    EXPECT_EQ(countRecorded("POST", joinPath(lounge)), 0);

    // The switch is expected to produce exactly one leave for lounge and one join for gaming.
    ASSERT_TRUE(join(demo, gaming));
    EXPECT_EQ(countRecorded("POST", leavePath(lounge)), 1);
    EXPECT_EQ(countRecorded("POST", joinPath(gaming)), 1);
    EXPECT_EQ(demo.voice().activeChannelId(), gaming);
    // The old media room empties asynchronously, so it is polled for up to 10 s rather than
    // checked once.
    EXPECT_TRUE(waitUntil([&] { return mediaParticipants("channel:" + lounge) == 0; }, 10000));
    EXPECT_EQ(mediaParticipants("channel:" + gaming), 1);
    // serviceRoster reads the roster as another member, so this is what others see, not the
    // client's own store.
    EXPECT_EQ(serviceRoster(gaming), QStringList{demo.userId()});
    EXPECT_TRUE(serviceRoster(lounge).isEmpty());
}

TEST_F(VoiceLeaveTest, OverlappingJoinsShareOneRequestAndTheLastOneWins)
{
    clearRecorded();
    // Holds the one join answer for 400 ms so the second joinChannel is issued while the first
    // request is still open; "times": 1 limits the delay to that single request.
    inject({{"path", "/api" + joinPath(lounge)}, {"delayMs", 400}, {"times", 1}});
    auto first = demo.service().joinChannel(lounge);
    auto second = demo.service().joinChannel(lounge);
    bool a = false;
    bool b = false;
    // Both tasks were started before this wait; awaiting them in order only collects results, so
    // one recorded POST shows the two calls shared one request.
    QCoro::waitFor([&]() -> QCoro::Task<> {
        a = co_await std::move(first);
        b = co_await std::move(second);
    }());
    EXPECT_TRUE(a);
    EXPECT_TRUE(b);
    EXPECT_EQ(countRecorded("POST", joinPath(lounge)), 1);
    EXPECT_EQ(mediaParticipants("channel:" + lounge), 1);

    // Two other rooms asked while a join runs: only the newest is joined, the older one gives
    // way without a word.
    leave(demo);
    // Counts restart here so the lounge join count below covers only the three overlapping calls.
    clearRecorded();
    // The delayed gaming join keeps a request open while lounge and then gaming again are asked
    // for.
    inject({{"path", "/api" + joinPath(gaming)}, {"delayMs", 400}, {"times", 1}});
    auto toGaming = demo.service().joinChannel(gaming);
    auto toLounge = demo.service().joinChannel(lounge);
    auto backToGaming = demo.service().joinChannel(gaming);
    bool g = true;
    bool l = true;
    bool g2 = false;
    QCoro::waitFor([&]() -> QCoro::Task<> {
        g = co_await std::move(toGaming);
        l = co_await std::move(toLounge);
        g2 = co_await std::move(backToGaming);
    }());
    EXPECT_TRUE(g);
    // The superseded lounge call resolves false, yet no lounge join is posted and no "could not"
    // toast appears.
    EXPECT_FALSE(l);
    EXPECT_TRUE(g2);
    EXPECT_EQ(countRecorded("POST", joinPath(lounge)), 0);
    EXPECT_EQ(demo.voice().activeChannelId(), gaming);
    EXPECT_TRUE(demo.toasts().filter("could not").isEmpty());
}

TEST_F(VoiceLeaveTest, ALeaveDuringAJoinEndsItAndTheRoomIsLeftWhenAnswered)
{
    clearRecorded();
    // A 600 ms delay and a 100 ms wait put the leave inside the open join request, while
    // connecting() still reads true.
    inject({{"path", "/api" + joinPath(lounge)}, {"delayMs", 600}, {"times", 1}});
    auto joining = demo.service().joinChannel(lounge);
    QTest::qWait(100);
    EXPECT_TRUE(demo.voice().connecting());
    leave(demo);
    bool joined = true;
    // joined starts true so the check below fails unless the interrupted join reports false
    // itself.
    QCoro::waitFor([&]() -> QCoro::Task<> { joined = co_await std::move(joining); }());
    EXPECT_FALSE(joined);
    EXPECT_EQ(demo.service().currentRoom(), nullptr);
    EXPECT_FALSE(demo.voice().activeScope());
    EXPECT_FALSE(demo.voice().connecting());
    // The leave is polled for rather than counted at once, since it may go out after leave(demo)
    // returns.
    EXPECT_TRUE(waitUntil([&] { return countRecorded("POST", leavePath(lounge)) == 1; }, 5000));
    EXPECT_TRUE(serviceRoster(lounge).isEmpty());
    // No resume record may remain after a deliberate leave; a restart would otherwise rejoin the
    // room.
    EXPECT_FALSE(demo.service().resumeRecord());
}

TEST_F(VoiceLeaveTest, AFailedJoinToastsSendsItsLeaveAndLeavesNothingBehind)
{
    // Compares against the translated text, so the check follows whatever the dictionary returns
    // for this key.
    const QString failed = i18n::translate(QStringLiteral("voice.service.channelJoinFailed"));
    // One failure mode of the join endpoint: a label printed with each failing expectation, and
    // the fields merged into the injection.
    struct Case
    {
        const char* what;
        QJsonObject injection;
    };
    // A refused request, answers lacking the token or the url field, and a complete answer whose
    // url points at port 1 on loopback, where the media connection is expected to fail.
    const Case cases[] = {
        {"refused", {{"status", 503}}},
        {"no address", {{"status", 200}, {"body", QJsonObject{{"token", "t"}}}}},
        {"no token", {{"status", 200}, {"body", QJsonObject{{"url", "ws://127.0.0.1:1/rtc"}}}}},
        {"media server unreachable",
         {{"status", 200}, {"body", QJsonObject{{"url", "ws://127.0.0.1:1/rtc"}, {"token", "t"}}}}},
    };
    for (const Case& c : cases) {
        clearRecorded();
        // Toasts are cleared per case so the equality below sees exactly one toast from this case.
        demo.state().toasts.reset();
        // Path and a one-time limit are added to a copy because cases is const.
        QJsonObject injection = c.injection;
        injection.insert("path", "/api" + joinPath(lounge));
        injection.insert("times", 1);
        inject(injection);
        EXPECT_FALSE(join(demo, lounge)) << c.what;
        EXPECT_EQ(demo.toasts(), QStringList{failed}) << c.what;
        // Even a refused join is expected to send exactly one leave for the same channel; it is
        // polled because it may arrive after join returns.
        EXPECT_TRUE(waitUntil([&] { return countRecorded("POST", leavePath(lounge)) == 1; }, 5000))
            << c.what;
        EXPECT_EQ(demo.service().currentRoom(), nullptr) << c.what;
        EXPECT_FALSE(demo.voice().activeScope()) << c.what;
        EXPECT_FALSE(demo.voice().connecting()) << c.what;
        EXPECT_FALSE(demo.service().resumeRecord()) << c.what;
    }
}

TEST_F(VoiceLeaveTest, AFailedLeaveIsQueuedForItsUserAndSentWhenTheServiceAnswers)
{
    ASSERT_TRUE(join(demo, lounge));
    // Fails only the next leave with 503; the entry is then expected in the pending-leave queue
    // kept in local storage.
    inject({{"path", "/api" + leavePath(lounge)}, {"status", 503}, {"times", 1}});
    clearRecorded();
    leave(demo);
    // An entry holds the scope, the channel and the id of the user who left, which later decides
    // whose sign-in may send it.
    const QList<actions::session::PendingLeave> queued{
        {state::VoiceScope::Channel, lounge, demo.userId()}};
    EXPECT_EQ(demo.pendingLeaves(), queued);
    // 500 ms later the queue is sent again, and this time the service takes it.
    EXPECT_TRUE(waitUntil([&] { return demo.pendingLeaves().isEmpty(); }, 5000));
    // Two posts: the refused one and the retry that succeeded.
    EXPECT_EQ(countRecorded("POST", leavePath(lounge)), 2);

    // A refusal that retrying cannot change drops the entry; 429 keeps it.
    ASSERT_TRUE(join(demo, lounge));
    inject({{"path", "/api" + leavePath(lounge)}, {"status", 503}, {"times", 1}});
    // 1000 repeats keep gaming's leave refused with 429 for the rest of the case, so its entry
    // never drains.
    inject({{"path", "/api" + leavePath(gaming)}, {"status", 429}, {"times", 1000}});
    leave(demo);
    // Joining and leaving gaming while lounge's leave is queued gives both channels a queued
    // entry.
    ASSERT_TRUE(join(demo, gaming));
    leave(demo);
    // Lounge's next retry meets 404, a refusal retrying cannot change, so its entry is dropped.
    inject({{"path", "/api" + leavePath(lounge)}, {"status", 404}, {"times", 1}});
    // 900 ms is longer than the retry interval, so at least one retry round runs before the queue
    // is read.
    QTest::qWait(900);
    EXPECT_EQ(demo.pendingLeaves(), (QList<actions::session::PendingLeave>{
                                        {state::VoiceScope::Channel, gaming, demo.userId()}}));
}

TEST_F(VoiceLeaveTest, QueuedLeavesGoOutOnlyForTheUserWhoLeft)
{
    ASSERT_TRUE(join(demo, lounge));
    const QString demoId = demo.userId();
    // The service cannot be reached for this leave until further notice.
    inject({{"path", "/api" + leavePath(lounge)}, {"status", 503}, {"times", 1000}});
    // With the leave refused, signing out leaves one queued entry tagged with the demo user's id.
    QCoro::waitFor(demo.state().auth.logout());
    ASSERT_EQ(demo.pendingLeaves().size(), 1);
    EXPECT_EQ(demo.pendingLeaves().first().userId, demoId);

    // Removing all injections lets the queued leave succeed from here on, so only the user check
    // can hold it back.
    s_service->control("DELETE", "/control/inject");
    clearRecorded();
    // Another user on this device: their sign-in never sends the demo user's leave.
    signIn(demo, QStringLiteral("ada"));
    // Long enough for a retry round; the entry must still be there and no leave posted.
    QTest::qWait(900);
    EXPECT_EQ(countRecorded("POST", leavePath(lounge)), 0);
    EXPECT_EQ(demo.pendingLeaves().size(), 1);
    QCoro::waitFor(demo.state().auth.logout());

    // The demo user's own next sign-in does.
    signIn(demo, s_service->demoIdentifier());
    EXPECT_TRUE(waitUntil([&] { return demo.pendingLeaves().isEmpty(); }, 5000));
    EXPECT_EQ(countRecorded("POST", leavePath(lounge)), 1);
}

TEST_F(VoiceLeaveTest, ARestartedInterfaceRejoinsItsRoomWithoutALeave)
{
    ASSERT_TRUE(join(demo, lounge));
    // A successful join writes a resume record, which the rebuilt interface reads back.
    ASSERT_TRUE(demo.service().resumeRecord());
    clearRecorded();
    // The interface goes away and a new one is built from storage, as a restart does.
    demo.app.reset();
    // Destroying the interface alone must not send a leave.
    EXPECT_EQ(countRecorded("POST", leavePath(lounge)), 0);
    // build reuses the VoiceClient's storage, settings and secret store, so the new interface is
    // authenticated without signing in again.
    demo.build();
    ASSERT_TRUE(demo.app->authenticated());
    // The rejoin happens during workspace startup; long timeouts cover connecting to the media
    // server.
    startWorkspace(demo);
    ASSERT_TRUE(waitUntil([&] { return demo.service().currentRoom() != nullptr; }, 15000));
    ASSERT_TRUE(waitUntil([&] { return !demo.voice().connecting(); }, 15000));
    EXPECT_EQ(demo.voice().activeChannelId(), lounge);
    EXPECT_EQ(demo.state().servers.activeServerId(), serverId);
    EXPECT_EQ(countRecorded("POST", leavePath(lounge)), 0);
    // One join and no leave: the restart rejoins the same room without leaving it first.
    EXPECT_EQ(countRecorded("POST", joinPath(lounge)), 1);
    EXPECT_TRUE(waitUntil([&] { return mediaParticipants("channel:" + lounge) == 1; }, 10000));

    // Another user's record on this device resumes nothing for them.
    QCoro::waitFor(demo.state().auth.logout());
    // The record names a different user id, so signing in as the demo user must not resume it.
    demo.session.setItem(state::storage_keys::kVoiceResume,
                         actions::session::writeResumeRecord(
                             {state::VoiceScope::Channel, lounge, serverId, "someone-else"}));
    signIn(demo, s_service->demoIdentifier());
    EXPECT_EQ(demo.service().currentRoom(), nullptr);
    EXPECT_FALSE(demo.voice().activeScope());
}

TEST_F(VoiceLeaveTest, ASignOutDuringAJoinWritesNothingAndTheRoomIsStillLeft)
{
    const QString demoId = demo.userId();
    inject({{"path", "/api" + joinPath(lounge)}, {"delayMs", 600}, {"times", 1}});
    auto joining = demo.service().joinChannel(lounge);
    QTest::qWait(100);
    // The sign-out lands 100 ms into the join's 600 ms delay.
    QCoro::waitFor(demo.state().auth.logout());
    bool joined = true;
    QCoro::waitFor([&]() -> QCoro::Task<> { joined = co_await std::move(joining); }());
    EXPECT_FALSE(joined);
    EXPECT_EQ(demo.service().currentRoom(), nullptr);
    EXPECT_FALSE(demo.voice().activeScope());
    EXPECT_FALSE(demo.voice().connecting());
    // No roster for lounge is kept from the interrupted join.
    EXPECT_TRUE(demo.voice().channelParticipants(lounge).isEmpty());
    // Session storage must hold no resume record, so a later restart cannot rejoin.
    EXPECT_FALSE(demo.session.getItem(state::storage_keys::kVoiceResume));
    // The room the service counted the user into is left: now, or from the queue at the
    // user's next sign-in.
    ASSERT_TRUE(waitUntil(
        [&] { return !demo.pendingLeaves().isEmpty() || serviceRoster(lounge).isEmpty(); }, 5000));
    // If the leave was queued, the entry must belong to the demo user, and that user's next
    // sign-in sends it.
    if (!demo.pendingLeaves().isEmpty()) {
        EXPECT_EQ(demo.pendingLeaves().first().userId, demoId);
        signIn(demo, s_service->demoIdentifier());
        EXPECT_TRUE(waitUntil([&] { return demo.pendingLeaves().isEmpty(); }, 5000));
    }
    // Both paths end with lounge empty in the roster another member reads.
    EXPECT_TRUE(waitUntil([&] { return serviceRoster(lounge).isEmpty(); }, 5000));
}
