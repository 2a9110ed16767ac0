/*
 * Checks that ParticipantRoster turns wire participant updates, speaker lists and connection
 * quality updates into ordered events and lookups. Each test starts from the fixture state: a
 * local participant "me" and a remote "alice" (sid PA_a, version 1) publishing one microphone
 * track. Further updates go through the apply helper, and event order is compared through kinds().
 * The tests expect an update older than the last applied version to be ignored. They also expect
 * the same identity arriving under a new sid to replace the earlier session.
 */
#include "voice/livekit/ParticipantRoster.h"

#include <gtest/gtest.h>

using namespace parlino::voice::livekit;
using Kind = ParticipantRoster::Event::Kind;

namespace {

// Builds a trackless ParticipantInfo. The version defaults to 0, and the rejoin test still gets
// events for PA_b at version 0 after alice was at version 1, so a new sid is not held to the old
// session's version.
wire::ParticipantInfo participant(const char* sid, const char* identity, quint32 version = 0)
{
    wire::ParticipantInfo info;
    info.set_sid(sid);
    info.set_identity(identity);
    info.set_version(version);
    return info;
}

// Every track built here is AUDIO whatever its source, so the tests tell tracks apart only by sid,
// source and muted flag.
void addTrack(wire::ParticipantInfo& info, const char* sid, wire::TrackSource source,
              bool muted = false)
{
    auto* track = info.add_tracks();
    track->set_sid(sid);
    track->set_type(wire::AUDIO);
    track->set_source(source);
    track->set_muted(muted);
}

// Reduces events to their kinds so a whole ordered sequence can be checked in one assertion.
std::vector<Kind> kinds(const std::vector<ParticipantRoster::Event>& events)
{
    std::vector<Kind> out;
    for (const auto& e : events)
        out.push_back(e.kind);
    return out;
}

// Copies every info into a single ParticipantUpdate and returns exactly what roster.apply reports
// for that one message.
std::vector<ParticipantRoster::Event> apply(ParticipantRoster& roster,
                                            std::vector<wire::ParticipantInfo> infos)
{
    wire::ParticipantUpdate update;
    for (auto& info : infos)
        *update.add_participants() = info;
    return roster.apply(update);
}

class ParticipantRosterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The local participant is set before any update. The disconnect test later expects an
        // update carrying the local sid to yield no events.
        roster.setLocal(participant("PA_me", "me"));
        auto other = participant("PA_a", "alice", 1);
        addTrack(other, "TR_mic", wire::MICROPHONE);
        // An ASSERT in SetUp stops each test unless the baseline is exactly Connected followed by
        // TrackPublished.
        ASSERT_EQ(kinds(apply(roster, {other})),
                  (std::vector{Kind::Connected, Kind::TrackPublished}));
    }
    ParticipantRoster roster;
};

TEST_F(ParticipantRosterTest, TrackChangesBetweenVersionsBecomeEvents)
{
    // Version 2 mutes the existing microphone and adds a screen-share audio track. The expected
    // events follow the order of the tracks in the update.
    auto next = participant("PA_a", "alice", 2);
    addTrack(next, "TR_mic", wire::MICROPHONE, true);
    addTrack(next, "TR_screen_audio", wire::SCREEN_SHARE_AUDIO);
    const auto events = apply(roster, {next});
    ASSERT_EQ(kinds(events), (std::vector{Kind::TrackMuted, Kind::TrackPublished}));
    // events[1] is the publish of TR_screen_audio, where wire SCREEN_SHARE_AUDIO becomes
    // TrackSource::ScreenShareAudio.
    EXPECT_EQ(events[1].track.source, TrackSource::ScreenShareAudio);

    // Version 3 lists only the microphone, unmuted. The dropped screen track is reported as
    // unpublished before the microphone's unmute.
    auto last = participant("PA_a", "alice", 3);
    addTrack(last, "TR_mic", wire::MICROPHONE, false);
    EXPECT_EQ(kinds(apply(roster, {last})),
              (std::vector{Kind::TrackUnpublished, Kind::TrackUnmuted}));
    // publisherOf maps a track sid to its participant. After the unpublish it returns nullptr for
    // the screen track.
    EXPECT_EQ(roster.publisherOf(QStringLiteral("TR_mic"))->identity, QStringLiteral("alice"));
    EXPECT_EQ(roster.publisherOf(QStringLiteral("TR_screen_audio")), nullptr);
}

TEST_F(ParticipantRosterTest, StaleVersionChangesNothing)
{
    // Version 5 lists no tracks, so the microphone is unpublished. Version 4 lists it again but is
    // older than 5, so the whole update is dropped and the track stays unpublished.
    auto newer = participant("PA_a", "alice", 5);
    EXPECT_EQ(kinds(apply(roster, {newer})), (std::vector{Kind::TrackUnpublished}));
    auto old = participant("PA_a", "alice", 4);
    addTrack(old, "TR_mic", wire::MICROPHONE);
    EXPECT_TRUE(apply(roster, {old}).empty());
}

TEST_F(ParticipantRosterTest, DisconnectUnpublishesTracksFirstAndRejoinReplacesTheSession)
{
    // Same identity, new sid: the old session's track is unpublished first, then the old session
    // disconnects, then PA_b connects.
    auto rejoin = participant("PA_b", "alice");
    const auto events = apply(roster, {rejoin});
    EXPECT_EQ(kinds(events),
              (std::vector{Kind::TrackUnpublished, Kind::Disconnected, Kind::Connected}));
    EXPECT_EQ(roster.remotes().size(), 1);
    // Only one remote remains, and byIdentity now resolves "alice" to the new sid.
    EXPECT_EQ(roster.byIdentity(QStringLiteral("alice"))->sid, QStringLiteral("PA_b"));

    auto gone = participant("PA_b", "alice");
    // An explicit DISCONNECTED state removes PA_b. It had published nothing, so Disconnected is
    // the only event.
    gone.set_state(wire::ParticipantInfo::DISCONNECTED);
    EXPECT_EQ(kinds(apply(roster, {gone})), (std::vector{Kind::Disconnected}));
    EXPECT_TRUE(roster.remotes().isEmpty());
    // The local participant never shows up as a remote one.
    EXPECT_TRUE(apply(roster, {participant("PA_me", "me")}).empty());
}

TEST_F(ParticipantRosterTest, SpeakersAreReportedLoudestFirstIncludingTheLocalParticipant)
{
    // Adding bob gives three participants that the speaker list can name.
    auto bob = participant("PA_b", "bob");
    apply(roster, {bob});
    wire::SpeakersChanged changed;
    // Captures changed by reference, so it keeps appending to the same message after Clear().
    const auto speak = [&](const char* sid, float level, bool active) {
        auto* s = changed.add_speakers();
        s->set_sid(sid);
        s->set_level(level);
        s->set_active(active);
    };
    speak("PA_a", 0.2F, true);
    speak("PA_me", 0.9F, true);
    speak("PA_b", 0.5F, true);
    // The result is sorted by level, highest first: me 0.9, bob 0.5, alice 0.2.
    EXPECT_EQ(roster.applySpeakers(changed),
              (QStringList{QStringLiteral("me"), QStringLiteral("bob"), QStringLiteral("alice")}));

    // The second message names only "me" (inactive) and an unknown sid. bob and alice are still
    // returned, so the result is the whole current speaker set. Unknown sids are dropped, and an
    // inactive speaker is removed.
    changed.Clear();
    speak("PA_me", 0.0F, false);
    speak("PA_unknown", 1.0F, true);
    EXPECT_EQ(roster.applySpeakers(changed),
              (QStringList{QStringLiteral("bob"), QStringLiteral("alice")}));
    EXPECT_FALSE(roster.local().speaking);
}

TEST_F(ParticipantRosterTest, QualityIsReportedOnlyWhenItChanges)
{
    wire::ConnectionQualityUpdate update;
    auto* mine = update.add_updates();
    mine->set_participant_sid("PA_me");
    mine->set_quality(wire::GOOD);
    auto* theirs = update.add_updates();
    theirs->set_participant_sid("PA_a");
    theirs->set_quality(wire::LOST);
    // Both entries differ from the initial quality, so both come back in the order of the update.
    auto changes = roster.applyQuality(update);
    ASSERT_EQ(changes.size(), 2U);
    EXPECT_EQ(changes[0].identity, QStringLiteral("me"));
    EXPECT_EQ(changes[0].quality, ConnectionQuality::Good);
    EXPECT_EQ(changes[1].quality, ConnectionQuality::Lost);

    // mine still points into update because it was never cleared. Only the local entry changes, so
    // the unchanged LOST for PA_a is not reported again.
    mine->set_quality(wire::EXCELLENT);
    changes = roster.applyQuality(update);
    ASSERT_EQ(changes.size(), 1U);
    EXPECT_EQ(changes[0].quality, ConnectionQuality::Excellent);
}

} // namespace
