/*
 * Checks the rules that gate the local microphone and set the playback volume of remote users. One
 * test runs all 32 settings of the five boolean inputs against a reference formula. Another names
 * the cases a reader is most likely to ask about. A third checks how per-server saved volumes and
 * local mutes become a gain factor.
 */
#include "actions/voice/MicrophoneRules.h"

#include <gtest/gtest.h>

using parlino::actions::session::microphoneEnabled;
using parlino::actions::session::MicrophoneInputs;
using parlino::actions::session::remoteVolume;

TEST(MicrophoneRules, EveryCombinationOfTheFiveInputs)
{
    // Every one of the 32 combinations: off whenever a hard rule holds, else open mic on and
    // push-to-talk on exactly while the key is down.
    for (int bits = 0; bits < 32; ++bits) {
        // Each bit of the counter drives one input. For example, bits = 9 (binary 01001) means
        // deafened plus push-to-talk mode, which must give off.
        const MicrophoneInputs in{.deafened = (bits & 1) != 0,
                                  .manualMute = (bits & 2) != 0,
                                  .serverMuted = (bits & 4) != 0,
                                  .pushToTalkMode = (bits & 8) != 0,
                                  .pushToTalkPressed = (bits & 16) != 0};
        const bool blocked = in.deafened || in.manualMute || in.serverMuted;
        // Reference formula: any of the three mutes wins; otherwise push-to-talk mode also needs
        // the key held down.
        const bool expected = !blocked && (!in.pushToTalkMode || in.pushToTalkPressed);
        EXPECT_EQ(microphoneEnabled(in), expected) << "inputs " << bits;
    }
}

TEST(MicrophoneRules, NamedCases)
{
    struct Case
    {
        const char* what;
        MicrophoneInputs in;
        bool on;
    };
    const Case cases[] = {
        {"open mic", {}, true},
        {"push-to-talk, key up", {.pushToTalkMode = true}, false},
        {"push-to-talk, key down", {.pushToTalkMode = true, .pushToTalkPressed = true}, true},
        {"a held key outside push-to-talk changes nothing", {.pushToTalkPressed = true}, true},
        {"deafened beats the key",
         {.deafened = true, .pushToTalkMode = true, .pushToTalkPressed = true},
         false},
        {"server mute beats open mic", {.serverMuted = true}, false},
        {"manual mute", {.manualMute = true}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(microphoneEnabled(c.in), c.on) << c.what;
}

TEST(RemoteVolume, ServerVolumesLocalMutesAndConversations)
{
    // Both tables are keyed first by server and then by user.
    const QHash<QString, QStringList> muted{{"s1", {"quiet"}}};
    const QHash<QString, QHash<QString, int>> volumes{
        {"s1", {{"loud", 150}, {"quiet", 150}, {"soft", 20}, {"over", 900}, {"under", -5}}},
        {"s2", {{"loud", 40}}}};
    struct Case
    {
        const char* what;
        std::optional<QString> server;
        const char* user;
        double volume;
    };
    // A saved percentage becomes a gain of that value over 100 and is held between 0 and 2: 150
    // gives 1.5, 20 gives 0.2, 900 gives 2.0 and -5 gives 0. A local mute gives 0 even though 150
    // is saved. Without a server neither table applies, so the gain is 1.
    const Case cases[] = {
        {"saved volume over 100", QString("s1"), "loud", 1.5},
        {"locally muted, saved volume kept aside", QString("s1"), "quiet", 0.0},
        {"quiet", QString("s1"), "soft", 0.2},
        {"nothing saved", QString("s1"), "someone", 1.0},
        {"too loud is held at 2", QString("s1"), "over", 2.0},
        {"below zero is silence", QString("s1"), "under", 0.0},
        {"another server's setting", QString("s2"), "loud", 0.4},
        {"a conversation has no server", std::nullopt, "loud", 1.0},
        {"a conversation mutes nobody", std::nullopt, "quiet", 1.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(remoteVolume(c.server, c.user, muted, volumes), c.volume) << c.what;
}
