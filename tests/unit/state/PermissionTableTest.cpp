#include "state/permissions/Permission.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace parlino::state;

TEST(PermissionTableTest, NamesAndKeysFollowTheWireNames)
{
    const QList<Permission>& all = allPermissions();
    ASSERT_EQ(all.size(), 25);
    EXPECT_EQ(permissionName(all.first()), "Administrator");
    EXPECT_EQ(permissionName(all.last()), "Stream");
    EXPECT_EQ(permissionLabelKey(Permission::ManageRoles), "serverPermissions.manageRoles.label");
    EXPECT_EQ(permissionDescriptionKey(Permission::ManageServerSettings),
              "serverPermissions.manageServerSettings.description");
    for (Permission p : all)
        EXPECT_EQ(permissionFromName(permissionName(p)), p) << permissionName(p).toStdString();
    EXPECT_EQ(permissionFromName("manageroles"), std::nullopt);
    EXPECT_EQ(permissionFromName(""), std::nullopt);
}

TEST(PermissionTableTest, OptionsAreTranslatedInDisplayOrder)
{
    const auto options = permissionOptions([](const QString& key) { return "<" + key + ">"; });
    ASSERT_EQ(options.size(), 25);
    EXPECT_EQ(options[8].value, "ManageRoles");
    EXPECT_EQ(options[8].label, "<serverPermissions.manageRoles.label>");
    EXPECT_EQ(options[8].description, "<serverPermissions.manageRoles.description>");
}

TEST(PermissionTableTest, SectionsHoldEveryPermissionOnce)
{
    QSet<Permission> seen;
    int total = 0;
    for (const PermissionSection& s : permissionSections()) {
        EXPECT_TRUE(s.titleKey.startsWith("serverSettings.permissions.group."));
        EXPECT_EQ(s.bodyKey, QString(s.titleKey).replace(".title", ".body"));
        for (Permission p : s.permissions) {
            seen.insert(p);
            ++total;
        }
    }
    EXPECT_EQ(total, 25);
    EXPECT_EQ(seen.size(), 25);
    EXPECT_EQ(permissionSections().first().titleKey,
              "serverSettings.permissions.group.server.title");
    EXPECT_EQ(permissionSections()[2].permissions.last(), Permission::MoveMembers);
}
