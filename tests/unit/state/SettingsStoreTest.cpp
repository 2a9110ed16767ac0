/*
 * Tests SettingsStore together with the LocalStorage that backs it. It covers the two clamp
 * functions, whether values survive a restart, the shape of the stored record, how unreadable or
 * badly shaped records are handled, and the setters with their change signals. File-backed tests
 * use the SettingsStoreFile fixture, whose reopen rebuilds storage and store over the same JSON
 * file, the way the next start would. Action tests build a LocalStorage over an empty path and
 * never reopen it. expectDefaults holds the expected first-start values and is shared by the
 * startup test and the bad-record test.
 */
#include "state/settings/SettingsStore.h"

#include "state/storage/LocalStorage.h"
#include "state/storage/StorageKeys.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <memory>

using namespace parlino::state;

namespace {

// One input plus the expected result of each clamp function. The cases show member volume bounded
// to 0..200 with a fallback of 100, and room volume bounded to 0..100 with a fallback of 50.
struct ClampCase
{
    const char* name;
    QVariant input;
    int memberVolume;
    int roomVolume;
};

class Clamping : public testing::TestWithParam<ClampCase>
{
};

// Both functions get the same input, so each case shows where their bounds differ: 250 gives 200
// and 100, and 150 stays 150 for a member but is capped at 100 for a room.
TEST_P(Clamping, RoundsHalvesUpAndBounds)
{
    const auto& c = GetParam();
    EXPECT_EQ(clampMemberVolume(c.input), c.memberVolume);
    EXPECT_EQ(clampRoomSoundEffectsVolume(c.input), c.roomVolume);
}

// Halves round up: 2.5 becomes 3, 99.5 becomes 100, and -0.5 becomes 0. NaN, infinity, the text
// "150", an absent or null variant and a boolean are not converted; each takes the function's
// fallback instead.
INSTANTIATE_TEST_SUITE_P(
    Values, Clamping,
    testing::Values(
        ClampCase{"AboveBoth", 250, 200, 100}, ClampCase{"Negative", -5, 0, 0},
        ClampCase{"HalfRoundsUp", 2.5, 3, 3}, ClampCase{"NinetyNineAndAHalf", 99.5, 100, 100},
        ClampCase{"JustOverHundred", 100.4, 100, 100}, ClampCase{"NegativeHalf", -0.5, 0, 0},
        ClampCase{"Inside", 150, 150, 100}, ClampCase{"NotANumber", std::nan(""), 100, 50},
        ClampCase{"Infinite", std::numeric_limits<double>::infinity(), 100, 50},
        ClampCase{"Text", QStringLiteral("150"), 100, 50}, ClampCase{"Absent", QVariant(), 100, 50},
        ClampCase{"Null", QVariant::fromValue(nullptr), 100, 50},
        ClampCase{"Boolean", true, 100, 50}),
    [](const testing::TestParamInfo<ClampCase>& testCase) {
        // The case name becomes the test name suffix, so names must be unique valid identifiers.
        return std::string(testCase.param.name);
    });

class SettingsStoreFile : public testing::Test
{
protected:
    // The file lives in the fixture's temporary directory, so each test starts with no stored
    // record.
    QString path() const { return m_dir.filePath(QStringLiteral("local-storage.json")); }

    // A fresh store over the same file, as at the next start.
    SettingsStore& reopen()
    {
        // Resetting the store first means it never outlives the storage it was constructed over.
        m_store.reset();
        m_storage = std::make_unique<LocalStorage>(path());
        m_store = std::make_unique<SettingsStore>(*m_storage);
        return *m_store;
    }

    // Reads through a separate LocalStorage on the same path, so the test sees what a new reader
    // would load rather than the store's in-memory state. A missing item gives an empty object.
    QJsonObject storedRecord() const
    {
        LocalStorage storage(path());
        const auto text = storage.getItem(storage_keys::kSettings);
        return text ? QJsonDocument::fromJson(text->toUtf8()).object() : QJsonObject();
    }

    // Writes any text under the settings key without going through the store, so tests can plant
    // records the store would never write.
    void storeRaw(const QString& text)
    {
        LocalStorage storage(path());
        storage.setItem(storage_keys::kSettings, text);
    }

    QTemporaryDir m_dir;
    std::unique_ptr<LocalStorage> m_storage;
    std::unique_ptr<SettingsStore> m_store;
};

// The registration status and error are included here as well, although they are never stored.
void expectDefaults(const SettingsStore& store)
{
    EXPECT_EQ(store.localePreference(), u"system");
    EXPECT_EQ(store.micDeviceId(), std::nullopt);
    EXPECT_EQ(store.outputDeviceId(), std::nullopt);
    EXPECT_TRUE(store.noiseSuppressionEnabled());
    EXPECT_EQ(store.inputGain(), 100);
    EXPECT_EQ(store.outputVolume(), 100);
    EXPECT_EQ(store.roomSoundEffectsVolume(), 50);
    EXPECT_TRUE(store.localMutedUsersByServer().isEmpty());
    EXPECT_TRUE(store.memberVolumesByServer().isEmpty());
    EXPECT_EQ(store.voiceActivationMode(), u"open-mic");
    EXPECT_EQ(store.pushToTalkShortcut(), u"Alt+Shift+V");
    EXPECT_EQ(store.pushToTalkRegistrationStatus(), u"idle");
    EXPECT_EQ(store.pushToTalkRegistrationError(), std::nullopt);
}

TEST_F(SettingsStoreFile, StartsWithDefaults)
{
    expectDefaults(reopen());
}

// Every persisted setter is called before a single reopen. Input gain 150.5 comes back unrounded,
// unlike member volumes.
TEST_F(SettingsStoreFile, EveryPersistedFieldSurvivesARestart)
{
    SettingsStore& store = reopen();
    store.setLocalePreference(QStringLiteral("en"));
    store.setMicDeviceId(QStringLiteral("mic-1"));
    store.setOutputDeviceId(QStringLiteral("speaker-2"));
    store.setNoiseSuppressionEnabled(false);
    store.setInputGain(150.5);
    store.setOutputVolume(40);
    store.setRoomSoundEffectsVolume(70);
    store.setMemberLocallyMuted(QStringLiteral("s1"), QStringLiteral("u1"), true);
    store.setMemberVolume(QStringLiteral("s1"), QStringLiteral("u2"), 180);
    store.setVoiceActivationMode(QStringLiteral("push-to-talk"));
    store.setPushToTalkShortcut(QStringLiteral("Ctrl+Space"));
    store.setPushToTalkRegistrationState(QStringLiteral("error"), QStringLiteral("taken"));

    SettingsStore& again = reopen();
    EXPECT_EQ(again.localePreference(), u"en");
    EXPECT_EQ(again.micDeviceId(), QStringLiteral("mic-1"));
    EXPECT_EQ(again.outputDeviceId(), QStringLiteral("speaker-2"));
    EXPECT_FALSE(again.noiseSuppressionEnabled());
    EXPECT_EQ(again.inputGain(), 150.5);
    EXPECT_EQ(again.outputVolume(), 40);
    EXPECT_EQ(again.roomSoundEffectsVolume(), 70);
    EXPECT_TRUE(again.isMemberLocallyMuted(QStringLiteral("s1"), QStringLiteral("u1")));
    EXPECT_EQ(again.memberVolume(QStringLiteral("s1"), QStringLiteral("u2")), 180);
    EXPECT_EQ(again.voiceActivationMode(), u"push-to-talk");
    EXPECT_EQ(again.pushToTalkShortcut(), u"Ctrl+Space");
    // Registration state is not persisted.
    EXPECT_EQ(again.pushToTalkRegistrationStatus(), u"idle");
    EXPECT_EQ(again.pushToTalkRegistrationError(), std::nullopt);
}

// Setting the mic id and then clearing it with an empty QVariant shows that a cleared id is
// written as an explicit JSON null, not dropped from the state.
TEST_F(SettingsStoreFile, StoredFormIsStateAndVersion)
{
    SettingsStore& store = reopen();
    store.setMicDeviceId(QStringLiteral("mic"));
    store.setMicDeviceId(QVariant());
    const QJsonObject record = storedRecord();
    // The record holds exactly two keys, state and version, and version is 0.
    EXPECT_EQ(record.keys(), (QStringList{QStringLiteral("state"), QStringLiteral("version")}));
    EXPECT_EQ(record.value(QLatin1String("version")), QJsonValue(0));
    const QJsonObject state = record.value(QLatin1String("state")).toObject();
    QStringList keys = state.keys();
    // Sorting fixes the order for the joined comparison. The registration fields are absent from
    // the list, matching their loss on restart.
    keys.sort();
    EXPECT_EQ(keys.join(u','),
              u"inputGain,localMutedUsersByServer,localePreference,memberVolumesByServer,"
              u"micDeviceId,noiseSuppressionEnabled,outputDeviceId,outputVolume,"
              u"pushToTalkShortcut,roomSoundEffectsVolume,voiceActivationMode");
    EXPECT_TRUE(state.value(QLatin1String("micDeviceId")).isNull());
    EXPECT_EQ(state.value(QLatin1String("pushToTalkShortcut")), QJsonValue("Alt+Shift+V"));
}

TEST_F(SettingsStoreFile, UnreadableRecordLeavesDefaultsUntilTheNextChange)
{
    // Each text fails in a different way: invalid JSON, an unknown version 1, a missing version,
    // and a document that is not an object. All four load as defaults.
    for (const char* stored : {"{broken", R"({"state":{"localePreference":"en"},"version":1})",
                               R"({"state":{"localePreference":"en"}})", R"("just text")"}) {
        storeRaw(QString::fromUtf8(stored));
        SettingsStore& store = reopen();
        expectDefaults(store);
        // Reading alone does not replace it ...
        EXPECT_EQ(LocalStorage(path()).getItem(storage_keys::kSettings), QString::fromUtf8(stored));
        // ... the next change does.
        store.setOutputVolume(30);
        // One change rewrites the whole record at version 0 with the new value, and a further
        // reopen reads it back.
        const QJsonObject record = storedRecord();
        EXPECT_EQ(record.value(QLatin1String("version")), QJsonValue(0)) << stored;
        EXPECT_EQ(
            record.value(QLatin1String("state")).toObject().value(QLatin1String("outputVolume")),
            QJsonValue(30));
        EXPECT_EQ(reopen().outputVolume(), 30);
    }
}

// A version-0 record missing some keys keeps the keys it has and defaults the rest, so loading
// works field by field rather than rejecting partial state.
TEST_F(SettingsStoreFile, OlderRecordKeepsDefaultsForNewFields)
{
    storeRaw(QStringLiteral(
        R"({"state":{"localePreference":"tr","inputGain":120,"outputVolume":80},"version":0})"));
    SettingsStore& store = reopen();
    EXPECT_EQ(store.localePreference(), u"tr");
    EXPECT_EQ(store.inputGain(), 120);
    EXPECT_EQ(store.roomSoundEffectsVolume(), 50);
    EXPECT_EQ(store.pushToTalkShortcut(), u"Alt+Shift+V");
}

// Wrongly typed or out-of-set fields fall back to their own defaults while the valid ones still
// load. "fr" is a string but not an accepted locale, so the locale becomes "system".
TEST_F(SettingsStoreFile, MisshapenFieldsKeepTheirDefaults)
{
    storeRaw(QStringLiteral(R"({"version":0,"state":{
        "localePreference":"fr","micDeviceId":7,"noiseSuppressionEnabled":"no",
        "inputGain":"loud","roomSoundEffectsVolume":130.6,"voiceActivationMode":"always",
        "localMutedUsersByServer":{"s1":["u1",5,"u1"],"s2":[],"s3":"u9"},
        "memberVolumesByServer":{"s1":{"u1":100,"u2":"x","u3":250},"s2":{"u4":100}}}})"));
    SettingsStore& store = reopen();
    EXPECT_EQ(store.localePreference(), u"system");
    EXPECT_EQ(store.micDeviceId(), std::nullopt);
    EXPECT_TRUE(store.noiseSuppressionEnabled());
    EXPECT_EQ(store.inputGain(), 100);
    // 130.6 is clamped to 100 like a set value; it is not reset to the default 50.
    EXPECT_EQ(store.roomSoundEffectsVolume(), 100);
    EXPECT_EQ(store.voiceActivationMode(), u"open-mic");
    // In s1 the non-string 5 and the duplicate "u1" are dropped. s2 is empty and s3 is not an
    // array, so both servers vanish.
    EXPECT_EQ(store.localMutedUsersByServer().keys(), QStringList{QStringLiteral("s1")});
    EXPECT_EQ(store.localMutedUsersByServer().value(QStringLiteral("s1")),
              QStringList{QStringLiteral("u1")});
    // Traced through the entries: "x" is dropped, 100 equals the untuned value and is removed, and
    // 250 is clamped to 200. s2 held only a 100, so it vanishes, leaving s1 with just u3.
    EXPECT_EQ(store.memberVolumesByServer().size(), 1);
    EXPECT_EQ(store.memberVolumesByServer().value(QStringLiteral("s1")).size(), 1);
    EXPECT_EQ(store.memberVolume(QStringLiteral("s1"), QStringLiteral("u3")), 200);
}

// One volume passed to setMemberVolume and what should remain stored for that member.
struct VolumeCase
{
    const char* name;
    QVariant volume;
    std::optional<int> stored; // nothing: the entry is gone
};

class MemberVolume : public testing::TestWithParam<VolumeCase>
{
};

// u1 is tuned to 40 first, so an expected absence proves the entry was removed rather than never
// added. "other" at 50 checks that no other member's entry is touched.
TEST_P(MemberVolume, ClampsAndDropsTheUntunedValue)
{
    const auto& c = GetParam();
    LocalStorage storage{QString()};
    SettingsStore store(storage);
    const QString server = QStringLiteral("s1");
    store.setMemberVolume(server, QStringLiteral("other"), 50);
    store.setMemberVolume(server, QStringLiteral("u1"), 40);
    store.setMemberVolume(server, QStringLiteral("u1"), c.volume);
    const auto& members = store.memberVolumesByServer().value(server);
    if (c.stored)
        EXPECT_EQ(members.value(QStringLiteral("u1"), -1), *c.stored);
    else
        EXPECT_FALSE(members.contains(QStringLiteral("u1")));
    EXPECT_EQ(members.value(QStringLiteral("other")), 50);
}

// 99.5 rounds up to 100, the untuned value, so it removes the entry just like 100 does. NaN and
// text also remove it, consistent with clampMemberVolume's fallback of 100. 120.5 rounds to 121.
INSTANTIATE_TEST_SUITE_P(Volumes, MemberVolume,
                         testing::Values(VolumeCase{"Above", 250, 200}, VolumeCase{"Below", -5, 0},
                                         VolumeCase{"RoundsToUntuned", 99.5, std::nullopt},
                                         VolumeCase{"Untuned", 100, std::nullopt},
                                         VolumeCase{"NotANumber", std::nan(""), std::nullopt},
                                         VolumeCase{"Text", QStringLiteral("abc"), std::nullopt},
                                         VolumeCase{"Rounded", 120.5, 121}),
                         [](const testing::TestParamInfo<VolumeCase>& testCase) {
                             return std::string(testCase.param.name);
                         });

// The count of 3 is two additions plus the change that removes s1. Setting s9's member to 100 when
// no entry exists emits nothing and creates no empty server.
TEST(SettingsStoreActions, LastUntunedMemberRemovesTheServer)
{
    LocalStorage storage{QString()};
    SettingsStore store(storage);
    QSignalSpy changed(&store, &SettingsStore::memberVolumesByServerChanged);
    store.setMemberVolume(QStringLiteral("s1"), QStringLiteral("u1"), 30);
    store.setMemberVolume(QStringLiteral("s2"), QStringLiteral("u1"), 30);
    store.setMemberVolume(QStringLiteral("s1"), QStringLiteral("u1"), 100);
    EXPECT_FALSE(store.memberVolumesByServer().contains(QStringLiteral("s1")));
    EXPECT_TRUE(store.memberVolumesByServer().contains(QStringLiteral("s2")));
    EXPECT_EQ(changed.count(), 3);
    // Setting an untuned member to untuned changes nothing.
    store.setMemberVolume(QStringLiteral("s9"), QStringLiteral("u1"), 100);
    EXPECT_FALSE(store.memberVolumesByServer().contains(QStringLiteral("s9")));
    EXPECT_EQ(changed.count(), 3);
}

// Muting twice keeps a single entry, and unmuting someone not listed changes nothing. Unmuting the
// last user drops the server key, and unmuting on an unknown server never creates one.
TEST(SettingsStoreActions, LocalMuteListNeverKeepsAnEmptyServer)
{
    LocalStorage storage{QString()};
    SettingsStore store(storage);
    const QString server = QStringLiteral("s1");
    store.setMemberLocallyMuted(server, QStringLiteral("u1"), true);
    store.setMemberLocallyMuted(server, QStringLiteral("u1"), true);
    EXPECT_EQ(store.localMutedUsersByServer().value(server), QStringList{QStringLiteral("u1")});
    store.setMemberLocallyMuted(server, QStringLiteral("u2"), false);
    EXPECT_EQ(store.localMutedUsersByServer().value(server), QStringList{QStringLiteral("u1")});
    store.setMemberLocallyMuted(server, QStringLiteral("u1"), false);
    EXPECT_FALSE(store.localMutedUsersByServer().contains(server));
    store.setMemberLocallyMuted(QStringLiteral("s2"), QStringLiteral("u1"), false);
    EXPECT_FALSE(store.localMutedUsersByServer().contains(QStringLiteral("s2")));
}

// Traced values: 100.4 becomes 100; NaN becomes the fallback 50, not the previous 100; 12.5 rounds
// up to 13.
TEST(SettingsStoreActions, RoomVolumeIsClamped)
{
    LocalStorage storage{QString()};
    SettingsStore store(storage);
    store.setRoomSoundEffectsVolume(100.4);
    EXPECT_EQ(store.roomSoundEffectsVolume(), 100);
    store.setRoomSoundEffectsVolume(std::nan(""));
    EXPECT_EQ(store.roomSoundEffectsVolume(), 50);
    store.setRoomSoundEffectsVolume(12.5);
    EXPECT_EQ(store.roomSoundEffectsVolume(), 13);
}

// A value outside the accepted set returns false and leaves the state alone. Repeating an accepted
// value still returns true but emits no second signal.
TEST(SettingsStoreActions, ChoicesOutsideTheirSetAreRefused)
{
    LocalStorage storage{QString()};
    SettingsStore store(storage);
    QSignalSpy locale(&store, &SettingsStore::localePreferenceChanged);
    EXPECT_FALSE(store.setLocalePreference(QStringLiteral("fr")));
    EXPECT_FALSE(store.setVoiceActivationMode(QStringLiteral("always")));
    EXPECT_EQ(store.localePreference(), u"system");
    EXPECT_EQ(store.voiceActivationMode(), u"open-mic");
    EXPECT_TRUE(store.setLocalePreference(QStringLiteral("tr")));
    EXPECT_TRUE(store.setLocalePreference(QStringLiteral("tr")));
    EXPECT_EQ(locale.count(), 1);
}

// Input gain and output volume take no clamping, so 250 and -3 are kept as given.
TEST(SettingsStoreActions, OtherNumbersAreStoredUnchanged)
{
    LocalStorage storage{QString()};
    SettingsStore store(storage);
    store.setInputGain(250);
    store.setOutputVolume(-3);
    EXPECT_EQ(store.inputGain(), 250);
    EXPECT_EQ(store.outputVolume(), -3);
}

// Reads through the Qt property system, as QML would. An unset device id reads as a null variant,
// and nested maps and lists come back as QVariantMap and QStringList.
TEST(SettingsStoreActions, QmlFormsReadAsPlainValues)
{
    LocalStorage storage{QString()};
    SettingsStore store(storage);
    EXPECT_TRUE(store.property("micDeviceId").isNull());
    store.setMicDeviceId(QStringLiteral("m"));
    store.setMemberVolume(QStringLiteral("s"), QStringLiteral("u"), 20);
    store.setMemberLocallyMuted(QStringLiteral("s"), QStringLiteral("u"), true);
    EXPECT_EQ(store.property("micDeviceId").toString(), u"m");
    EXPECT_EQ(store.property("memberVolumesByServer").toMap().value("s").toMap().value("u").toInt(),
              20);
    EXPECT_EQ(store.property("localMutedUsersByServer").toMap().value("s").toStringList(),
              QStringList{QStringLiteral("u")});
}

} // namespace
