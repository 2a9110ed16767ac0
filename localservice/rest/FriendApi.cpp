#include "core/Core.h"
#include "rest/Guards.h"
#include "rest/Modules.h"
#include "rest/Router.h"

namespace ls {

namespace {
QJsonObject* findBetween(Core& core, const QString& a, const QString& b)
{
    for (auto it = core.store.friendships.begin(); it != core.store.friendships.end(); ++it) {
        const QString r = it.value().value("requesterId").toString();
        const QString t = it.value().value("addresseeId").toString();
        if ((r == a && t == b) || (r == b && t == a))
            return &it.value();
    }
    return nullptr;
}

void friendshipUpdated(Core& core, const QString& a, const QString& b)
{
    const QString direct = core.findDirectConversation(a, b);
    const QJsonObject payload{
        {"directConversationId", direct.isEmpty() ? QJsonValue() : QJsonValue(direct)}};
    core.toUser(a, "FriendshipUpdated", payload);
    core.toUser(b, "FriendshipUpdated", payload);
}

QJsonObject requestJson(const Core& core, const QJsonObject& f, const QString& otherId)
{
    return QJsonObject{{"friendshipId", f.value("id")},
                       {"user", core.userSummaryJson(otherId)},
                       {"createdAt", f.value("createdAt")}};
}

Reply overview(const Core& core, const QString& me)
{
    QJsonArray friends;
    QJsonArray incoming;
    QJsonArray outgoing;
    for (const QJsonObject& f :
         Store::select(core.store.friendships, [](const QJsonObject&) { return true; })) {
        const QString requester = f.value("requesterId").toString();
        const QString addressee = f.value("addresseeId").toString();
        if (requester != me && addressee != me)
            continue;
        const QString other = requester == me ? addressee : requester;
        const QString status = f.value("status").toString();
        if (status == "accepted") {
            QJsonObject entry = core.userSummaryJson(other);
            const QString direct = core.findDirectConversation(me, other);
            entry.insert("directConversationId",
                         direct.isEmpty() ? QJsonValue() : QJsonValue(direct));
            entry.insert("friendsSince", f.value("respondedAt"));
            friends.append(entry);
        } else if (status == "pending") {
            (addressee == me ? incoming : outgoing).append(requestJson(core, f, other));
        }
    }
    QJsonArray blocked;
    QJsonArray blockedBy;
    for (const QJsonObject& b :
         Store::select(core.store.blocks, [](const QJsonObject&) { return true; })) {
        const QString blocker = b.value("blockerId").toString();
        const QString target = b.value("blockedId").toString();
        if (blocker != me && target != me)
            continue;
        QJsonObject entry = core.userSummaryJson(blocker == me ? target : blocker);
        entry.remove("status");
        entry.insert("blockedAt", b.value("blockedAt"));
        (blocker == me ? blocked : blockedBy).append(entry);
    }
    return Reply::json(QJsonObject{{"friends", friends},
                                   {"incomingRequests", incoming},
                                   {"outgoingRequests", outgoing},
                                   {"blockedUsers", blocked},
                                   {"blockedByUsers", blockedBy}});
}

// Longer than any name a search can match (display names hold at most 64 characters).
constexpr int kSearchQueryMax = 100;

Reply search(Core& core, const Request& r)
{
    const QString q = r.query.queryItemValue("q", QUrl::FullyDecoded).trimmed().toLower();
    QJsonArray out;
    if (q.isEmpty())
        return Reply::json(out);
    if (q.size() > kSearchQueryMax)
        return Reply::error(400, "friends.search_query_too_long", "The search text is too long.",
                            QJsonObject{{"maxLength", kSearchQueryMax}});
    for (const QJsonObject& u :
         Store::select(core.store.users, [](const QJsonObject&) { return true; })) {
        const QString id = u.value("id").toString();
        if (id == r.userId || u.value("isBot").toBool() ||
            core.store.blocks.contains(Store::key(id, r.userId)))
            continue;
        if (!u.value("username").toString().contains(q) &&
            !u.value("displayName").toString().toLower().contains(q))
            continue;
        QJsonObject entry = core.userSummaryJson(id);
        QString state = "none";
        QJsonValue friendshipId;
        if (core.store.blocks.contains(Store::key(r.userId, id))) {
            state = "blocked";
        } else if (const QJsonObject* f = findBetween(core, r.userId, id)) {
            const QString status = f->value("status").toString();
            const bool mine = f->value("requesterId").toString() == r.userId;
            if (status == "accepted") {
                state = "friends";
            } else if (status == "pending") {
                state = mine ? "outgoing" : "incoming";
                friendshipId = f->value("id");
            } else if (status == "rejected" && mine) {
                state = "rejected";
            }
        }
        entry.insert("relationshipState", state);
        entry.insert("friendshipId", friendshipId);
        out.append(entry);
        if (out.size() == 25)
            break;
    }
    return Reply::json(out);
}

Reply sendRequest(Core& core, const Request& r)
{
    BodyReader in(r.body);
    const QString targetId = in.text("targetUserId", 64);
    if (in.failed())
        return in.error();
    const QJsonObject* target = core.user(targetId);
    if (!target)
        return errors::userNotFound();
    if (targetId == r.userId || target->value("isBot").toBool())
        return Reply::error(400, "friends.target_invalid", "This user cannot be added.");
    if (core.isBlockedEitherWay(r.userId, targetId))
        return Reply::error(403, "friends.blocked", "This user cannot be added.");
    QJsonObject* existing = findBetween(core, r.userId, targetId);
    if (existing) {
        const QString status = existing->value("status").toString();
        if (status == "accepted")
            return Reply::error(409, "friends.already_friends", "You are already friends.");
        if (status == "pending" && existing->value("requesterId").toString() == r.userId)
            return Reply::error(409, "friends.request_exists", "The request was already sent.");
        if (status == "pending") {
            // Both asked: the request the other side sent is accepted.
            existing->insert("status", "accepted");
            existing->insert("respondedAt", core.clock.nowIso());
            core.notify(targetId, QJsonObject{{"type", "friend_request_accepted"},
                                              {"actorId", r.userId},
                                              {"friendshipId", existing->value("id")}});
            friendshipUpdated(core, r.userId, targetId);
            return Reply::json(
                QJsonObject{{"friendshipId", existing->value("id")}, {"status", "accepted"}});
        }
        core.store.friendships.remove(existing->value("id").toString());
    }
    const QString id = core.store.newId();
    core.store.friendships.insert(id, QJsonObject{{"id", id},
                                                  {"requesterId", r.userId},
                                                  {"addresseeId", targetId},
                                                  {"status", "pending"},
                                                  {"createdAt", core.clock.nowIso()},
                                                  {"seq", double(core.store.nextSeq())}});
    core.notify(targetId, QJsonObject{{"type", "friend_request_received"},
                                      {"actorId", r.userId},
                                      {"friendshipId", id}});
    friendshipUpdated(core, r.userId, targetId);
    return Reply::json(QJsonObject{{"friendshipId", id}, {"status", "pending"}}, 201);
}

// A pending request the caller may act on as requester or addressee.
QJsonObject* pendingRequest(Core& core, const Request& r, const QString& role)
{
    auto it = core.store.friendships.find(r.param("friendshipId"));
    if (it == core.store.friendships.end() || it.value().value("status").toString() != "pending" ||
        it.value().value(role).toString() != r.userId)
        return nullptr;
    return &it.value();
}

Reply requestNotFound()
{
    return errors::notFound("friends.request_not_found", "Friend request not found.");
}

void removeRelationship(Core& core, const QString& a, const QString& b)
{
    if (QJsonObject* f = findBetween(core, a, b)) {
        const bool wereFriends = f->value("status").toString() == "accepted";
        core.store.friendships.remove(f->value("id").toString());
        if (wereFriends) {
            core.toUser(a, "FriendshipRemoved", QJsonObject{{"userId", b}});
            core.toUser(b, "FriendshipRemoved", QJsonObject{{"userId", a}});
        } else {
            friendshipUpdated(core, a, b);
        }
    }
}
} // namespace

void registerFriendRoutes(Router& api, Core& core)
{
    api.add("GET", "/friends", [&core](Request& r) { return overview(core, r.userId); });
    api.add("GET", "/friends/search", [&core](Request& r) { return search(core, r); });
    api.add("POST", "/friends/requests", [&core](Request& r) { return sendRequest(core, r); });
    api.add("POST", "/friends/requests/{friendshipId}/accept", [&core](Request& r) {
        QJsonObject* f = pendingRequest(core, r, "addresseeId");
        if (!f)
            return requestNotFound();
        f->insert("status", "accepted");
        f->insert("respondedAt", core.clock.nowIso());
        const QString requester = f->value("requesterId").toString();
        core.notify(requester, QJsonObject{{"type", "friend_request_accepted"},
                                           {"actorId", r.userId},
                                           {"friendshipId", f->value("id")}});
        friendshipUpdated(core, r.userId, requester);
        return Reply::json(QJsonObject{{"friendshipId", f->value("id")}, {"status", "accepted"}});
    });
    api.add("POST", "/friends/requests/{friendshipId}/reject", [&core](Request& r) {
        QJsonObject* f = pendingRequest(core, r, "addresseeId");
        if (!f)
            return requestNotFound();
        f->insert("status", "rejected");
        f->insert("respondedAt", core.clock.nowIso());
        friendshipUpdated(core, r.userId, f->value("requesterId").toString());
        return Reply::none();
    });
    api.add("DELETE", "/friends/requests/{friendshipId}", [&core](Request& r) {
        QJsonObject* f = pendingRequest(core, r, "requesterId");
        if (!f)
            return requestNotFound();
        const QString addressee = f->value("addresseeId").toString();
        core.store.friendships.remove(f->value("id").toString());
        friendshipUpdated(core, r.userId, addressee);
        return Reply::none();
    });
    api.add("DELETE", "/friends/{userId}", [&core](Request& r) {
        if (!core.areFriends(r.userId, r.param("userId")))
            return errors::notFound("friends.not_found", "This user is not your friend.");
        removeRelationship(core, r.userId, r.param("userId"));
        return Reply::none();
    });
    api.add("POST", "/friends/blocks", [&core](Request& r) {
        BodyReader in(r.body);
        const QString targetId = in.text("targetUserId", 64);
        if (in.failed())
            return in.error();
        if (!core.user(targetId))
            return errors::userNotFound();
        if (targetId == r.userId)
            return Reply::error(400, "friends.target_invalid", "You cannot block yourself.");
        removeRelationship(core, r.userId, targetId);
        const QString key = Store::key(r.userId, targetId);
        if (!core.store.blocks.contains(key)) {
            core.store.blocks.insert(key, QJsonObject{{"blockerId", r.userId},
                                                      {"blockedId", targetId},
                                                      {"blockedAt", core.clock.nowIso()},
                                                      {"seq", double(core.store.nextSeq())}});
        }
        core.toUser(r.userId, "UserBlockUpdated", QJsonObject{});
        core.toUser(targetId, "UserBlockUpdated", QJsonObject{});
        return Reply::json(QJsonObject{{"userId", targetId}, {"blocked", true}});
    });
    api.add("DELETE", "/friends/blocks/{userId}", [&core](Request& r) {
        const QString key = Store::key(r.userId, r.param("userId"));
        if (!core.store.blocks.remove(key))
            return errors::notFound("friends.block_not_found", "This user is not blocked.");
        core.toUser(r.userId, "UserBlockUpdated", QJsonObject{});
        core.toUser(r.param("userId"), "UserBlockUpdated", QJsonObject{});
        return Reply::none();
    });
}

} // namespace ls
