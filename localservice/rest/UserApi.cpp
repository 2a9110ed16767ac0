/*
 * Registers the REST handlers for the signed-in user's own profile and avatar, private notes about
 * other users, and custom emoji for servers. Handlers read and write JSON rows directly in
 * core.store. Request bodies go through BodyReader, and failed() is checked before any field is
 * used. Side effects are announced through Core calls such as profileChanged, presenceChanged and
 * toServer. Each handler does its own access check: emoji writes need ManageCustomEmoji in the
 * path's server, and server emoji listing needs membership. Uploaded images use a session that is
 * created first and later claimed by object key.
 */
#include "core/Core.h"
#include "rest/Guards.h"
#include "rest/Modules.h"
#include "rest/Router.h"

#include <QRegularExpression>

namespace ls {

namespace {
constexpr int kDisplayNameMax = 64;
// A longer note fails inside BodyReader before anything in the store is written.
constexpr int kNoteMax = 512;

Reply updateMe(Core& core, const Request& r)
{
    BodyReader in(r.body);
    // displayName is read only when the key is present, so an omitted field leaves the stored name
    // alone; status and the DM flag use optional readers to get the same effect.
    const auto displayName = in.has("displayName")
                                 ? std::optional(in.text("displayName", kDisplayNameMax))
                                 : std::nullopt;
    const auto status = in.optionalText("status", 16);
    const auto allowDms = in.optionalBoolean("allowDirectMessagesFromNonFriends");
    if (in.failed())
        return in.error();
    // Status is checked only after BodyReader succeeds; "busy", for example, passes the
    // 16-character limit but is rejected here with a field error.
    static const QStringList kStatuses{"online", "idle", "dnd", "offline"};
    if (status && !kStatuses.contains(*status))
        return errors::badField("status", "must be online, idle, dnd or offline");
    QJsonObject& u = core.store.users[r.userId];
    // Both flags compare against the stored values before the inserts below overwrite them, so
    // resending the current displayName fires no profileChanged. Changing the DM flag never fires
    // an event.
    const bool nameChanged = displayName && *displayName != u.value("displayName").toString();
    const bool statusChanged = status && *status != u.value("status").toString();
    if (displayName)
        u.insert("displayName", *displayName);
    if (status)
        u.insert("status", *status);
    if (allowDms)
        u.insert("allowDirectMessagesFromNonFriends", *allowDms);
    if (nameChanged)
        core.profileChanged(r.userId);
    if (statusChanged)
        core.presenceChanged(r.userId);
    // The reply is the full current-user JSON after the writes, not only the fields that changed.
    return Reply::json(core.currentUserJson(r.userId));
}

Reply profile(const Core& core, const Request& r)
{
    const QString targetId = r.param("userId");
    // An unknown target answers userNotFound before any friendship or server scanning.
    const QJsonObject* u = core.user(targetId);
    if (!u)
        return errors::userNotFound();
    QString friendsSince;
    // Every friendship row is scanned. Only an accepted row joining the two users in either
    // direction counts, and if several rows match, the last one seen sets friendsSince.
    for (const QJsonObject& f : core.store.friendships) {
        const QString a = f.value("requesterId").toString();
        const QString b = f.value("addresseeId").toString();
        if (f.value("status").toString() == "accepted" &&
            ((a == r.userId && b == targetId) || (a == targetId && b == r.userId)))
            friendsSince = f.value("respondedAt").toString();
    }
    // For one's own profile "mutual" is everything: every server and every friend.
    QJsonArray mutualServers;
    // Mutual servers are the target's server ids that also appear in the viewer's list, kept in
    // the target's order. memberCount is the member count at request time.
    const QStringList mine = core.serverIdsOf(r.userId);
    for (const QString& serverId : core.serverIdsOf(targetId)) {
        if (!mine.contains(serverId))
            continue;
        const QJsonObject* s = core.server(serverId);
        mutualServers.append(QJsonObject{{"serverId", serverId},
                                         {"name", s->value("name")},
                                         {"iconUrl", s->value("iconUrl")},
                                         {"memberCount", double(core.membersOf(serverId).size())}});
    }
    QJsonArray mutualFriends;
    const QStringList myFriends = core.friendIdsOf(r.userId);
    for (const QString& friendId : core.friendIdsOf(targetId)) {
        if (myFriends.contains(friendId)) {
            // Mutual friends reuse the summary JSON with status removed, so the profile carries no
            // presence for them.
            QJsonObject entry = core.userSummaryJson(friendId);
            entry.remove("status");
            mutualFriends.append(entry);
        }
    }
    // An empty conversation id or friendsSince becomes JSON null; isFriend is true only when
    // friendsSince is non-empty.
    const QString direct = core.findDirectConversation(r.userId, targetId);
    return Reply::json(QJsonObject{
        {"userId", targetId},
        {"username", u->value("username")},
        {"displayName", u->value("displayName")},
        {"avatarUrl", u->value("avatarUrl")},
        {"isCurrentUser", targetId == r.userId},
        {"isBot", u->value("isBot").toBool()},
        {"isFriend", !friendsSince.isEmpty()},
        {"friendsSince", friendsSince.isEmpty() ? QJsonValue() : QJsonValue(friendsSince)},
        {"directConversationId", direct.isEmpty() ? QJsonValue() : QJsonValue(direct)},
        {"mutualServers", mutualServers},
        {"mutualFriends", mutualFriends}});
}

// Collects custom emojis from every server the user belongs to. With an empty viewerServerId (the
// /users/me/emojis route) all of them are returned. Otherwise emojis of other servers are dropped
// unless the user holds UseExternalEmoji in the viewer server. Example: a member of A and B
// viewing A without that permission gets only A's emojis.
QJsonArray emojisFor(const Core& core, const QString& userId, const QString& viewerServerId)
{
    QJsonArray out;
    const QStringList servers = core.serverIdsOf(userId);
    for (const QJsonObject& e : Store::select(core.store.emojis, [&](const QJsonObject& e) {
             return servers.contains(e.value("serverId").toString());
         })) {
        const bool own = e.value("serverId").toString() == viewerServerId;
        if (!viewerServerId.isEmpty() && !own &&
            !core.hasServerPermission(viewerServerId, userId, "UseExternalEmoji"))
            continue;
        out.append(core.emojiJson(e, viewerServerId));
    }
    return out;
}

void registerEmojiRoutes(Router& api, Core& core)
{
    api.add("GET", "/users/me/emojis",
            [&core](Request& r) { return Reply::json(emojisFor(core, r.userId, QString())); });
    api.add("GET", "/servers/{serverId}/emojis", [&core](Request& r) {
        if (auto e = guards::member(core, r.param("serverId"), r.userId))
            return *e;
        return Reply::json(emojisFor(core, r.userId, r.param("serverId")));
    });
    // The session is created with kind "emoji" and the server id, the same pair the create route
    // later passes to uploads::claim.
    api.add("POST", "/servers/{serverId}/emojis/upload-session", [&core](Request& r) {
        if (auto e = guards::permission(core, r.param("serverId"), r.userId, "ManageCustomEmoji"))
            return *e;
        return uploads::createSession(core, r, "emoji", r.param("serverId"), true);
    });
    // Name rule shared by create and rename: 2 to 32 ASCII letters, digits or underscores, unique
    // within the server. exceptId lets a rename keep its own name: renaming emoji X to its current
    // name matches only X, which is skipped. Create passes an empty id.
    auto checkName = [&core](const QString& serverId, const QString& name,
                             const QString& exceptId) -> std::optional<Reply> {
        static const QRegularExpression kName("^[A-Za-z0-9_]{2,32}$");
        if (!kName.match(name).hasMatch())
            return errors::badField("name", "2 to 32 letters, digits or underscores");
        for (const QJsonObject& e : core.store.emojis) {
            if (e.value("serverId").toString() == serverId && e.value("name").toString() == name &&
                e.value("id").toString() != exceptId)
                return Reply::error(409, "emojis.name_taken", "An emoji with this name exists.");
        }
        return std::nullopt;
    };
    api.add("POST", "/servers/{serverId}/emojis", [&core, checkName](Request& r) {
        const QString serverId = r.param("serverId");
        if (auto e = guards::permission(core, serverId, r.userId, "ManageCustomEmoji"))
            return *e;
        BodyReader in(r.body);
        const QString name = in.text("name", 32);
        const QString key = in.text("objectKey", 512);
        const bool animated = in.boolean("isAnimated", false);
        if (in.failed())
            return in.error();
        // The name is checked before the upload is claimed, so a rejected name leaves the upload
        // unclaimed.
        if (auto e = checkName(serverId, name, {}))
            return *e;
        if (auto e = uploads::claim(core, r.userId, key, "emoji", serverId))
            return *e;
        // The row gets a fresh id and the next store sequence number, and its image URL is derived
        // from the claimed object key.
        const QString id = core.store.newId();
        const QJsonObject row{{"id", id},
                              {"serverId", serverId},
                              {"name", name},
                              {"imageUrl", uploads::publicUrl(core, key)},
                              {"isAnimated", animated},
                              {"seq", double(core.store.nextSeq())}};
        core.store.emojis.insert(id, row);
        // Other members learn of the new emoji only through a ServerUpdated event carrying the
        // server id; the creator gets 201 with the emoji JSON.
        core.toServer(serverId, "ServerUpdated", QJsonObject{{"serverId", serverId}});
        return Reply::json(core.emojiJson(row, serverId), 201);
    });
    api.add("PATCH", "/servers/{serverId}/emojis/{emojiId}", [&core, checkName](Request& r) {
        const QString serverId = r.param("serverId");
        if (auto e = guards::permission(core, serverId, r.userId, "ManageCustomEmoji"))
            return *e;
        auto it = core.store.emojis.find(r.param("emojiId"));
        // An emoji that belongs to another server answers not found, the same as an unknown id.
        if (it == core.store.emojis.end() || it.value().value("serverId").toString() != serverId)
            return errors::notFound("emojis.not_found", "Emoji not found.");
        BodyReader in(r.body);
        const QString name = in.text("name", 32);
        if (in.failed())
            return in.error();
        if (auto e = checkName(serverId, name, r.param("emojiId")))
            return *e;
        it.value().insert("name", name);
        return Reply::json(core.emojiJson(it.value(), serverId));
    });
    api.add("DELETE", "/servers/{serverId}/emojis/{emojiId}", [&core](Request& r) {
        const QString serverId = r.param("serverId");
        if (auto e = guards::permission(core, serverId, r.userId, "ManageCustomEmoji"))
            return *e;
        // The looked-up row's serverId must equal the path's, so an unknown id or another server's
        // emoji answers 404 before anything is removed.
        if (core.store.emojis.value(r.param("emojiId")).value("serverId").toString() != serverId)
            return errors::notFound("emojis.not_found", "Emoji not found.");
        core.store.emojis.remove(r.param("emojiId"));
        return Reply::none();
    });
}
} // namespace

void registerUserRoutes(Router& api, Core& core)
{
    api.add("PATCH", "/users/me", [&core](Request& r) { return updateMe(core, r); });
    api.add("POST", "/users/me/avatar/upload-session", [&core](Request& r) {
        return uploads::createSession(core, r, "avatar", r.userId, true);
    });
    // Completes an avatar upload. The object key must be claimable as an avatar owned by this
    // user; then the stored avatarUrl is replaced and profileChanged fires.
    api.add("POST", "/users/me/avatar/complete", [&core](Request& r) {
        BodyReader in(r.body);
        const QString key = in.text("objectKey", 512);
        if (in.failed())
            return in.error();
        if (auto e = uploads::claim(core, r.userId, key, "avatar", r.userId))
            return *e;
        core.store.users[r.userId].insert("avatarUrl", uploads::publicUrl(core, key));
        core.profileChanged(r.userId);
        return Reply::json(core.currentUserJson(r.userId));
    });
    api.add("DELETE", "/users/me/avatar", [&core](Request& r) {
        // profileChanged fires even when the account had no avatar to remove.
        core.store.users[r.userId].remove("avatarUrl");
        core.profileChanged(r.userId);
        return Reply::json(core.currentUserJson(r.userId));
    });
    api.add("GET", "/users/{userId}/profile", [&core](Request& r) { return profile(core, r); });
    api.add("GET", "/users/{userId}/note", [&core](Request& r) {
        if (!core.user(r.param("userId")))
            return errors::userNotFound();
        // Notes are keyed by the (author, target) pair, so each viewer keeps a private note per
        // user; the target must exist even for reading.
        const QJsonObject note = core.store.notes.value(Store::key(r.userId, r.param("userId")));
        return Reply::json(QJsonObject{{"content", note.value("content")}});
    });
    api.add("PUT", "/users/{userId}/note", [&core](Request& r) {
        if (!core.user(r.param("userId")))
            return errors::userNotFound();
        BodyReader in(r.body);
        const auto content = in.optionalText("content", kNoteMax);
        if (in.failed())
            return in.error();
        const QString key = Store::key(r.userId, r.param("userId"));
        // Absent or empty content deletes the note instead of storing an empty one, and the reply
        // then carries content null. Example: PUT {"content":""} removes the note.
        if (!content || content->isEmpty())
            core.store.notes.remove(key);
        else
            core.store.notes.insert(
                key, QJsonObject{{"content", *content}, {"seq", double(core.store.nextSeq())}});
        return Reply::json(QJsonObject{
            {"content", content && !content->isEmpty() ? QJsonValue(*content) : QJsonValue()}});
    });
    registerEmojiRoutes(api, core);
}

} // namespace ls
