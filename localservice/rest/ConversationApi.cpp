#include "core/Core.h"
#include "rest/Guards.h"
#include "rest/Modules.h"
#include "rest/Router.h"

namespace ls {

namespace {
constexpr int kGroupMax = 10;
constexpr int kGroupNameMax = 100;

void conversationUpdated(Core& core, const QJsonObject& c)
{
    core.toConversation(c, "ConversationUpdated", [&](const QString&) {
        return QJsonObject{{"conversationId", c.value("id")}};
    });
}

// The error for users who may not be messaged by the caller, or nothing.
std::optional<Reply> reachable(const Core& core, const QString& me, const QString& other)
{
    const QJsonObject* u = core.user(other);
    if (!u)
        return errors::userNotFound();
    if (core.isBlockedEitherWay(me, other))
        return Reply::error(403, "messages.direct_message_blocked",
                            "This user is not accepting messages from you.");
    if (!u->value("allowDirectMessagesFromNonFriends").toBool(true) && !core.areFriends(me, other))
        return Reply::error(403, "messages.direct_message_blocked",
                            "This user is not accepting messages from you.");
    return std::nullopt;
}

Reply createGroup(Core& core, const Request& r)
{
    BodyReader in(r.body);
    QStringList ids = in.textList("memberUserIds", true);
    const auto name = in.optionalText("name", kGroupNameMax);
    if (in.failed())
        return in.error();
    ids.removeAll(r.userId);
    ids.removeDuplicates();
    if (ids.isEmpty() || ids.size() + 1 > kGroupMax)
        return errors::badField("memberUserIds", "between 1 and 9 other users");
    for (const QString& id : ids) {
        if (auto e = reachable(core, r.userId, id))
            return *e;
    }
    const QString id = core.store.newId();
    const QString now = core.clock.nowIso();
    QJsonObject row{{"id", id},
                    {"type", "group"},
                    {"ownerId", r.userId},
                    {"memberIds", QJsonArray::fromStringList(QStringList{r.userId} + ids)},
                    {"createdAt", now},
                    {"updatedAt", now},
                    {"seq", double(core.store.nextSeq())}};
    if (name && !name->isEmpty())
        row.insert("name", *name);
    core.store.conversations.insert(id, row);
    for (const QString& member : ids) {
        core.notify(member, QJsonObject{{"type", "conversation_member_added"},
                                        {"actorId", r.userId},
                                        {"conversationId", id},
                                        {"conversationName", row.value("name")}});
    }
    conversationUpdated(core, row);
    return Reply::json(core.conversationJson(row, r.userId), 201);
}

Reply addMembers(Core& core, const Request& r)
{
    const QString id = r.param("conversationId");
    if (auto e = guards::conversationMember(core, id, r.userId))
        return *e;
    BodyReader in(r.body);
    QStringList ids = in.textList("userIds", true);
    const auto name = in.optionalText("name", kGroupNameMax);
    if (in.failed())
        return in.error();
    QJsonObject& row = core.store.conversations[id];
    QJsonArray members = row.value("memberIds").toArray();
    ids.removeDuplicates();
    for (const QString& userId : ids) {
        if (members.contains(userId))
            continue;
        if (auto e = reachable(core, r.userId, userId))
            return *e;
    }
    QStringList added;
    for (const QString& userId : ids) {
        if (!members.contains(userId))
            added << userId;
    }
    if (members.size() + added.size() > kGroupMax)
        return errors::badField("userIds", "a group holds at most 10 people");
    for (const QString& userId : added)
        members.append(userId);
    // A direct conversation that gains people becomes a group and keeps its history.
    if (row.value("type").toString() == "direct" && !added.isEmpty()) {
        row.insert("type", "group");
        row.insert("ownerId", r.userId);
    }
    row.insert("memberIds", members);
    if (name && !name->isEmpty())
        row.insert("name", *name);
    row.insert("updatedAt", core.clock.nowIso());
    for (const QString& userId : added) {
        core.notify(userId, QJsonObject{{"type", "conversation_member_added"},
                                        {"actorId", r.userId},
                                        {"conversationId", id},
                                        {"conversationName", row.value("name")}});
    }
    conversationUpdated(core, row);
    return Reply::json(core.conversationJson(row, r.userId));
}

Reply sendMessage(Core& core, const Request& r)
{
    const QString id = r.param("conversationId");
    if (auto e = guards::conversationMember(core, id, r.userId))
        return *e;
    const QJsonValue contentValue = r.body.value("content");
    if (!contentValue.isUndefined() && !contentValue.isNull() && !contentValue.isString())
        return Reply::error(400, "messages.content_invalid", "The message content is invalid.");
    const QString content = contentValue.toString().trimmed();
    if (auto e = messages::checkContent(content, false))
        return *e;
    const QJsonObject* c = core.conversation(id);
    if (c->value("type").toString() == "direct") {
        for (const QJsonValue& member : c->value("memberIds").toArray()) {
            if (member.toString() == r.userId)
                continue;
            if (auto e = reachable(core, r.userId, member.toString()))
                return *e;
        }
    }
    const QJsonObject row = conversations::post(
        core, id, r.userId, content, messages::linkPreviewFrom(r.body, content, core.origin()));
    return Reply::json(core.messageJson(row, r.userId), 201);
}
} // namespace

namespace conversations {

QString ensureDirect(Core& core, const QString& a, const QString& b)
{
    const QString existing = core.findDirectConversation(a, b);
    if (!existing.isEmpty())
        return existing;
    const QString id = core.store.newId();
    const QString now = core.clock.nowIso();
    core.store.conversations.insert(id, QJsonObject{{"id", id},
                                                    {"type", "direct"},
                                                    {"memberIds", QJsonArray{a, b}},
                                                    {"createdAt", now},
                                                    {"updatedAt", now},
                                                    {"seq", double(core.store.nextSeq())}});
    return id;
}

QJsonObject post(Core& core, const QString& conversationId, const QString& authorId,
                 const QString& content, const QJsonValue& linkPreview)
{
    const QString id = core.store.newId();
    QJsonObject row{{"id", id},
                    {"conversationId", conversationId},
                    {"authorId", authorId},
                    {"content", content},
                    {"createdAt", core.clock.nowIso()},
                    {"isDeleted", false},
                    {"attachments", QJsonArray()},
                    {"reactions", QJsonArray()},
                    {"seq", double(core.store.nextSeq())}};
    if (linkPreview.isObject())
        row.insert("linkPreview", linkPreview);
    core.store.messages.insert(id, row);
    QJsonObject& conversation = core.store.conversations[conversationId];
    conversation.insert("updatedAt", row.value("createdAt"));
    core.toConversation(conversation, "ConversationMessageCreated",
                        [&](const QString& viewer) { return core.messageJson(row, viewer); });
    const QJsonObject* author = core.user(authorId);
    for (const QJsonValue& member : conversation.value("memberIds").toArray()) {
        if (member.toString() == authorId)
            continue;
        core.notify(member.toString(),
                    QJsonObject{{"type", "conversation_message_received"},
                                {"actorId", authorId},
                                {"conversationId", conversationId},
                                {"conversationName", conversation.value("name")},
                                {"conversationMessageId", id},
                                {"title", author ? author->value("displayName") : QJsonValue()},
                                {"body", content.left(180)}});
    }
    return row;
}

} // namespace conversations

void registerConversationRoutes(Router& api, Core& core)
{
    api.add("GET", "/conversations", [&core](Request& r) {
        auto rows = Store::select(core.store.conversations, [&](const QJsonObject& c) {
            return c.value("memberIds").toArray().contains(r.userId);
        });
        QList<QJsonObject> summaries;
        for (const QJsonObject& c : rows)
            summaries << core.conversationJson(c, r.userId);
        std::stable_sort(summaries.begin(), summaries.end(),
                         [](const QJsonObject& a, const QJsonObject& b) {
                             const QString ta =
                                 a.value("lastMessageAt").toString(a.value("updatedAt").toString());
                             const QString tb =
                                 b.value("lastMessageAt").toString(b.value("updatedAt").toString());
                             return ta > tb;
                         });
        QJsonArray out;
        for (const QJsonObject& s : summaries)
            out.append(s);
        return Reply::json(out);
    });
    api.add("GET", "/conversations/{conversationId}", [&core](Request& r) {
        if (auto e = guards::conversationMember(core, r.param("conversationId"), r.userId))
            return *e;
        return Reply::json(
            core.conversationJson(*core.conversation(r.param("conversationId")), r.userId));
    });
    api.add("POST", "/conversations/direct/{userId}", [&core](Request& r) {
        const QString other = r.param("userId");
        if (other == r.userId)
            return errors::badField("userId", "cannot start a conversation with yourself");
        if (auto e = reachable(core, r.userId, other))
            return *e;
        const QString id = conversations::ensureDirect(core, r.userId, other);
        return Reply::json(core.conversationJson(*core.conversation(id), r.userId));
    });
    api.add("POST", "/conversations/group", [&core](Request& r) { return createGroup(core, r); });
    api.add("POST", "/conversations/{conversationId}/members",
            [&core](Request& r) { return addMembers(core, r); });
    api.add("PATCH", "/conversations/{conversationId}", [&core](Request& r) {
        const QString id = r.param("conversationId");
        if (auto e = guards::conversationMember(core, id, r.userId))
            return *e;
        QJsonObject& row = core.store.conversations[id];
        if (row.value("type").toString() != "group")
            return errors::badField("name", "only groups have a name");
        BodyReader in(r.body);
        const auto name = in.optionalText("name", kGroupNameMax);
        if (in.failed())
            return in.error();
        if (name && !name->isEmpty())
            row.insert("name", *name);
        else
            row.remove("name");
        row.insert("updatedAt", core.clock.nowIso());
        conversationUpdated(core, row);
        return Reply::json(core.conversationJson(row, r.userId));
    });
    api.add("GET", "/conversations/{conversationId}/messages", [&core](Request& r) {
        if (auto e = guards::conversationMember(core, r.param("conversationId"), r.userId))
            return *e;
        return messages::page(core, r, "conversationId", r.param("conversationId"));
    });
    api.add("POST", "/conversations/{conversationId}/messages",
            [&core](Request& r) { return sendMessage(core, r); });
    api.add("POST", "/conversations/{conversationId}/messages/{messageId}/report",
            [&core](Request& r) {
                const QString id = r.param("conversationId");
                if (auto e = guards::conversationMember(core, id, r.userId))
                    return *e;
                const QJsonObject* m = core.message(r.param("messageId"));
                if (!m || m->value("conversationId").toString() != id)
                    return errors::messageNotFound();
                return messages::report(core, *m, r);
            });
}

} // namespace ls
