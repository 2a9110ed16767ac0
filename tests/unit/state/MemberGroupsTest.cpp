#include "state/permissions/MemberGroups.h"

#include "PermissionFixtures.h"
#include "state/settings/SettingsStore.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace parlino::state;
using namespace parlino::test;

namespace {
QString translate(const QString& key)
{
    return key == "members.group.online" ? "Online" : "Offline";
}

// "key: a, b | key: c" for compact comparison.
QString layout(const QList<MemberGroup>& groups)
{
    QStringList parts;
    for (const MemberGroup& g : groups) {
        QStringList names;
        for (const Member& m : g.members)
            names << memberDisplayName(m);
        parts << g.key + ": " + names.join(", ");
    }
    return parts.join(" | ");
}

TextCompare english()
{
    return displayTextCompare(parlino::i18n::Language::En);
}
} // namespace

TEST(MemberGroupsTest, GroupsByHoistedRoleThenOnlineThenOffline)
{
    const QList<Role> roles = standardRoles();
    const QList<Member> members{
        member("u1", {"colour"}, "idle", "Idle Ivy"),        // no hoisted role: online
        member("u2", {"mods"}, "dnd", "Dnd Dan"),            // hoisted: its role group
        member("u3", {"helpers", "mods"}, "online", "Both"), // top hoisted role wins
        member("u4", {"ghost"}, "", "No Status"),            // missing status: online
        member("u5", {"helpers"}, "offline", "Off Helper"),  // offline beats hoisting
        member("u6", {"peers"}, "online", "Peer"),           // rank without hoisting: online
        member("u7", {"everyone"}, "offline", "Plain"),
        member("u8", {"helpers"}, "online", "aardvark"),
    };
    const auto groups = groupMembers(members, roles, translate, english());
    EXPECT_EQ(layout(groups), "role:mods: Both, Dnd Dan | role:helpers: aardvark | "
                              "online: Idle Ivy, No Status, Peer | offline: Off Helper, Plain");
    EXPECT_EQ(groups[0].title, "Mods");
    EXPECT_TRUE(groups[0].titleKey.isEmpty());
    EXPECT_EQ(groups[2].title, "Online");
    EXPECT_EQ(groups[2].titleKey, "members.group.online");
    EXPECT_EQ(groups[3].title, "Offline");
}

TEST(MemberGroupsTest, OfflineOrdersByRankThenCaseInsensitiveName)
{
    const QList<Role> roles = standardRoles();
    const QList<Member> members{
        member("u1", {}, "offline", "bob"),         member("u2", {}, "offline", "anna"),
        member("u3", {}, "offline", "Anna"),        member("u4", {"helpers"}, "offline", "zed"),
        member("u5", {"ghost"}, "offline", "Carl"),
    };
    const auto groups = groupMembers(members, roles, translate, english());
    ASSERT_EQ(groups.size(), 1);
    // anna and Anna are equal names and keep their order.
    EXPECT_EQ(layout(groups), "offline: zed, anna, Anna, bob, Carl");
}

TEST(MemberGroupsTest, EmptyGroupsAreLeftOutAndUnknownStatusesCountAsOffline)
{
    const QList<Role> roles = standardRoles();
    EXPECT_TRUE(groupMembers({}, roles, translate, english()).isEmpty());
    const auto groups =
        groupMembers({member("u1", {"mods"}, "invisible", "Ghost")}, roles, translate, english());
    EXPECT_EQ(layout(groups), "offline: Ghost");
}

TEST(MemberGroupsTest, RoleGroupsWithEqualPositionsOrderByName)
{
    QList<Role> roles{role("b", 3, "Beta", true), role("a", 3, "alpha", true),
                      role("c", 7, "Gamma", true)};
    const auto groups =
        groupMembers({member("u1", {"b"}), member("u2", {"a"}), member("u3", {"c"})}, roles,
                     translate, english());
    EXPECT_EQ(layout(groups), "role:c: u3 | role:a: u2 | role:b: u1");
}

TEST(RoleRankingTest, TopRoleColourAndName)
{
    const QList<Role> roles = standardRoles();
    const Member m = member("u1", {"ghost", "colour", "helpers", "everyone"});
    EXPECT_EQ(highestRole(m, roles)->id, "helpers");
    EXPECT_EQ(highestPosition(m, roles), 4);
    EXPECT_EQ(hoistedRole(m, roles)->id, "helpers");
    EXPECT_EQ(memberColor(m, roles), QString("#112233")) << "helpers has no colour";
    EXPECT_EQ(highestPosition(member("u2", {"everyone", "ghost"}), roles), 0);
    EXPECT_FALSE(highestRole(member("u2", {"everyone"}), roles).has_value());
    EXPECT_FALSE(memberColor(member("u2", {"peers"}), roles).has_value());

    Member named = member("u3", {}, "online", "Shown");
    EXPECT_EQ(memberDisplayName(named), "Shown");
    named.nickname = "Nick";
    EXPECT_EQ(memberDisplayName(named), "Nick");
    named.nickname = "  ";
    EXPECT_EQ(memberDisplayName(named), "Shown");
}

TEST(RoleRankingTest, NamesCompareNumericallyAndWithoutCase)
{
    const TextCompare compare = english();
    EXPECT_EQ(compare("anna", "Anna"), 0);
    EXPECT_LT(compare("role 2", "role 10"), 0);
    const QList<Role> sorted =
        sortRoles({role("x", 1, "b"), role("y", 2, "z"), role("w", 1, "A")}, compare);
    EXPECT_EQ(sorted[0].id, "y");
    EXPECT_EQ(sorted[1].id, "w");
    EXPECT_EQ(sorted[2].id, "x");
}

TEST(RoleRankingTest, NamesSortInTheDisplayLanguageWhateverTheSystemLocale)
{
    struct Case
    {
        QLocale system;
        const char* display;
        const char* members; // online group, in order
        const char* roles;   // equal positions, in order
    };
    // In Turkish "ç" is a letter of its own after "c"; in English it is an accented "c".
    const Case cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), "tr", "online: Cem, Çağla, Dilek",
         "Cumhuriyet, Çay"},
        {QLocale(QLocale::Turkish, QLocale::Turkey), "en", "online: Çağla, Cem, Dilek",
         "Çay, Cumhuriyet"},
    };
    const QLocale systemBefore;
    SettingsStore& settings = SettingsStore::shared();
    const QString displayBefore = settings.localePreference();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.display);
        QLocale::setDefault(c.system);
        settings.setLocalePreference(QString::fromLatin1(c.display));
        const QList<Member> members{member("u1", {}, "online", "Dilek"),
                                    member("u2", {}, "online", "Çağla"),
                                    member("u3", {}, "online", "Cem")};
        EXPECT_EQ(layout(groupMembers(members, {}, translate)), QString::fromUtf8(c.members));
        QStringList names;
        for (const Role& r : sortRoles({role("a", 1, "Çay"), role("b", 1, "Cumhuriyet")}))
            names << r.name;
        EXPECT_EQ(names.join(", "), QString::fromUtf8(c.roles));
    }
    settings.setLocalePreference(displayBefore);
    QLocale::setDefault(systemBefore);
}
