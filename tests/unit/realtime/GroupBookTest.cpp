/*
 * Checks that GroupBook turns wishes for servers, one channel and one conversation into an ordered
 * series of join and leave steps. play() runs a small script against a book, pulling steps with
 * nextStep() and reporting them back with complete(). It does so either all at once (sync) or with
 * one step held in flight (take/finish), which models a reply arriving after the wish changed.
 * Each scenario compares the recorded steps, then requires the book to be idle with joined
 * matching desired; a final test covers what the unwant calls return.
 */
#include "realtime/GroupBook.h"

#include <gtest/gtest.h>
#include <optional>
#include <vector>

using parlino::realtime::GroupBook;
using parlino::realtime::GroupStep;

namespace {

// A scenario is a script of lines, "verb [kind] [id]":
//   want|unwant server|channel|conversation <id>, forget server <id>,
//   clear joined|desired,
//   sync      run steps until the joined side matches (each step completes),
//   take      take the next step and leave it in flight, finish  complete the step in flight.
// Every step taken is recorded as "Method id".
struct Scenario
{
    // Becomes the test name suffix through the generator at the end of the instantiation.
    const char* name;
    std::vector<const char*> script;
    // Expected steps in order, each as "Method id".
    std::vector<const char*> steps;
};

QStringList play(GroupBook& book, const std::vector<const char*>& script)
{
    QStringList steps;
    std::optional<GroupStep> inFlight;
    auto record = [&](const GroupStep& step) { steps << step.method() + u' ' + step.id; };
    for (const char* line : script) {
        const QStringList words = QString::fromLatin1(line).split(u' ');
        // value() gives an empty string for a missing word, so "sync" has an empty kind and id.
        const QString verb = words.value(0), kind = words.value(1), id = words.value(2);
        if (verb == u"want" && kind == u"server")
            book.wantServer(id);
        else if (verb == u"want" && kind == u"channel")
            book.wantChannel(id);
        else if (verb == u"want" && kind == u"conversation")
            book.wantConversation(id);
        else if (verb == u"unwant" && kind == u"server")
            book.unwantServer(id);
        else if (verb == u"unwant" && kind == u"channel")
            book.unwantChannel(id);
        else if (verb == u"unwant" && kind == u"conversation")
            book.unwantConversation(id);
        else if (verb == u"forget")
            book.forgetServer(id);
        else if (verb == u"clear" && kind == u"joined")
            book.clearJoined();
        else if (verb == u"clear" && kind == u"desired")
            book.clearDesired();
        else if (verb == u"take") {
            // A take with no step left clears inFlight and records nothing.
            inFlight = book.nextStep();
            if (inFlight)
                record(*inFlight);
        } else if (verb == u"finish" && inFlight) {
            // exchange empties inFlight, so a second finish without a new take is reported as
            // well.
            book.complete(*std::exchange(inFlight, std::nullopt));
        } else if (verb == u"sync") {
            // Caps a sync at 50 steps, so a book that never settles ends the loop instead of
            // hanging, and the checks afterwards then fail.
            for (int guard = 0; guard < 50; ++guard) {
                const auto step = book.nextStep();
                if (!step)
                    break;
                record(*step);
                book.complete(*step);
            }
        } else {
            ADD_FAILURE() << "unknown script line " << line;
        }
    }
    return steps;
}

class GroupBookRules : public ::testing::TestWithParam<Scenario>
{
};

TEST_P(GroupBookRules, SendsTheExpectedStepsAndEndsInLine)
{
    GroupBook book;
    QStringList expected;
    for (const char* step : GetParam().steps)
        expected << QString::fromLatin1(step);
    EXPECT_EQ(play(book, GetParam().script), expected);
    // After the script nothing is left to do, and each joined side equals its wish.
    EXPECT_FALSE(book.nextStep().has_value());
    EXPECT_EQ(book.joinedServers(), book.desiredServers());
    EXPECT_EQ(book.joinedChannel(), book.desiredChannel());
    EXPECT_EQ(book.joinedConversation(), book.desiredConversation());
}

// Worked orderings: servers join in wish order (s2 before s1), ahead of the channel and the
// conversation, whatever order those were wanted in. Leaves run channel, conversation, then
// server, all before any join. A join finished after its wish changed is undone by a leave before
// the new join. A forgotten server is dropped from both sides, so neither a leave nor a rejoin
// after clear joined follows.
INSTANTIATE_TEST_SUITE_P(
    Cases, GroupBookRules,
    ::testing::Values(
        Scenario{
            "JoinsServersInWishOrderThenChannelThenConversation",
            {"want conversation d1", "want channel c1", "want server s2", "want server s1", "sync"},
            {"JoinServer s2", "JoinServer s1", "JoinChannel c1", "JoinConversation d1"}},
        Scenario{"RepeatedWishJoinsOnce",
                 {"want server s1", "want server s1", "sync", "want server s1", "sync"},
                 {"JoinServer s1"}},
        Scenario{"MovingChannelsLeavesTheOldBeforeJoiningTheNew",
                 {"want channel a", "sync", "want channel b", "sync"},
                 {"JoinChannel a", "LeaveChannel a", "JoinChannel b"}},
        Scenario{"LeavesComeBeforeJoins",
                 {"want server s1", "want channel a", "want conversation x", "sync",
                  "want server s2", "unwant server s1", "want conversation y", "want channel b",
                  "sync"},
                 {"JoinServer s1", "JoinChannel a", "JoinConversation x", "LeaveChannel a",
                  "LeaveConversation x", "LeaveServer s1", "JoinServer s2", "JoinChannel b",
                  "JoinConversation y"}},
        Scenario{"NewConnectionRejoinsEveryWishExactlyOnce",
                 {"want server s1", "want server s2", "want channel a", "want conversation x",
                  "sync", "clear joined", "sync"},
                 {"JoinServer s1", "JoinServer s2", "JoinChannel a", "JoinConversation x",
                  "JoinServer s1", "JoinServer s2", "JoinChannel a", "JoinConversation x"}},
        Scenario{"LeavingAnotherChannelKeepsTheWish",
                 {"want channel a", "unwant channel b", "sync"},
                 {"JoinChannel a"}},
        Scenario{"LeavingTheWantedChannelLeavesIt",
                 {"want channel a", "sync", "unwant channel a", "sync"},
                 {"JoinChannel a", "LeaveChannel a"}},
        Scenario{"ForgottenServerIsNeitherLeftNorJoined",
                 {"want server s1", "sync", "forget server s1", "sync", "clear joined", "sync"},
                 {"JoinServer s1"}},
        Scenario{"ClearedWishesLeaveEverythingJoined",
                 {"want server s1", "want channel a", "sync", "clear desired", "sync"},
                 {"JoinServer s1", "JoinChannel a", "LeaveChannel a", "LeaveServer s1"}},
        Scenario{"WishChangedWhileAJoinIsInFlight",
                 {"want channel a", "take", "want channel b", "finish", "sync"},
                 {"JoinChannel a", "LeaveChannel a", "JoinChannel b"}},
        Scenario{"WishDroppedWhileAJoinIsInFlight",
                 {"want server s1", "take", "unwant server s1", "finish", "sync"},
                 {"JoinServer s1", "LeaveServer s1"}}),
    [](const auto& c) { return std::string(c.param.name); });

TEST(GroupBook, UnwantingReportsWhetherTheGroupIsJoined)
{
    GroupBook book;
    book.wantChannel(QStringLiteral("a"));
    book.wantConversation(QStringLiteral("x"));
    EXPECT_FALSE(book.unwantChannel(QStringLiteral("a"))); // wanted, not joined yet
    // The wish is dropped all the same.
    EXPECT_FALSE(book.desiredChannel().has_value());
    book.wantChannel(QStringLiteral("a"));
    // These two steps join channel a and then conversation x, channel first as in the ordering
    // scenarios.
    book.complete(*book.nextStep());
    book.complete(*book.nextStep());
    EXPECT_TRUE(book.unwantChannel(QStringLiteral("a")));
    EXPECT_TRUE(book.unwantConversation(QStringLiteral("x")));
    // y was never wanted or joined.
    EXPECT_FALSE(book.unwantConversation(QStringLiteral("y")));
}

} // namespace
