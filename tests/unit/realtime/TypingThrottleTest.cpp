/*
 * Checks the throttle that decides whether a typing signal may go out for a room at a given
 * monotonic time in milliseconds. Each table case feeds its attempts in order and reports only
 * allowed ones back through sent(), the order a caller needs: ask allows() first, then record
 * sent(). The cases show a two-second interval per room measured from the last signal sent,
 * refused attempts leaving that interval untouched, and rooms tracked apart from each other.
 */
#include "realtime/TypingThrottle.h"

#include <gtest/gtest.h>
#include <vector>

using parlino::realtime::TypingThrottle;

namespace {

// One keystroke's worth of typing: the room, the monotonic time, and whether a signal goes out.
struct Attempt
{
    const char* room;
    qint64 atMs;
    bool sends;
};

struct ThrottleCase
{
    const char* name;
    std::vector<Attempt> attempts;
};

class TypingThrottleRules : public ::testing::TestWithParam<ThrottleCase>
{
};

// Only allowed attempts are recorded, so a refused one never moves the room's last-sent time; that
// is what the second case relies on.
TEST_P(TypingThrottleRules, LetsOneSignalPerRoomPerInterval)
{
    TypingThrottle throttle;
    for (const Attempt& attempt : GetParam().attempts) {
        const bool allowed = throttle.allows(QString::fromLatin1(attempt.room), attempt.atMs);
        EXPECT_EQ(allowed, attempt.sends) << attempt.room << " at " << attempt.atMs;
        if (allowed)
            throttle.sent(QString::fromLatin1(attempt.room), attempt.atMs);
    }
}

// In the first case a signal at 1000 refuses 1001 and 2999 and allows 3000, which is 1000 + 2000,
// so the interval ends inclusively. The name generator turns each case name into the test name, so
// case names must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(
    Cases, TypingThrottleRules,
    ::testing::Values(
        ThrottleCase{
            "FirstSignalGoesOutThenWaitsTwoSeconds",
            {{"a", 1000, true}, {"a", 1001, false}, {"a", 2999, false}, {"a", 3000, true}}},
        ThrottleCase{"RefusedAttemptsDoNotStretchTheWindow",
                     {{"a", 0, true},
                      {"a", 500, false},
                      {"a", 1500, false},
                      {"a", 1999, false},
                      {"a", 2000, true},
                      {"a", 3999, false},
                      {"a", 4000, true}}},
        ThrottleCase{"RoomsAreIndependent",
                     {{"a", 0, true},
                      {"b", 100, true},
                      {"a", 500, false},
                      {"a", 2000, true},
                      {"b", 2099, false},
                      {"b", 2100, true}}},
        ThrottleCase{"ForgottenRoomsStartAfresh",
                     {{"a", 0, true}, {"b", 5000, true}, {"a", 5001, true}, {"a", 5002, false}}}),
    [](const auto& c) { return std::string(c.param.name); });

// After clear() a signal 10 ms after the last one is allowed, so clearing drops the room's
// last-sent time.
TEST(TypingThrottle, ClearLetsTheNextSignalOut)
{
    TypingThrottle throttle;
    throttle.sent(QStringLiteral("a"), 0);
    ASSERT_FALSE(throttle.allows(QStringLiteral("a"), 10));
    throttle.clear();
    EXPECT_TRUE(throttle.allows(QStringLiteral("a"), 10));
}

} // namespace
