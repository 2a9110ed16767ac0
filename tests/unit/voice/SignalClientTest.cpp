// The signal client against a loopback server speaking the signalling protobuf.

#include "voice/livekit/SignalClient.h"

#include "FakeSignalServer.h"
#include "TestUtil.h"

#include <QLoggingCategory>
#include <QSignalSpy>
#include <QUrlQuery>
#include <gtest/gtest.h>

using parlino::test::FakeSignalServer;
using parlino::test::waitUntil;
using parlino::voice::livekit::SignalClient;
namespace wire = parlino::voice::livekit::wire;

namespace {

// The token holds + and /, which need percent-encoding in a query, and the word "secret", which
// the logging test searches for.
const QString kToken = QStringLiteral("eyJ.secret+token/part");

class SignalClientTest : public ::testing::Test
{
protected:
    // Returns false if join() refuses at once or if the client does not reach Connected within
    // waitUntil's default wait.
    bool joinAndWait()
    {
        if (!client.join(server.url(), kToken))
            return false;
        return waitUntil([&] { return client.state() == SignalClient::State::Connected; });
    }

    // Declared before the client, so the client is destroyed first while the server still exists.
    FakeSignalServer server;
    SignalClient client;
};

TEST_F(SignalClientTest, JoinOpensTheRtcPathWithTheProtocolQueryAndReportsTheResponse)
{
    QSignalSpy joined(&client, &SignalClient::joined);
    ASSERT_TRUE(joinAndWait());
    ASSERT_EQ(joined.count(), 1);
    EXPECT_EQ(client.participantSid(), QStringLiteral("PA_me"));

    // A first join makes exactly one upgrade request; decoding the token fully checks that its +
    // and / survive encoding, and a first join carries no reconnect flag.
    ASSERT_EQ(server.requestUrls.size(), 1U);
    const QUrl url = server.requestUrls.front();
    EXPECT_EQ(url.path(), QStringLiteral("/rtc"));
    const QUrlQuery query(url);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("access_token"), QUrl::FullyDecoded), kToken);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("auto_subscribe")), QStringLiteral("1"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("sdk")), QStringLiteral("cpp"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("protocol")), QStringLiteral("9"));
    EXPECT_FALSE(query.hasQueryItem(QStringLiteral("reconnect")));
}

TEST_F(SignalClientTest, RequestsMadeBeforeTheJoinResponseGoOutAfterItInOrder)
{
    // With the join response withheld, requests made right after join() have to be held back
    // rather than sent.
    server.sendJoinResponse = false;
    ASSERT_TRUE(client.join(server.url(), kToken));
    client.sendMute(QStringLiteral("TR_a"), true);
    client.sendOffer(QStringLiteral("v=0"));
    ASSERT_TRUE(waitUntil([&] { return server.connected(); }));
    // Even once connected and after events run, nothing may reach the server before the join
    // response; after it, the two held requests arrive in the order they were made, mute first.
    QCoreApplication::processEvents();
    EXPECT_TRUE(server.received.empty());

    wire::SignalResponse join;
    join.mutable_join()->mutable_participant()->set_sid("PA_me");
    server.send(join);
    ASSERT_TRUE(waitUntil([&] { return server.received.size() == 2; }));
    EXPECT_EQ(server.received[0].message_case(), wire::SignalRequest::kMute);
    EXPECT_EQ(server.received[0].mute().sid(), "TR_a");
    EXPECT_EQ(server.received[1].message_case(), wire::SignalRequest::kOffer);
    EXPECT_EQ(server.received[1].offer().sdp(), "v=0");
}

TEST_F(SignalClientTest, MissingPongsDropTheConnection)
{
    // The server advertises a ping interval of 1 and a timeout of 2 and ignores pings, so the
    // client must give up and report one loss within 10 seconds; counting both ping request kinds
    // shows the client was pinging.
    server.pingInterval = 1;
    server.pingTimeout = 2;
    server.answerPings = false;
    QSignalSpy lost(&client, &SignalClient::connectionLost);
    ASSERT_TRUE(joinAndWait());
    ASSERT_TRUE(waitUntil([&] { return lost.count() == 1; }, 10000));
    EXPECT_EQ(client.state(), SignalClient::State::Disconnected);
    EXPECT_GE(server.count(wire::SignalRequest::kPingReq), 1);
    EXPECT_GE(server.count(wire::SignalRequest::kPing), 1);
}

TEST_F(SignalClientTest, AnsweredPingsKeepTheConnectionPastTheTimeout)
{
    // The same timings, but pings are answered, so the connection must outlive the timeout.
    server.pingInterval = 1;
    server.pingTimeout = 2;
    QSignalSpy lost(&client, &SignalClient::connectionLost);
    ASSERT_TRUE(joinAndWait());
    // Four answered pings span twice the timeout.
    ASSERT_TRUE(waitUntil([&] { return server.count(wire::SignalRequest::kPingReq) >= 4; }, 15000));
    EXPECT_EQ(lost.count(), 0);
    EXPECT_EQ(client.state(), SignalClient::State::Connected);
}

TEST_F(SignalClientTest, LeaveTellsTheServerAndClosesWithoutReportingALoss)
{
    QSignalSpy lost(&client, &SignalClient::connectionLost);
    ASSERT_TRUE(joinAndWait());
    // leave() sends a client-initiated leave and disconnects at once; running events afterwards
    // gives any queued loss report the chance to show up before checking it never did.
    client.leave();
    ASSERT_TRUE(waitUntil([&] { return server.count(wire::SignalRequest::kLeave) == 1; }));
    EXPECT_EQ(server.received.back().leave().reason(), wire::CLIENT_INITIATED);
    EXPECT_EQ(client.state(), SignalClient::State::Disconnected);
    QCoreApplication::processEvents();
    EXPECT_EQ(lost.count(), 0);
}

TEST_F(SignalClientTest, ServerLeaveEndsTheSessionWithNothingToResume)
{
    QSignalSpy lost(&client, &SignalClient::connectionLost);
    QSignalSpy leave(&client, &SignalClient::leaveRequested);
    ASSERT_TRUE(joinAndWait());
    wire::SignalResponse response;
    // A server leave ends the session through leaveRequested rather than connectionLost, and
    // leaves no session to resume, so resume() returns false.
    response.mutable_leave()->set_reason(wire::ROOM_DELETED);
    server.send(response);
    ASSERT_TRUE(waitUntil([&] { return leave.count() == 1; }));
    EXPECT_EQ(client.state(), SignalClient::State::Disconnected);
    EXPECT_EQ(lost.count(), 0);
    EXPECT_FALSE(client.resume());
}

TEST_F(SignalClientTest, ResumeAfterADroppedConnectionUsesTheSessionAndTheLatestToken)
{
    QSignalSpy lost(&client, &SignalClient::connectionLost);
    QSignalSpy resumed(&client, &SignalClient::resumed);
    ASSERT_TRUE(joinAndWait());
    wire::SignalResponse refresh;
    // The refreshed token must replace the original one for the later resume; running events lets
    // the client take it in before the connection is dropped.
    refresh.set_refresh_token("refreshed-token");
    server.send(refresh);
    QCoreApplication::processEvents();

    server.dropConnection();
    ASSERT_TRUE(waitUntil([&] { return lost.count() == 1; }));
    // A request made while disconnected must be queued and sent only after the resume.
    client.sendMute(QStringLiteral("TR_a"), false);

    ASSERT_TRUE(client.resume());
    ASSERT_TRUE(waitUntil([&] { return resumed.count() == 1; }));
    EXPECT_EQ(client.state(), SignalClient::State::Connected);
    // The second request belongs to the resume: reconnect=1, the sid of the joined participant and
    // the refreshed token.
    ASSERT_EQ(server.requestUrls.size(), 2U);
    const QUrlQuery query(server.requestUrls.back());
    EXPECT_EQ(query.queryItemValue(QStringLiteral("reconnect")), QStringLiteral("1"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("sid")), QStringLiteral("PA_me"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("access_token")),
              QStringLiteral("refreshed-token"));

    // The request made while the connection was down follows the resume.
    ASSERT_TRUE(waitUntil([&] { return server.count(wire::SignalRequest::kMute) == 1; }));
    EXPECT_FALSE(server.received.back().mute().muted());
}

TEST_F(SignalClientTest, ServerMessagesReachTheirSignals)
{
    QSignalSpy offers(&client, &SignalClient::offerReceived);
    QSignalSpy trickles(&client, &SignalClient::trickleReceived);
    QSignalSpy speakers(&client, &SignalClient::speakersChanged);
    QSignalSpy quality(&client, &SignalClient::connectionQualityChanged);
    QSignalSpy published(&client, &SignalClient::trackPublished);
    QSignalSpy mutes(&client, &SignalClient::muteRequested);
    ASSERT_TRUE(joinAndWait());

    // One response object is reused, cleared between sends, so each message carries only one kind.
    wire::SignalResponse r;
    r.mutable_offer()->set_type("offer");
    r.mutable_offer()->set_sdp("v=0 sub");
    server.send(r);
    r.Clear();
    r.mutable_trickle()->set_candidateinit("{}");
    r.mutable_trickle()->set_target(wire::SUBSCRIBER);
    server.send(r);
    r.Clear();
    r.mutable_speakers_changed()->add_speakers()->set_sid("PA_other");
    server.send(r);
    r.Clear();
    r.mutable_connection_quality()->add_updates()->set_quality(wire::POOR);
    server.send(r);
    r.Clear();
    r.mutable_track_published()->set_cid("mic");
    server.send(r);
    r.Clear();
    r.mutable_mute()->set_sid("TR_a");
    r.mutable_mute()->set_muted(true);
    server.send(r);

    // Only the mute, sent last, is awaited; the earlier checks rely on the messages being handled
    // in the order they were sent.
    ASSERT_TRUE(waitUntil([&] { return mutes.count() == 1; }));
    ASSERT_EQ(offers.count(), 1);
    EXPECT_EQ(offers.at(0).at(0).toString(), QStringLiteral("v=0 sub"));
    ASSERT_EQ(trickles.count(), 1);
    // Argument 1 of a trickle is its target; argument 0 of an offer is its SDP, and argument 1 of
    // a mute is the muted flag.
    EXPECT_EQ(trickles.at(0).at(1).value<wire::SignalTarget>(), wire::SUBSCRIBER);
    EXPECT_EQ(speakers.count(), 1);
    EXPECT_EQ(quality.count(), 1);
    EXPECT_EQ(published.count(), 1);
    EXPECT_TRUE(mutes.at(0).at(1).toBool());
}

TEST_F(SignalClientTest, TokenNeverReachesTheLog)
{
    QStringList messages;
    // The handler must be a plain function pointer, so the lambda cannot capture; a static pointer
    // aimed at this test's list stands in for a capture.
    static QStringList* sink = nullptr;
    sink = &messages;
    const auto previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) {
            sink->append(message);
        });
    // Turns on every parlino.voice category so debug messages are produced and can be inspected.
    QLoggingCategory::setFilterRules(QStringLiteral("parlino.voice*=true"));

    ASSERT_TRUE(joinAndWait());
    server.dropConnection();
    ASSERT_TRUE(waitUntil([&] { return client.state() == SignalClient::State::Disconnected; }));
    ASSERT_TRUE(client.resume());
    ASSERT_TRUE(waitUntil([&] { return client.state() == SignalClient::State::Connected; }));
    // The run covers join, a dropped connection, resume, and join() being refused while already
    // connected, so each of those paths gets to log.
    EXPECT_FALSE(client.join(QStringLiteral("ws://media.example.com"), kToken));

    // The old handler and filter rules are restored before checking, so later tests log normally
    // and nothing writes through the pointer to this local list once the test ends.
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules({});
    // Something must have been logged, so the checks below cannot pass on an empty list; no
    // message may contain the token's "secret" or the query name "access_token".
    EXPECT_FALSE(messages.isEmpty());
    for (const auto& message : messages) {
        EXPECT_FALSE(message.contains(QStringLiteral("secret"))) << message.toStdString();
        EXPECT_FALSE(message.contains(QStringLiteral("access_token"))) << message.toStdString();
    }
}

} // namespace
