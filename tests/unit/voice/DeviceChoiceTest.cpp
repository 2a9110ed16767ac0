/*
 * Tests chooseDevice and streamMustMove as pure functions over lists of AudioDeviceInfo, using two
 * parameterised suites that take each test's name from the case's name field. Choosing checks
 * which device id is picked and whether fellBack is set. Moving checks whether a stream running on
 * the current id has to move, given the list and the wanted id. Both suites share the two fixed
 * lists below: one has a default entry and one has none.
 */
#include "voice/device/DeviceChoice.h"

#include <gtest/gtest.h>

using namespace parlino::voice::device;
using parlino::voice::media::AudioDeviceInfo;

namespace {

// The third field marks the default. "built-in" is the only default and sits second, so the
// default rule and the first-entry rule pick different ids.
const std::vector<AudioDeviceInfo> kDevices{
    {"usb-headset", "USB headset", false},
    {"built-in", "Built-in microphone", true},
    {"webcam", "Webcam microphone", false},
};
// The same list without "built-in": nothing is marked default, so the expected fallback is the
// first entry, "usb-headset".
const std::vector<AudioDeviceInfo> kNoDefault{
    {"usb-headset", "USB headset", false},
    {"webcam", "Webcam microphone", false},
};

struct Case
{
    const char* name;
    std::vector<AudioDeviceInfo> devices;
    std::string wanted;
    // nullopt means no device should be chosen. fellBack is expected only when a non-empty wanted
    // id is missing from the list, even if the list is empty.
    std::optional<std::string> expected;
    bool fellBack;
};

class Choosing : public ::testing::TestWithParam<Case>
{
};

TEST_P(Choosing, PicksWantedThenDefaultThenFirst)
{
    const Case& c = GetParam();
    const DeviceChoice choice = chooseDevice(c.devices, c.wanted);
    // Asserting first makes an empty choice fail the test instead of dereferencing it.
    if (c.expected) {
        ASSERT_TRUE(choice.device);
        EXPECT_EQ(choice.device->id, *c.expected);
    } else {
        EXPECT_FALSE(choice.device);
    }
    EXPECT_EQ(choice.fellBack, c.fellBack);
}

// For example, in WantedGoneFallsBackToDefault "bluetooth" is absent from kDevices, so the default
// "built-in" is chosen and fellBack is true.
INSTANTIATE_TEST_SUITE_P(
    DeviceChoice, Choosing,
    ::testing::Values(Case{"WantedPresent", kDevices, "webcam", "webcam", false},
                      Case{"EmptyIdMeansDefault", kDevices, "", "built-in", false},
                      Case{"WantedGoneFallsBackToDefault", kDevices, "bluetooth", "built-in", true},
                      Case{"NoDefaultTakesFirst", kNoDefault, "", "usb-headset", false},
                      Case{"WantedGoneAndNoDefault", kNoDefault, "bluetooth", "usb-headset", true},
                      Case{"NoDevices", {}, "", std::nullopt, false},
                      Case{"NoDevicesWithWantedId", {}, "webcam", std::nullopt, true}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

struct MoveCase
{
    const char* name;
    std::vector<AudioDeviceInfo> devices;
    std::string wanted;
    // Id the running stream currently uses; empty means nothing is running.
    std::string current;
    bool mustMove;
};

class Moving : public ::testing::TestWithParam<MoveCase>
{
};

TEST_P(Moving, RunningStreamFollowsTheDeviceList)
{
    const MoveCase& c = GetParam();
    EXPECT_EQ(streamMustMove(c.devices, c.wanted, c.current), c.mustMove);
}

// Read together, the cases expect a move exactly when the chosen id differs from current.
// CurrentDeviceUnplugged picks "usb-headset" over "built-in", so it moves; FallbackStays picks
// "built-in" again, so it stays; an empty list with a non-empty current counts as a move.
INSTANTIATE_TEST_SUITE_P(
    DeviceChoice, Moving,
    ::testing::Values(
        MoveCase{"WantedDeviceStillThere", kDevices, "webcam", "webcam", false},
        MoveCase{"CurrentDeviceUnpluggedMovesToDefault", kNoDefault, "", "built-in", true},
        MoveCase{"FollowingDefaultWhenDefaultChanges",
                 {{"built-in", "Built-in", false}, {"usb-headset", "USB", true}},
                 "",
                 "built-in",
                 true},
        MoveCase{"WantedDeviceReturnsAfterFallback", kDevices, "usb-headset", "built-in", true},
        MoveCase{"FallbackStaysWhileWantedIsMissing", kDevices, "bluetooth", "built-in", false},
        MoveCase{"LastDeviceGoneStops", {}, "", "built-in", true},
        MoveCase{"NothingRunningNothingThere", {}, "", "", false}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

} // namespace
