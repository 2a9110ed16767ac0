/*
 * Tests the permission helpers that decide what the signed-in user may do on a server: hold a
 * server or channel permission, moderate a member, create or edit roles, change a member's roles,
 * and invite someone. Fixtures build a server with a list of held permission names, members with
 * role ids, and a standard set of ranked roles. Every test is a case table whose row name states
 * the rule being pinned. The recurring rules are that the owner passes permission checks,
 * Administrator stands in for other permissions, names must match exactly, and acting on another
 * member needs a strictly higher rank than that member's highest known role.
 */
#include "state/permissions/PermissionChecks.h"

#include "PermissionFixtures.h"

#include <gtest/gtest.h>

using namespace parlino::state;
using namespace parlino::test;

TEST(PermissionChecksTest, ServerPermission)
{
    struct Case
    {
        const char* name;
        bool withServer;
        QString ownerId;
        QStringList held;
        QString userId;
        Permission asked;
        bool expected;
    };
    // The owner passes with an empty list. Empty owner and user ids are equal strings yet give no
    // ownership, and a null server refuses. Permission names compare in full and by case, so
    // "administrator" and "Kick" grant nothing.
    const Case cases[] = {
        {"owner with an empty list", true, "owner", {}, "owner", Permission::BanMembers, true},
        {"listed permission", true, "owner", {"KickMembers"}, "u1", Permission::KickMembers, true},
        {"administrator passes anything",
         true,
         "owner",
         {"Administrator"},
         "u1",
         Permission::ManageRoles,
         true},
        {"other permission", true, "owner", {"KickMembers"}, "u1", Permission::BanMembers, false},
        {"no server", false, "owner", {"Administrator"}, "owner", Permission::KickMembers, false},
        {"empty ids do not make an owner", true, "", {}, "", Permission::KickMembers, false},
        {"names are exact",
         true,
         "owner",
         {"administrator", "Kick"},
         "u1",
         Permission::KickMembers,
         false},
    };
    for (const Case& c : cases) {
        // Only the owner id is overridden per row, and the permission list comes from the fixture.
        Server s = server(c.held);
        s.ownerId = c.ownerId;
        EXPECT_EQ(hasServerPermission(c.withServer ? &s : nullptr, c.asked, c.userId), c.expected)
            << c.name;
    }
}

TEST(PermissionChecksTest, ChannelPermissionsReadTheirOwnLists)
{
    struct Case
    {
        const char* name;
        QString userId;
        QStringList serverHeld;
        QStringList current;
        QStringList effective;
        bool withChannel;
        bool reaction; // hasChannelPermission(AddReactions)
        bool manage;   // canManageMessagesIn
    };
    // AddReactions is granted only to the owner or through the channel's effective list, where
    // Administrator also passes; the current list alone does not grant it. canManageMessagesIn
    // reads the current list or the server's permissions instead, ignores the effective list, and
    // has no owner shortcut. Without a channel, it still answers from the server, while the
    // reaction check refuses even the owner.
    const Case cases[] = {
        {"owner with empty lists", "owner", {}, {}, {}, true, true, false},
        {"effective list", "u1", {}, {}, {"AddReactions"}, true, true, false},
        {"administrator in the effective list", "u1", {}, {}, {"Administrator"}, true, true, false},
        {"current list alone", "u1", {}, {"AddReactions", "ManageMessages"}, {}, true, false, true},
        {"server-wide manage messages", "u1", {"ManageMessages"}, {}, {}, true, false, true},
        {"server-wide administrator", "u1", {"Administrator"}, {}, {}, true, false, true},
        {"manage messages only in the effective list",
         "u1",
         {},
         {},
         {"ManageMessages"},
         true,
         false,
         false},
        {"no channel", "owner", {"ManageMessages"}, {}, {}, false, false, true},
    };
    for (const Case& c : cases) {
        const Server s = server(c.serverHeld);
        Channel ch;
        ch.currentUserPermissions = c.current;
        ch.effectivePermissions = c.effective;
        const Channel* channel = c.withChannel ? &ch : nullptr;
        EXPECT_EQ(hasChannelPermission(&s, channel, Permission::AddReactions, c.userId), c.reaction)
            << c.name;
        EXPECT_EQ(canManageMessagesIn(&s, channel), c.manage) << c.name;
    }
    // With neither a server nor a channel, both checks refuse, even for the owner.
    EXPECT_FALSE(canManageMessagesIn(nullptr, nullptr));
    EXPECT_FALSE(hasChannelPermission(nullptr, nullptr, Permission::AddReactions, "owner"));
}

namespace {
using Check = bool (*)(const Server*, const QString&, const Member*, const Member&,
                       const QList<Role>&);

// One row of the moderation table. check selects which helper runs, so every helper shares the
// Check signature.
struct ModerationCase
{
    const char* name;
    Check check;
    QStringList held; // the signed-in user's server permissions
    QString userId;
    QStringList actorRoles; // empty list with actorMissing=false still gives an actor
    // When true, a null actor pointer is passed instead of the member built from actorRoles.
    bool actorMissing;
    QString targetId;
    QStringList targetRoles;
    bool expected;
};
} // namespace

TEST(PermissionChecksTest, ModerationFollowsOwnershipPermissionAndRank)
{
    const QList<Role> roles = standardRoles();
    // Fixture ranks as the rows name them: mods and peers at 5, helpers at 4, colour above 0 and
    // below helpers, and the default everyone role at 0. The owner acts without roles or
    // permissions but never on themselves, except when moving. Others need the exact permission or
    // Administrator, plus a rank strictly above the target's. Unknown role ids add no rank on
    // either side. Moving oneself needs only MoveMembers.
    const ModerationCase cases[] = {
        {"owner kicks anyone", canKick, {}, "owner", {}, false, "u2", {"mods"}, true},
        {"owner does not kick themselves", canKick, {}, "owner", {}, false, "owner", {}, false},
        {"admin at 5 kicks rank 4",
         canKick,
         {"Administrator"},
         "u1",
         {"mods"},
         false,
         "u2",
         {"helpers"},
         true},
        {"admin at 5 does not kick rank 5",
         canKick,
         {"Administrator"},
         "u1",
         {"mods"},
         false,
         "u2",
         {"peers"},
         false},
        {"admin does not kick the owner",
         canKick,
         {"Administrator"},
         "u1",
         {"mods"},
         false,
         "owner",
         {},
         false},
        {"no permission", canKick, {"BanMembers"}, "u1", {"mods"}, false, "u2", {}, false},
        {"not oneself", canBan, {"BanMembers"}, "u1", {"mods"}, false, "u1", {}, false},
        {"no acting member", canMute, {"MuteMembers"}, "u1", {}, true, "u2", {}, false},
        {"mute below", canMute, {"MuteMembers"}, "u1", {"helpers"}, false, "u2", {"colour"}, true},
        {"ban below", canBan, {"BanMembers"}, "u1", {"helpers"}, false, "u2", {}, true},
        {"timeout needs its own permission",
         canTimeout,
         {"KickMembers"},
         "u1",
         {"mods"},
         false,
         "u2",
         {},
         false},
        {"timeout below",
         canTimeout,
         {"TimeoutMembers"},
         "u1",
         {"mods"},
         false,
         "u2",
         {"helpers"},
         true},
        {"default role alone ranks 0 and moderates nobody",
         canKick,
         {"KickMembers"},
         "u1",
         {"everyone"},
         false,
         "u2",
         {},
         false},
        {"unknown roles do not rank",
         canKick,
         {"KickMembers"},
         "u1",
         {"ghost"},
         false,
         "u2",
         {},
         false},
        {"unknown target roles do not protect",
         canKick,
         {"KickMembers"},
         "u1",
         {"colour"},
         false,
         "u2",
         {"ghost", "everyone"},
         true},
        {"move oneself at the lowest rank",
         canMove,
         {"MoveMembers"},
         "u1",
         {},
         false,
         "u1",
         {},
         true},
        {"move oneself as owner", canMove, {}, "owner", {}, false, "owner", {}, true},
        {"move oneself without the permission",
         canMove,
         {"KickMembers"},
         "u1",
         {"mods"},
         false,
         "u1",
         {},
         false},
        {"move others follows rank",
         canMove,
         {"MoveMembers"},
         "u1",
         {"helpers"},
         false,
         "u2",
         {"mods"},
         false},
        {"move others below",
         canMove,
         {"MoveMembers"},
         "u1",
         {"mods"},
         false,
         "u2",
         {"helpers"},
         true},
    };
    // Each row runs twice: once as described, and once with no server, which must always refuse.
    for (const ModerationCase& c : cases) {
        const Server s = server(c.held);
        const Member actor = member(c.userId, c.actorRoles);
        const Member target = member(c.targetId, c.targetRoles);
        EXPECT_EQ(c.check(&s, c.userId, c.actorMissing ? nullptr : &actor, target, roles),
                  c.expected)
            << c.name;
        EXPECT_FALSE(c.check(nullptr, c.userId, &actor, target, roles)) << c.name;
    }
}

TEST(PermissionChecksTest, RoleEditingFollowsRank)
{
    const QList<Role> roles = standardRoles();
    const Role& everyone = roles[0];
    const Role& helpers = roles[2];
    const Role& mods = roles[3];
    struct Case
    {
        const char* name;
        QStringList held;
        QString userId;
        QStringList actorRoles;
        bool create;
        bool editDefault;
        bool editHelpers;
        bool editMods;
    };
    // Creating roles needs ManageRoles or Administrator plus a rank above 0. Editing a role needs
    // a rank strictly above that role, so rank 5 edits helpers and the default role but not mods,
    // which has an equal rank. The owner passes every check without roles.
    const Case cases[] = {
        {"owner", {}, "owner", {}, true, true, true, true},
        {"manage roles at rank 5", {"ManageRoles"}, "u1", {"mods"}, true, true, true, false},
        {"manage roles at rank 4", {"ManageRoles"}, "u1", {"helpers"}, true, true, false, false},
        {"manage roles with only the default role",
         {"ManageRoles"},
         "u1",
         {"everyone"},
         false,
         false,
         false,
         false},
        {"administrator counts as manage roles",
         {"Administrator"},
         "u1",
         {"mods"},
         true,
         true,
         true,
         false},
        {"rank without the permission",
         {"KickMembers"},
         "u1",
         {"mods"},
         false,
         false,
         false,
         false},
    };
    for (const Case& c : cases) {
        const Server s = server(c.held);
        const Member actor = member(c.userId, c.actorRoles);
        EXPECT_EQ(canCreateRoles(&s, c.userId, &actor, roles), c.create) << c.name;
        EXPECT_EQ(canEditRole(&s, c.userId, &actor, everyone, roles), c.editDefault) << c.name;
        EXPECT_EQ(canEditRole(&s, c.userId, &actor, helpers, roles), c.editHelpers) << c.name;
        EXPECT_EQ(canEditRole(&s, c.userId, &actor, mods, roles), c.editMods) << c.name;
    }
    // A non-owner with a null actor is refused even while holding the permission.
    const Server s = server({"ManageRoles"});
    EXPECT_FALSE(canCreateRoles(&s, "u1", nullptr, roles));
    EXPECT_FALSE(canEditRole(&s, "u1", nullptr, everyone, roles));
}

TEST(PermissionChecksTest, AssignableRolesAreTheEditableNonDefaultOnesInRankOrder)
{
    const QList<Role> roles = standardRoles();
    const Server s = server({"ManageRoles"});
    const Member actor = member("u1", {"mods"});
    QStringList ids;
    for (const Role& r : assignableRoles(&s, "u1", &actor, roles))
        ids << r.id;
    // For a rank-5 actor only roles ranked below 5 remain and the default role is never offered.
    // Peers is left out because it shares rank 5.
    EXPECT_EQ(ids, (QStringList{"helpers", "colour"}));

    QStringList all;
    // The owner needs no actor and gets every non-default role, ordered from the highest position
    // down.
    const Server owned = server({});
    for (const Role& r : assignableRoles(&owned, "owner", nullptr, roles))
        all << r.id;
    // Equal positions fall back to the name: Mods before Peers.
    EXPECT_EQ(all, (QStringList{"mods", "peers", "helpers", "colour"}));
}

TEST(PermissionChecksTest, MemberRoleEditing)
{
    const QList<Role> roles = standardRoles();
    struct Case
    {
        const char* name;
        QStringList held;
        QString userId;
        QStringList actorRoles;
        QString targetId;
        QStringList targetRoles;
        bool expected;
    };
    // Editing one's own roles needs only the permission, whatever the roles involved. The owner's
    // roles are editable by the owner alone. Anyone else needs a rank above the target's.
    const Case cases[] = {
        {"owner edits the owner", {}, "owner", {}, "owner", {}, true},
        {"oneself with the permission", {"ManageRoles"}, "u1", {}, "u1", {"mods"}, true},
        {"never the owner", {"Administrator"}, "u1", {"mods"}, "owner", {}, false},
        {"below", {"ManageRoles"}, "u1", {"mods"}, "u2", {"helpers"}, true},
        {"equal rank", {"ManageRoles"}, "u1", {"mods"}, "u2", {"peers"}, false},
        {"without the permission", {"KickMembers"}, "u1", {"mods"}, "u2", {}, false},
    };
    for (const Case& c : cases) {
        const Server s = server(c.held);
        const Member actor = member(c.userId, c.actorRoles);
        EXPECT_EQ(
            canEditMemberRoles(&s, c.userId, &actor, member(c.targetId, c.targetRoles), roles),
            c.expected)
            << c.name;
    }
}

TEST(PermissionChecksTest, InviteOffersServersWithLoadedListsWithoutTheTarget)
{
    Server a = server({"CreateInvites"});
    a.id = "a";
    Server b = server({"Administrator"});
    b.id = "b";
    Server c = server({"KickMembers"});
    c.id = "c";
    Server notLoaded = server({"CreateInvites"});
    notLoaded.id = "d";
    // a already lists friend, c lacks any invite permission, and d has no member list loaded,
    // which leaves only b.
    const QList<Server> servers{a, b, c, notLoaded};

    QHash<QString, QList<Member>> lists{
        {"a", {member("me", {}), member("friend", {})}},
        {"b", {member("me", {})}},
        {"c", {member("me", {})}},
    };
    // A server is offered when the inviter may create invites (Administrator counts), its member
    // list is loaded, and that list does not already contain the target.
    const auto offered = inviteTargetServers("friend", false, "me", servers, lists);
    ASSERT_EQ(offered.size(), 1);
    EXPECT_EQ(offered.first().id, "b");
    EXPECT_TRUE(canInviteToServer("friend", false, "me", servers, lists));
    // Bots and the inviter themselves are never invitable, whatever the servers allow.
    EXPECT_FALSE(canInviteToServer("friend", true, "me", servers, lists)) << "bots";
    EXPECT_FALSE(canInviteToServer("me", false, "me", servers, lists)) << "oneself";

    // Once b also lists friend, no server remains to offer.
    lists["b"].append(member("friend", {}));
    EXPECT_FALSE(canInviteToServer("friend", false, "me", servers, lists))
        << "every inviting server already lists the user";
    lists.clear();
    EXPECT_FALSE(canInviteToServer("friend", false, "me", servers, lists))
        << "member lists not loaded yet";
}
