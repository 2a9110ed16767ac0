/*
 * Checks screenShareProfile against a table of resolution names and frame rates, verifying capture
 * size, maximum bitrate, the frame rate carried into the encoding and the content hint. Each row's
 * name goes through screenShareResolutionFromName before the profile is built, so the table also
 * covers name parsing.
 */
#include "voice/livekit/ScreenShareProfile.h"

#include <gtest/gtest.h>
#include <ostream>

using namespace parlino::voice::livekit;
using Hint = parlino::voice::media::VideoEncoding::ContentHint;

namespace {

// A resolution name and requested frame rate, followed by the expected width, height, bitrate in
// bits per second and hint.
struct ProfileCase
{
    const char* resolution;
    int frameRate;
    int width;
    int height;
    int maxBitrate;
    Hint hint;
};

// Lets gtest name a failing row as, for example, "720p at 60" instead of dumping raw bytes.
void PrintTo(const ProfileCase& c, std::ostream* os)
{
    *os << c.resolution << " at " << c.frameRate;
}

class ScreenShareProfileTest : public ::testing::TestWithParam<ProfileCase>
{
};

// The requested rate must reach maxFramerate unchanged, even for 75 and 45.
TEST_P(ScreenShareProfileTest, ChoiceGivesCaptureSizeBitrateFrameRateAndHint)
{
    const auto& c = GetParam();
    const auto profile = screenShareProfile(
        {screenShareResolutionFromName(QString::fromLatin1(c.resolution)), c.frameRate});
    EXPECT_EQ(profile.width, c.width);
    EXPECT_EQ(profile.height, c.height);
    EXPECT_EQ(profile.encoding.maxBitrateBps, c.maxBitrate);
    EXPECT_EQ(profile.encoding.maxFramerate, c.frameRate);
    EXPECT_EQ(profile.encoding.contentHint, c.hint);
}

// The rows show the two rules: below 60 the bitrate is lower (720p gets 2.5 Mbit/s, against 4
// Mbit/s at 60), and the hint is Text for 720p and 900p and Detail for 1080p; 45 stays below 60,
// so it keeps Text and the 30 fps bitrate.
INSTANTIATE_TEST_SUITE_P(
    Choices, ScreenShareProfileTest,
    ::testing::Values(ProfileCase{"720p", 60, 1280, 720, 4000000, Hint::Motion},
                      ProfileCase{"720p", 30, 1280, 720, 2500000, Hint::Text},
                      ProfileCase{"900p", 30, 1600, 900, 3500000, Hint::Text},
                      ProfileCase{"900p", 60, 1600, 900, 5500000, Hint::Motion},
                      ProfileCase{"1080p", 30, 1920, 1080, 5000000, Hint::Detail},
                      ProfileCase{"1080p", 60, 1920, 1080, 8000000, Hint::Motion},
                      // Anything unknown is 1080p; only exactly 60 takes the higher bitrate,
                      // while any rate from 60 up is motion.
                      ProfileCase{"4k", 30, 1920, 1080, 5000000, Hint::Detail},
                      ProfileCase{"1080p", 75, 1920, 1080, 5000000, Hint::Motion},
                      ProfileCase{"720p", 45, 1280, 720, 2500000, Hint::Text}));

} // namespace
