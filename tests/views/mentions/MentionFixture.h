#pragma once

// One interface with a server of three members and two roles, active and signed in as "me";
// no service behind it: the stores are filled the way the loads would fill them.

#include "context/AppContext.h"
#include "i18n/Language.h"
#include "service/SecretStore.h"
#include "state/settings/SettingsStore.h"

#include <gtest/gtest.h>

namespace parlino::test {

inline const QString kAna = QStringLiteral("0b9c3f7e-5a41-4d2e-9c61-7a2f0e8d1b11");
inline const QString kAndy = QStringLiteral("1c8d4e6f-7b52-4e3f-8d72-8b3f1f9e2c22");
inline const QString kMe = QStringLiteral("2d7e5f80-8c63-4f40-9e83-9c4020af3d33");
inline const QString kAnnouncers = QStringLiteral("3e6f6091-9d74-4051-8f94-ad5131b04e44");
inline const QString kEveryone = QStringLiteral("4f7071a2-ae85-4162-90a5-be6242c15f55");
inline const QString kStaff = QStringLiteral("5a8182b3-bf96-4273-a1b6-cf7353d26066");

inline service::Member mentionMember(const QString& id, const QString& username,
                                     const QString& displayName,
                                     std::optional<QString> nickname = std::nullopt)
{
    service::Member entry;
    entry.userId = id;
    entry.username = username;
    entry.displayName = displayName;
    entry.nickname = std::move(nickname);
    entry.mentionsEnabled = true;
    entry.status = QStringLiteral("online");
    return entry;
}

inline service::Role mentionRole(const QString& id, const QString& name, int position,
                                 std::optional<QString> color = std::nullopt)
{
    service::Role entry;
    entry.id = id;
    entry.name = name;
    entry.position = position;
    entry.colorHex = std::move(color);
    entry.mentionable = true;
    return entry;
}

class MentionFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        i18n::setSystemLanguageSource([] { return std::optional<QString>("en-US"); });
        state::SettingsStore::shared().setLocalePreference(QStringLiteral("en"));
        app = std::make_unique<context::AppContext>(secrets);
        service::Server lounge;
        lounge.id = QStringLiteral("s1");
        lounge.name = QStringLiteral("Lounge");
        service::Server other = lounge;
        other.id = QStringLiteral("s2");
        other.name = QStringLiteral("Other");
        servers().setServers({lounge, other});
        service::Member ana = mentionMember(kAna, "ana", "Ana Yilmaz", QStringLiteral("Ana"));
        ana.roleIds = {kAnnouncers};
        servers().setMembers(
            "s1", {ana, mentionMember(kAndy, "andy", "Andy"), mentionMember(kMe, "me", "Me")});
        service::Role everyone = mentionRole(kEveryone, "everyone", 0);
        everyone.isSystemDefault = true;
        servers().setRoles("s1", {mentionRole(kAnnouncers, "Announcers", 5, "#E67E22"),
                                  mentionRole(kStaff, "Staff", 3), everyone});
        servers().setActiveServer(QStringLiteral("s1"));
        service::CurrentUser me;
        me.id = kMe;
        me.username = QStringLiteral("me");
        me.displayName = QStringLiteral("Me");
        app->state().auth.setAuth(me, QStringLiteral("access"), QStringLiteral("refresh"));
    }
    void TearDown() override
    {
        app.reset();
        i18n::setSystemLanguageSource({});
    }

    state::ServerStore& servers() { return app->state().servers; }

    service::MemorySecretStore secrets;
    std::unique_ptr<context::AppContext> app;
};

} // namespace parlino::test
