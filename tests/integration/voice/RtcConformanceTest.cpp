// LiveKit's official Node client (tests/conformance/rtc-node-peer.mjs) and our client's Room in
// one room of the local media server: each must hear the other's tone. Needs
// tests/conformance/node_modules (`make npm-deps`); without it the test fails and says so.

#include "VoiceRoomHarness.h"
#include "media/ToneSource.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace parlino::test;
using parlino::voice::livekit::Room;
using parlino::voice::livekit::TrackSource;
using parlino::voice::media::ToneSource;

namespace {

// Limit in milliseconds for each wait, including the wait for the peer to exit.
constexpr int kMediaTimeoutMs = 60000;
// RMS above which received audio counts as the tone rather than noise.
constexpr double kHeard = 0.05;

// The peer's JSON lines as they arrive.
struct NodePeer
{
    // Runs the Node script; its standard output is the event stream that readLines parses.
    QProcess process;
    // Holds bytes after the last newline, because a read can end in the middle of a line.
    QByteArray pending;
    bool connected = false;
    bool heard = false;
    QString error;
    QString log;

    // Each complete line is parsed as a JSON object: "connected" and "heard" set flags, "error"
    // keeps its message, and anything else is kept in the log; for example
    // "{\"connected\":1}\n{\"he" handles the first line and leaves the partial second line in
    // pending.
    void readLines()
    {
        pending += process.readAllStandardOutput();
        qsizetype newline = 0;
        while ((newline = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(newline);
            pending.remove(0, newline + 1);
            // A line that is not JSON gives an empty object, so it falls through to the log.
            const QJsonObject event = QJsonDocument::fromJson(line).object();
            if (event.contains("connected"))
                connected = true;
            else if (event.contains("heard"))
                heard = true;
            else if (event.contains("error"))
                error = event.value("error").toString();
            else
                log += QString::fromUtf8(line) + '\n';
        }
    }
};

TEST(RtcConformanceTest, NodeClientAndOurRoomHearEachOther)
{
    const QString dir = sourcePath("tests/conformance");
    // Fails instead of skipping, so a missing install cannot pass unnoticed.
    ASSERT_TRUE(QFileInfo::exists(dir + "/node_modules/@livekit/rtc-node/package.json"))
        << "tests/conformance/node_modules is missing: run `make npm-deps` first";
    const QString node = QStandardPaths::findExecutable("node");
    ASSERT_FALSE(node.isEmpty()) << "node is not on PATH";

    LocalServiceProcess service;
    ASSERT_TRUE(service.isRunning()) << service.startupLog().toStdString();
    const QString channelId = voiceChannelId(service, "Lounge");
    const VoiceUser ours = joinVoice(service, "demo", channelId);
    const VoiceUser theirs = joinVoice(service, "ada", channelId);
    ASSERT_FALSE(ours.roomToken.isEmpty());
    ASSERT_FALSE(theirs.roomToken.isEmpty());

    Room room{Room::Options{.allowLoopbackMedia = true}};
    ToneSource tone{440.0, 0.3F};
    ReceivedAudio hears;
    ASSERT_TRUE(room.connectToRoom(ours.roomUrl, ours.roomToken));
    ASSERT_TRUE(waitUntil([&] { return room.state() == Room::State::Connected; }, kMediaTimeoutMs));
    // The sink is registered by identity and source before anything is published, so the peer's
    // microphone lands in hears as soon as it arrives.
    room.setAudioSink(theirs.userId, TrackSource::Microphone, &hears);
    ASSERT_TRUE(room.publishMicrophone(&tone));

    NodePeer peer;
    peer.process.setWorkingDirectory(dir);
    peer.process.setProcessChannelMode(QProcess::SeparateChannels);
    QObject::connect(&peer.process, &QProcess::readyReadStandardOutput,
                     [&peer] { peer.readLines(); });
    // The script gets the peer's own room URL and token plus our identity.
    peer.process.start(node,
                       {dir + "/rtc-node-peer.mjs", theirs.roomUrl, theirs.roomToken, ours.userId});
    ASSERT_TRUE(peer.process.waitForStarted()) << "node did not start";

    // Also stops on a peer error or an early exit so the full timeout is not spent; bothHeard is
    // then true anyway, and the checks below decide the result.
    const bool bothHeard = waitUntil(
        [&] {
            return !peer.error.isEmpty() || peer.process.state() == QProcess::NotRunning ||
                   (peer.heard && hears.rms() > kHeard);
        },
        kMediaTimeoutMs);
    // A "done" line on stdin asks the script to finish; if it has not exited by the timeout it is
    // killed.
    peer.process.write("done\n");
    const bool exited =
        waitUntil([&] { return peer.process.state() == QProcess::NotRunning; }, kMediaTimeoutMs);
    if (!exited)
        peer.process.kill();
    // Picks up any lines still buffered since the last readyRead signal.
    peer.readLines();
    // The sink is detached before leaving the room.
    room.setAudioSink(theirs.userId, TrackSource::Microphone, nullptr);
    room.disconnectFromRoom();

    // The peer's error, its stderr and its unparsed lines, attached to every failure message.
    const std::string context = "node: " + peer.error.toStdString() + "\n" +
                                peer.process.readAllStandardError().toStdString() +
                                peer.log.toStdString();
    ASSERT_TRUE(bothHeard) << "node heard us: " << peer.heard << ", we heard node at "
                           << hears.rms() << "\n"
                           << context;
    EXPECT_TRUE(peer.connected) << context;
    EXPECT_TRUE(peer.heard) << context;
    EXPECT_GT(hears.rms(), kHeard);
    EXPECT_TRUE(peer.error.isEmpty()) << context;
    EXPECT_TRUE(exited);
    EXPECT_EQ(peer.process.exitCode(), 0) << context;
}

} // namespace
