// serverApi, inviteApi and the channel voice room against the service: an owner builds a
// server, people join it by invite, and the owner manages and moderates them.

#include "ClientHarness.h"
#include "service/Endpoints.h"
#include "service/rest/InviteApi.h"
#include "service/rest/ServerApi.h"
#include "service/rest/VoiceApi.h"

#include <QJsonObject>
#include <QSet>

namespace parlino::test {
namespace {

using namespace parlino::service;

class ServerRoundTripTest : public ServiceFixture
{
protected:
    void SetUp() override
    {
        ServiceFixture::SetUp();
        owner = signedIn("demo");
    }

    template <typename T, typename Pred> static const T* find(const QList<T>& items, Pred pred)
    {
        const auto it = std::find_if(items.begin(), items.end(), pred);
        return it == items.end() ? nullptr : &*it;
    }

    std::unique_ptr<TestClient> owner;
};

TEST_F(ServerRoundTripTest, OwnerBuildsChannelsRolesRulesAndEmoji)
{
    ApiClient& api = owner->api;
    const QString me = owner->currentUserId();

    const Server created = PARLINO_OK(sync(serverApi::create(api, "  Workshop  ")));
    EXPECT_FALSE(created.id.isEmpty());
    EXPECT_EQ(created.name, "Workshop");
    EXPECT_EQ(created.ownerId, me);
    EXPECT_EQ(created.memberCount, 1);
    EXPECT_FALSE(created.createdAt.isEmpty());
    EXPECT_FALSE(created.iconUrl.has_value());
    EXPECT_TRUE(created.currentUserPermissions.contains("ManageServerSettings"));
    const QString sid = created.id;
    EXPECT_EQ(PARLINO_OK(sync(serverApi::getServer(api, sid))), created);
    const QList<Server> mine = PARLINO_OK(sync(serverApi::getAll(api)));
    EXPECT_EQ(mine.size(), 3);
    EXPECT_NE(find(mine, [&](const Server& s) { return s.id == sid; }), nullptr);

    // The structure a new server starts with, then a category and a channel of our own.
    const QList<Category> startCategories =
        PARLINO_OK(sync(serverApi::getChannelCategories(api, sid)));
    ASSERT_EQ(startCategories.size(), 2);
    EXPECT_EQ(startCategories[0].name, "Text Channels");
    EXPECT_EQ(startCategories[0].serverId, sid);
    EXPECT_EQ(startCategories[1].position, 1);
    const Category projects = PARLINO_OK(sync(serverApi::createCategory(api, sid, "Projects")));
    EXPECT_EQ(projects.name, "Projects");
    EXPECT_EQ(projects.serverId, sid);
    const Category renamedCategory =
        PARLINO_OK(sync(serverApi::updateCategory(api, sid, projects.id, "Builds")));
    EXPECT_EQ(renamedCategory.id, projects.id);
    EXPECT_EQ(renamedCategory.name, "Builds");

    const Channel design = PARLINO_OK(sync(serverApi::createChannel(
        api, sid, {"design", QStringLiteral("Sketches and mock-ups"), "text", projects.id})));
    EXPECT_EQ(design.name, "design");
    EXPECT_EQ(design.type, "text");
    EXPECT_EQ(design.serverId, sid);
    EXPECT_EQ(design.categoryId, projects.id);
    EXPECT_EQ(design.topic, "Sketches and mock-ups");
    EXPECT_TRUE(design.currentUserPermissions.contains("ManageMessages"));
    EXPECT_TRUE(design.effectivePermissions.contains("AddReactions"));
    const Channel stage =
        PARLINO_OK(sync(serverApi::createChannel(api, sid, {"stage", {}, "voice", {}})));
    EXPECT_EQ(stage.type, "voice");
    EXPECT_FALSE(stage.categoryId.has_value()) << "a channel without category is top level";
    EXPECT_FALSE(stage.topic.has_value());
    const Channel renamed = PARLINO_OK(
        sync(serverApi::updateChannel(api, sid, design.id, "design-review", "Weekly review")));
    EXPECT_EQ(renamed.name, "design-review");
    EXPECT_EQ(renamed.topic, "Weekly review");

    // Move the new category first and the voice channel into it.
    PARLINO_OK(sync(serverApi::reorderChannelLayout(
        api, sid, {{projects.id, 0}, {startCategories[0].id, 1}, {startCategories[1].id, 2}},
        {{design.id, projects.id, 0}, {stage.id, projects.id, 1}})));
    const QList<Category> categories = PARLINO_OK(sync(serverApi::getChannelCategories(api, sid)));
    ASSERT_EQ(categories.size(), 3);
    EXPECT_EQ(categories[0].id, projects.id);
    const QList<Channel> channels = PARLINO_OK(sync(serverApi::getChannels(api, sid)));
    ASSERT_EQ(channels.size(), 4);
    const Channel* movedStage = find(channels, [&](const Channel& c) { return c.id == stage.id; });
    ASSERT_NE(movedStage, nullptr);
    EXPECT_EQ(movedStage->categoryId, projects.id);
    EXPECT_EQ(movedStage->position, 1);

    // Roles: the service names a new one; the owner shapes it and ranks it.
    clearRecorded();
    const Role role = PARLINO_OK(sync(serverApi::createRole(api, sid)));
    const QJsonObject createRequest = recorded().first().toObject();
    EXPECT_TRUE(createRequest.value("body").isObject()) << "an empty object, not an empty body";
    EXPECT_TRUE(createRequest.value("body").toObject().isEmpty());
    EXPECT_FALSE(role.id.isEmpty());
    EXPECT_FALSE(role.name.isEmpty());
    EXPECT_FALSE(role.isSystemDefault);
    const Role shaped = PARLINO_OK(sync(serverApi::updateRole(
        api, sid, role.id,
        {"Builders", QStringLiteral("#1abc9c"), {"ManageMessages", "KickMembers"}, true, true})));
    EXPECT_EQ(shaped.name, "Builders");
    EXPECT_EQ(shaped.colorHex, "#1ABC9C");
    QStringList granted = shaped.permissions;
    granted.sort();
    EXPECT_EQ(granted, QStringList({"KickMembers", "ManageMessages"}));
    EXPECT_TRUE(shaped.displaySeparately);
    EXPECT_TRUE(shaped.mentionable);
    const Role second = PARLINO_OK(sync(serverApi::createRole(api, sid)));
    PARLINO_OK(sync(serverApi::reorderRoles(api, sid, {role.id, second.id})));
    const QList<Role> roles = PARLINO_OK(sync(serverApi::getRoles(api, sid)));
    ASSERT_EQ(roles.size(), 3);
    const Role* everyone = find(roles, [](const Role& r) { return r.isSystemDefault; });
    ASSERT_NE(everyone, nullptr);
    EXPECT_EQ(everyone->name, "@everyone");
    const Role* builders = find(roles, [&](const Role& r) { return r.id == role.id; });
    const Role* other = find(roles, [&](const Role& r) { return r.id == second.id; });
    ASSERT_TRUE(builders && other);
    EXPECT_GT(builders->position, other->position) << "the first listed role ranks highest";
    const Role uncoloured = PARLINO_OK(sync(
        serverApi::updateRole(api, sid, second.id, {"Helpers", std::nullopt, {}, false, false})));
    EXPECT_FALSE(uncoloured.colorHex.has_value());
    PARLINO_OK(sync(serverApi::deleteRole(api, sid, second.id)));
    EXPECT_EQ(PARLINO_OK(sync(serverApi::getRoles(api, sid))).size(), 2);

    // Channel and category rules replace the whole list and read back the same.
    const QList<PermissionOverride> channelRules{
        {"Everyone", std::nullopt, std::nullopt, {}, {"SendMessages"}},
        {"Role", role.id, std::nullopt, {"SendMessages"}, {}},
        {"Member", std::nullopt, me, {"ManageMessages"}, {}}};
    PARLINO_OK(sync(serverApi::replaceChannelPermissions(api, sid, design.id, channelRules)));
    EXPECT_EQ(PARLINO_OK(sync(serverApi::getChannelPermissions(api, sid, design.id))),
              channelRules);
    const QList<PermissionOverride> categoryRules{
        {"Everyone", std::nullopt, std::nullopt, {}, {"ViewChannel"}}};
    PARLINO_OK(sync(serverApi::replaceCategoryPermissions(api, sid, projects.id, categoryRules)));
    EXPECT_EQ(PARLINO_OK(sync(serverApi::getCategoryPermissions(api, sid, projects.id))),
              categoryRules);

    // Custom emoji: an upload session, the upload, then the emoji that names the object.
    const UploadSession upload = PARLINO_OK(
        sync(serverApi::createEmojiUploadSession(api, sid, {"party.png", "image/png", 4})));
    EXPECT_FALSE(upload.uploadUrl.isEmpty());
    EXPECT_FALSE(upload.objectKey.isEmpty());
    EXPECT_TRUE(upload.publicUrl.has_value());
    ASSERT_LT(uploadToSession(owner->network, upload, "\x89PNG", "party.png"), 300);
    const CustomEmoji emoji =
        PARLINO_OK(sync(serverApi::createEmoji(api, sid, "party", upload.objectKey, false)));
    EXPECT_EQ(emoji.name, "party");
    EXPECT_FALSE(emoji.imageUrl.isEmpty());
    EXPECT_FALSE(emoji.isAnimated);
    EXPECT_FALSE(emoji.isExternal);
    const CustomEmoji renamedEmoji =
        PARLINO_OK(sync(serverApi::updateEmoji(api, sid, emoji.id, "partyparrot")));
    EXPECT_EQ(renamedEmoji.name, "partyparrot");
    const QList<CustomEmoji> emojis = PARLINO_OK(sync(serverApi::getEmojis(api, sid)));
    const auto isNew = [&](const CustomEmoji& e) { return e.id == emoji.id; };
    const CustomEmoji* listed = find(emojis, isNew);
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(listed->sourceServerName, "Workshop");
    // The emoji of the owner's other servers come along, marked as external.
    for (const CustomEmoji& listedEmoji : emojis)
        EXPECT_EQ(listedEmoji.isExternal, listedEmoji.id != emoji.id)
            << listedEmoji.name.toStdString();
    PARLINO_OK(sync(serverApi::deleteEmoji(api, sid, emoji.id)));
    EXPECT_EQ(find(PARLINO_OK(sync(serverApi::getEmojis(api, sid))), isNew), nullptr);

    // Icon and banner.
    const UploadSession icon = PARLINO_OK(
        sync(serverApi::createIconUploadSession(api, sid, {"icon.png", "image/png", 4})));
    ASSERT_LT(uploadToSession(owner->network, icon, "\x89PNG", "icon.png"), 300);
    const Server withIcon =
        PARLINO_OK(sync(serverApi::finalizeIconUpload(api, sid, icon.objectKey)));
    EXPECT_EQ(withIcon.iconUrl, icon.publicUrl);
    EXPECT_FALSE(PARLINO_OK(sync(serverApi::deleteIcon(api, sid))).iconUrl.has_value());
    const UploadSession banner = PARLINO_OK(
        sync(serverApi::createBackgroundUploadSession(api, sid, {"banner.png", "image/png", 4})));
    ASSERT_LT(uploadToSession(owner->network, banner, "\x89PNG", "banner.png"), 300);
    const Server withBanner =
        PARLINO_OK(sync(serverApi::finalizeBackgroundUpload(api, sid, banner.objectKey)));
    EXPECT_EQ(withBanner.backgroundUrl, banner.publicUrl);
    EXPECT_FALSE(PARLINO_OK(sync(serverApi::deleteBackground(api, sid))).backgroundUrl.has_value());

    // What the workspace loads besides the structure.
    const QList<ChannelReadState> readStates =
        PARLINO_OK(sync(serverApi::getChannelReadStates(api, sid)));
    EXPECT_EQ(readStates.size(), 2) << "one per text channel";
    for (const ChannelReadState& state : readStates)
        EXPECT_EQ(state.unreadCount, 0);
    const QList<SlashCommand> commands = PARLINO_OK(sync(serverApi::getCommands(api, sid)));
    const SlashCommand* roll =
        find(commands, [](const SlashCommand& c) { return c.name == "roll"; });
    ASSERT_NE(roll, nullptr);
    EXPECT_EQ(roll->botDisplayName, "Dice Bot");
    ASSERT_EQ(roll->options.size(), 1);
    EXPECT_EQ(roll->options[0].name, "sides");
    EXPECT_FALSE(roll->options[0].required);
    const MentionPreference mentions =
        PARLINO_OK(sync(serverApi::updateOwnMentionPreference(api, sid, false)));
    EXPECT_EQ(mentions.userId, me);
    EXPECT_FALSE(mentions.mentionsEnabled);

    // The voice room of a channel: join, be listed, leave.
    const VoiceJoinAnswer joined = PARLINO_OK(sync(voiceApi::joinChannel(api, stage.id)));
    EXPECT_FALSE(joined.token.isEmpty());
    EXPECT_FALSE(joined.url.isEmpty());
    EXPECT_TRUE(joined.canPublishMicrophone);
    EXPECT_EQ(joined.canShareScreen, true);
    const QList<VoiceChannelPresence> inRoom = PARLINO_OK(sync(serverApi::getVoiceState(api, sid)));
    const VoiceChannelPresence* room =
        find(inRoom, [&](const VoiceChannelPresence& p) { return p.channelId == stage.id; });
    ASSERT_NE(room, nullptr);
    ASSERT_EQ(room->participants.size(), 1);
    EXPECT_EQ(room->participants[0].userId, me);
    EXPECT_EQ(room->participants[0].displayName, "Demo User");
    PARLINO_OK(sync(voiceApi::leaveChannel(api, stage.id)));
    for (const VoiceChannelPresence& p : PARLINO_OK(sync(serverApi::getVoiceState(api, sid))))
        EXPECT_TRUE(p.participants.isEmpty());

    // Tidy up: channel, category, the server itself.
    PARLINO_OK(sync(serverApi::deleteChannel(api, sid, design.id)));
    PARLINO_OK(sync(serverApi::deleteCategory(api, sid, projects.id)));
    EXPECT_EQ(PARLINO_OK(sync(serverApi::getChannels(api, sid))).size(), 3);
    const Server renamedServer = PARLINO_OK(sync(serverApi::update(api, sid, "Workshop 2")));
    EXPECT_EQ(renamedServer.name, "Workshop 2");
    PARLINO_OK(sync(serverApi::deleteServer(api, sid)));
    const auto gone = sync(serverApi::getServer(api, sid));
    ASSERT_FALSE(gone.ok());
    EXPECT_EQ(gone.error().status, 404);
    EXPECT_EQ(PARLINO_OK(sync(serverApi::getAll(api))).size(), 2);
}

TEST_F(ServerRoundTripTest, PeopleJoinByInviteAndAreManaged)
{
    ApiClient& api = owner->api;
    const QString sid = PARLINO_OK(sync(serverApi::create(api, "Guild"))).id;

    const ServerInvite invite = PARLINO_OK(sync(serverApi::createInvite(api, sid, 24, false)));
    EXPECT_FALSE(invite.code.isEmpty());
    EXPECT_EQ(invite.creatorDisplayName, "Demo User");
    EXPECT_EQ(invite.useCount, 0);
    EXPECT_EQ(invite.maxUses, 10);
    EXPECT_TRUE(invite.expiresAt.has_value());
    const ServerInvite open =
        PARLINO_OK(sync(serverApi::createInvite(api, sid, std::nullopt, true)));
    EXPECT_FALSE(open.maxUses.has_value()) << "unlimited";
    EXPECT_FALSE(open.expiresAt.has_value()) << "never expires";

    // Four people paste the link (or the bare code) and join.
    std::vector<std::unique_ptr<TestClient>> people;
    QSet<QString> ids{owner->currentUserId()};
    const QString link = inviteLink(open.code, "en");
    for (const QString name : {"ada", "linus", "grace", "margaret"}) {
        people.push_back(signedIn(name));
        const QString code = extractInviteCode(name == QLatin1String("ada") ? link : open.code);
        const InvitePreview preview = PARLINO_OK(sync(inviteApi::get(people.back()->api, code)));
        EXPECT_EQ(preview.serverId, sid);
        EXPECT_EQ(preview.serverName, "Guild");
        EXPECT_EQ(preview.memberCount, int(ids.size()));
        EXPECT_FALSE(preview.maxUses.has_value());
        const Server joined = PARLINO_OK(sync(inviteApi::join(people.back()->api, code)));
        EXPECT_EQ(joined.id, sid);
        EXPECT_EQ(joined.memberCount, int(ids.size()) + 1);
        ids.insert(people.back()->currentUserId());
    }
    const auto again = sync(inviteApi::join(people[0]->api, open.code));
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.error().code, "invites.already_member");
    EXPECT_EQ(again.error().metadata.value("serverId").toString(), sid);
    EXPECT_FALSE(again.error().signedOut);

    const QList<ServerInvite> invites = PARLINO_OK(sync(serverApi::getInvites(api, sid)));
    const ServerInvite* used =
        find(invites, [&](const ServerInvite& i) { return i.id == open.id; });
    ASSERT_NE(used, nullptr);
    EXPECT_EQ(used->useCount, 4);
    PARLINO_OK(sync(serverApi::deleteInvite(api, sid, invite.id)));
    const auto deleted = sync(inviteApi::get(people[0]->api, invite.code));
    ASSERT_FALSE(deleted.ok());
    EXPECT_EQ(deleted.error().code, "invites.not_found");

    // The member directory in pages of two: every member exactly once, the last page has no cursor.
    clearRecorded();
    QSet<QString> listed;
    std::optional<QString> cursor;
    int pages = 0;
    do {
        const MemberDirectoryPage page =
            PARLINO_OK(sync(serverApi::getMemberDirectoryPage(api, sid, 2, cursor)));
        EXPECT_LE(page.members.size(), 2);
        for (const Member& m : page.members) {
            EXPECT_FALSE(listed.contains(m.userId));
            listed.insert(m.userId);
        }
        cursor = page.nextCursor;
        ++pages;
    } while (cursor && pages < 10);
    EXPECT_EQ(pages, 3);
    EXPECT_EQ(listed, ids);
    const QJsonArray log = recorded();
    ASSERT_EQ(log.size(), 3);
    EXPECT_EQ(log[0].toObject().value("query").toString(), "limit=2");
    EXPECT_TRUE(log[1].toObject().value("query").toString().contains("cursor="));
    const MemberDirectoryPage whole = PARLINO_OK(sync(serverApi::getMemberDirectoryPage(api, sid)));
    EXPECT_EQ(whole.members.size(), 5);
    EXPECT_FALSE(whole.nextCursor.has_value());
    EXPECT_EQ(recorded().last().toObject().value("query").toString(), "limit=120");

    // Roles, mute and a timeout on Ada, read back through the member list.
    const QString ada = people[0]->currentUserId();
    const QString linus = people[1]->currentUserId();
    const QString grace = people[2]->currentUserId();
    const Role helpers = PARLINO_OK(sync(serverApi::createRole(api, sid)));
    PARLINO_OK(sync(serverApi::updateMemberRoles(api, sid, ada, {helpers.id})));
    PARLINO_OK(sync(serverApi::updateMemberMute(api, sid, ada, true)));
    PARLINO_OK(sync(serverApi::applyMemberTimeout(api, sid, ada, serverApi::TimeoutMinutes{10},
                                                  QStringLiteral("cool down"))));
    QList<Member> members = PARLINO_OK(sync(serverApi::getMembers(api, sid)));
    EXPECT_EQ(members.size(), 5);
    const Member* adaMember = find(members, [&](const Member& m) { return m.userId == ada; });
    ASSERT_NE(adaMember, nullptr);
    EXPECT_EQ(adaMember->username, "ada");
    EXPECT_EQ(adaMember->displayName, "Ada Lovelace");
    EXPECT_EQ(adaMember->roleIds, QStringList{helpers.id});
    EXPECT_TRUE(adaMember->isMuted);
    EXPECT_TRUE(adaMember->timedOutUntil.has_value());
    EXPECT_TRUE(adaMember->mentionsEnabled);
    EXPECT_FALSE(adaMember->isBot);
    EXPECT_FALSE(adaMember->joinedAt.isEmpty());
    PARLINO_OK(sync(serverApi::clearMemberTimeout(api, sid, ada)));
    const auto until = QDateTime::currentDateTimeUtc().addDays(1);
    PARLINO_OK(sync(serverApi::applyMemberTimeout(api, sid, grace, until, std::nullopt)));
    members = PARLINO_OK(sync(serverApi::getMembers(api, sid)));
    EXPECT_FALSE(
        find(members, [&](const Member& m) { return m.userId == ada; })->timedOutUntil.has_value());
    EXPECT_TRUE(find(members, [&](const Member& m) {
                    return m.userId == grace;
                })->timedOutUntil.has_value());

    // A ban removes Linus and keeps him out; lifting it is recorded; a kick removes Grace.
    PARLINO_OK(sync(serverApi::applyMemberBan(api, sid, linus, QStringLiteral("spam"))));
    const auto banned = sync(inviteApi::join(people[1]->api, open.code));
    ASSERT_FALSE(banned.ok());
    EXPECT_EQ(banned.error().code, "invites.server_banned");
    PARLINO_OK(sync(serverApi::clearMemberBan(api, sid, linus)));
    const QList<Ban> bans = PARLINO_OK(sync(serverApi::getBans(api, sid)));
    ASSERT_EQ(bans.size(), 1);
    EXPECT_EQ(bans[0].userId, linus);
    EXPECT_EQ(bans[0].username, "linus");
    EXPECT_EQ(bans[0].actorDisplayName, "Demo User");
    EXPECT_EQ(bans[0].reason, "spam");
    EXPECT_FALSE(bans[0].isActive);
    EXPECT_TRUE(bans[0].liftedAt.has_value());
    PARLINO_OK(sync(serverApi::kickMember(api, sid, grace)));
    EXPECT_EQ(PARLINO_OK(sync(serverApi::getMembers(api, sid))).size(), 3);

    const QList<ModerationLog> logs = PARLINO_OK(sync(serverApi::getModerationLogs(api, sid)));
    QStringList actions;
    for (const ModerationLog& entry : logs) {
        actions << entry.actionType;
        EXPECT_EQ(entry.actorDisplayName, "Demo User");
    }
    for (const char* action : {"timeout", "timeout_cleared", "ban", "ban_lifted", "kick"})
        EXPECT_TRUE(actions.contains(action)) << action;
    const ModerationLog* ban =
        find(logs, [](const ModerationLog& l) { return l.actionType == "ban"; });
    ASSERT_NE(ban, nullptr);
    EXPECT_EQ(ban->targetDisplayName, "Linus");
    EXPECT_EQ(ban->reason, "spam");

    // Moving a member between voice rooms; leaving; an invite sent as a direct message.
    const QList<Channel> channels = PARLINO_OK(sync(serverApi::getChannels(api, sid)));
    const Channel* lounge = find(channels, [](const Channel& c) { return c.type == "voice"; });
    ASSERT_NE(lounge, nullptr);
    const Channel other =
        PARLINO_OK(sync(serverApi::createChannel(api, sid, {"Quiet", {}, "voice", {}})));
    const QString margaret = people[3]->currentUserId();
    const auto notInVoice = sync(serverApi::moveMemberVoiceChannel(api, sid, margaret, other.id));
    ASSERT_FALSE(notInVoice.ok());
    EXPECT_EQ(notInVoice.error().code, "moderation.move_target_member_not_in_voice");
    PARLINO_OK(sync(voiceApi::joinChannel(people[3]->api, lounge->id)));
    // The service asks her client to move (a hub event); she stays listed until it does.
    PARLINO_OK(sync(serverApi::moveMemberVoiceChannel(api, sid, margaret, other.id)));
    const QList<VoiceChannelPresence> voice = PARLINO_OK(sync(serverApi::getVoiceState(api, sid)));
    const VoiceChannelPresence* room =
        find(voice, [&](const VoiceChannelPresence& p) { return p.channelId == lounge->id; });
    ASSERT_NE(room, nullptr);
    ASSERT_EQ(room->participants.size(), 1);
    EXPECT_EQ(room->participants[0].userId, margaret);
    EXPECT_EQ(room->participants[0].displayName, "Margaret");
    PARLINO_OK(sync(serverApi::leave(people[3]->api, sid)));
    EXPECT_EQ(PARLINO_OK(sync(serverApi::getMembers(api, sid))).size(), 2);

    const DirectInviteAnswer direct =
        PARLINO_OK(sync(serverApi::sendDirectInvite(api, sid, grace)));
    EXPECT_FALSE(direct.conversationId.isEmpty());
    EXPECT_FALSE(direct.invite.code.isEmpty());
    EXPECT_EQ(direct.invite.creatorDisplayName, "Demo User");
}

} // namespace
} // namespace parlino::test
