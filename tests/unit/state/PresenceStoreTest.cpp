#include "state/settings/PresenceStore.h"

#include "state/settings/Presence.h"
#include "state/settings/SettingsStore.h"
#include "state/storage/LocalStorage.h"
#include "state/storage/StorageKeys.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace parlino::state;

namespace {

TEST(ReadPresencePreference, OnlyTheFourValuesSurvive)
{
    const std::pair<std::optional<const char*>, const char*> cases[] = {
        {std::nullopt, "online"}, {"dnd", "dnd"}, {"idle", "idle"},     {"offline", "offline"},
        {"busy", "online"},       {"", "online"}, {"Online", "online"},
    };
    for (const auto& [stored, expected] : cases) {
        LocalStorage storage{QString()};
        if (stored)
            storage.setItem(storage_keys::kPresencePreference, QString::fromUtf8(*stored));
        EXPECT_EQ(readPresencePreference(storage), QString::fromUtf8(expected))
            << stored.value_or("<none>");
    }
}

TEST(NormalizePresence, UnknownStatusesAreOffline)
{
    for (const char* known : {"online", "idle", "dnd", "offline"})
        EXPECT_EQ(normalizePresence(QString::fromUtf8(known)), QString::fromUtf8(known));
    for (const QString& unknown : {QString(), QStringLiteral("away"), QStringLiteral("ONLINE")})
        EXPECT_EQ(normalizePresence(unknown), u"offline");
}

TEST(EffectivePresence, OfflineWhileTheConnectionIsDown)
{
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"dnd", "connected", "dnd"},         {"dnd", "connecting", "dnd"},
        {"idle", "disconnected", "offline"}, {"online", "error", "offline"},
        {"offline", "connected", "offline"},
    };
    for (const auto& [preference, status, expected] : cases)
        EXPECT_EQ(effectivePresence(QString::fromUtf8(preference), QString::fromUtf8(status)),
                  QString::fromUtf8(expected))
            << preference << " " << status;
}

TEST(PresenceLook, LabelsAndColours)
{
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"online", "presence.online", "#7bd3ff"},    {"idle", "presence.idle", "#f6c760"},
        {"dnd", "presence.dnd", "#ff8f8f"},          {"offline", "presence.offline", "#8e97ab"},
        {"whatever", "presence.offline", "#8e97ab"},
    };
    for (const auto& [value, key, colour] : cases) {
        EXPECT_EQ(presenceLabelKey(QString::fromUtf8(value)), QString::fromUtf8(key));
        EXPECT_EQ(presenceColor(QString::fromUtf8(value)), QString::fromUtf8(colour));
    }
}

TEST(PresenceStore, PreferenceIsStoredAndReadBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("local-storage.json"));
    {
        LocalStorage storage(path);
        PresenceStore store(storage);
        EXPECT_EQ(store.preference(), u"online");
        QSignalSpy changed(&store, &PresenceStore::preferenceChanged);
        EXPECT_TRUE(store.setPreference(QStringLiteral("idle")));
        EXPECT_FALSE(store.setPreference(QStringLiteral("invisible")));
        EXPECT_EQ(store.preference(), u"idle");
        EXPECT_EQ(changed.count(), 1);
        EXPECT_EQ(store.effective(QStringLiteral("error")), u"offline");
    }
    LocalStorage storage(path);
    EXPECT_EQ(PresenceStore(storage).preference(), u"idle");
}

TEST(PresenceStore, ResetForgetsPresenceButKeepsSettings)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("local-storage.json"));
    QString settingsBefore;
    {
        LocalStorage storage(path);
        SettingsStore settings(storage);
        PresenceStore presence(storage);
        settings.setLocalePreference(QStringLiteral("en"));
        presence.setPreference(QStringLiteral("dnd"));
        settingsBefore = storage.getItem(storage_keys::kSettings).value_or(QString());
        ASSERT_FALSE(settingsBefore.isEmpty());

        presence.reset();
        EXPECT_EQ(presence.preference(), u"online");
    }
    LocalStorage storage(path);
    EXPECT_EQ(storage.getItem(storage_keys::kPresencePreference), std::nullopt);
    EXPECT_EQ(storage.getItem(storage_keys::kSettings), settingsBefore);
    EXPECT_EQ(SettingsStore(storage).localePreference(), u"en");
}

} // namespace
