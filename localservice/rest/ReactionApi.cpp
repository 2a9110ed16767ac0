#include "core/Core.h"
#include "rest/Guards.h"
#include "rest/Modules.h"
#include "rest/Router.h"

namespace ls {

namespace {
struct ReactionKey
{
    QString kind;
    QString value; // emoji text or custom emoji id
};

std::variant<ReactionKey, Reply> readKey(const Core& core, const QJsonObject& source)
{
    const QJsonValue custom = source.value("customEmojiId");
    const QJsonValue unicode = source.value("unicodeEmoji");
    const bool hasCustom = custom.isString() && !custom.toString().isEmpty();
    const bool hasUnicode = unicode.isString() && !unicode.toString().trimmed().isEmpty();
    if (hasCustom == hasUnicode)
        return errors::badField("customEmojiId",
                                "give exactly one of customEmojiId or unicodeEmoji");
    if (hasUnicode) {
        if (unicode.toString().size() > 32)
            return errors::badField("unicodeEmoji", "at most 32 characters");
        return ReactionKey{"unicode", unicode.toString().trimmed()};
    }
    if (!core.store.emojis.contains(custom.toString()))
        return errors::notFound("emojis.not_found", "Emoji not found.");
    return ReactionKey{"custom", custom.toString()};
}

bool sameKey(const QJsonObject& entry, const ReactionKey& key)
{
    return entry.value("kind").toString() == key.kind &&
           (key.kind == "custom" ? entry.value("customEmojiId").toString()
                                 : entry.value("unicodeEmoji").toString()) == key.value;
}

// Adds or removes one user's reaction; true when something changed.
bool toggle(QJsonObject& message, const ReactionKey& key, const QString& userId, bool add)
{
    QJsonArray reactions = message.value("reactions").toArray();
    bool changed = false;
    bool found = false;
    for (qsizetype i = 0; i < reactions.size(); ++i) {
        QJsonObject entry = reactions[i].toObject();
        if (!sameKey(entry, key))
            continue;
        found = true;
        QJsonArray users = entry.value("userIds").toArray();
        if (add && !users.contains(userId)) {
            users.append(userId);
            changed = true;
        } else if (!add) {
            for (qsizetype j = users.size() - 1; j >= 0; --j) {
                if (users[j].toString() == userId) {
                    users.removeAt(j);
                    changed = true;
                }
            }
        }
        entry.insert("userIds", users);
        if (users.isEmpty())
            reactions.removeAt(i);
        else
            reactions[i] = entry;
        break;
    }
    if (!found && add) {
        QJsonObject entry{{"kind", key.kind}, {"userIds", QJsonArray{userId}}};
        entry.insert(key.kind == "custom" ? "customEmojiId" : "unicodeEmoji", key.value);
        reactions.append(entry);
        changed = true;
    }
    message.insert("reactions", reactions);
    return changed;
}

// Channel and conversation messages differ only in their checks and events.
struct Scope
{
    QString field; // channelId or conversationId
    QString roomParam;
    QString updateEvent;
};

void announce(Core& core, const Scope& scope, const QJsonObject& message)
{
    const QString roomId = message.value(scope.field).toString();
    auto payload = [&](const QString& viewer) {
        return QJsonObject{{scope.field, roomId},
                           {"messageId", message.value("id")},
                           {"reactions", core.reactionsJson(message, viewer)}};
    };
    if (scope.field == "channelId")
        core.toChannelViewers(roomId, scope.updateEvent, payload);
    else if (const QJsonObject* c = core.conversation(roomId))
        core.toConversation(*c, scope.updateEvent, payload);
}

std::optional<Reply> access(const Core& core, const Scope& scope, const Request& r)
{
    const QString roomId = r.param(scope.roomParam);
    if (scope.field == "channelId") {
        if (auto e = guards::channel(core, roomId, r.userId))
            return e;
    } else if (auto e = guards::conversationMember(core, roomId, r.userId)) {
        return e;
    }
    const QJsonObject* m = core.message(r.param("messageId"));
    if (!m || m->value(scope.field).toString() != roomId || m->value("isDeleted").toBool())
        return errors::messageNotFound();
    return std::nullopt;
}

std::optional<Reply> canReact(const Core& core, const Scope& scope, const Request& r,
                              const ReactionKey& key)
{
    if (scope.field != "channelId")
        return std::nullopt;
    const QString channelId = r.param(scope.roomParam);
    if (!core.hasChannelPermission(channelId, r.userId, "AddReactions"))
        return errors::forbidden("AddReactions");
    const QString serverId = core.channel(channelId)->value("serverId").toString();
    if (core.isTimedOut(*core.member(serverId, r.userId)))
        return Reply::error(403, "messages.send_blocked",
                            "Your ability to send messages is restricted.");
    if (key.kind == "custom" &&
        core.store.emojis.value(key.value).value("serverId").toString() != serverId &&
        !core.hasChannelPermission(channelId, r.userId, "UseExternalEmoji"))
        return errors::forbidden("UseExternalEmoji");
    return std::nullopt;
}

bool canManage(const Core& core, const Scope& scope, const Request& r)
{
    if (scope.field == "channelId")
        return core.hasChannelPermission(r.param(scope.roomParam), r.userId, "ManageReactions");
    const QJsonObject* c = core.conversation(r.param(scope.roomParam));
    return c && c->value("ownerId").toString() == r.userId;
}

void addRoutes(Router& api, Core& core, const Scope& scope, const QString& base)
{
    api.add("PUT", base + "/reactions/me", [&core, scope](Request& r) {
        if (auto e = access(core, scope, r))
            return *e;
        auto key = readKey(core, r.body);
        if (auto* error = std::get_if<Reply>(&key))
            return *error;
        if (auto e = canReact(core, scope, r, std::get<ReactionKey>(key)))
            return *e;
        QJsonObject& message = core.store.messages[r.param("messageId")];
        if (toggle(message, std::get<ReactionKey>(key), r.userId, true)) {
            announce(core, scope, message);
            const QString authorId = message.value("authorId").toString();
            if (authorId != r.userId) {
                QJsonObject n{{"type", scope.field == "channelId" ? "message_reacted"
                                                                  : "conversation_message_reacted"},
                              {"actorId", r.userId},
                              {scope.field, message.value(scope.field)},
                              {scope.field == "channelId" ? "messageId" : "conversationMessageId",
                               message.value("id")}};
                core.notify(authorId, n);
            }
        }
        return Reply::json(QJsonObject{{"reactions", core.reactionsJson(message, r.userId)}});
    });
    api.add("DELETE", base + "/reactions/me", [&core, scope](Request& r) {
        if (auto e = access(core, scope, r))
            return *e;
        auto key = readKey(core, r.body);
        if (auto* error = std::get_if<Reply>(&key))
            return *error;
        QJsonObject& message = core.store.messages[r.param("messageId")];
        if (toggle(message, std::get<ReactionKey>(key), r.userId, false))
            announce(core, scope, message);
        return Reply::json(QJsonObject{{"reactions", core.reactionsJson(message, r.userId)}});
    });
    api.add("DELETE", base + "/reactions", [&core, scope](Request& r) {
        if (auto e = access(core, scope, r))
            return *e;
        if (!canManage(core, scope, r))
            return errors::forbidden("ManageReactions");
        QJsonObject& message = core.store.messages[r.param("messageId")];
        message.insert("reactions", QJsonArray());
        announce(core, scope, message);
        return Reply::none();
    });
    api.add("GET", base + "/reactions/details", [&core, scope](Request& r) {
        if (auto e = access(core, scope, r))
            return *e;
        QJsonObject query;
        for (const auto& [name, value] : r.query.queryItems(QUrl::FullyDecoded))
            query.insert(name, value);
        std::optional<ReactionKey> wanted;
        if (!query.isEmpty()) {
            auto key = readKey(core, query);
            if (auto* error = std::get_if<Reply>(&key))
                return *error;
            wanted = std::get<ReactionKey>(key);
        }
        const QJsonObject& message = core.store.messages[r.param("messageId")];
        const QJsonArray summaries = core.reactionsJson(message, r.userId);
        QJsonArray out;
        qsizetype index = 0;
        for (const QJsonValue& value : message.value("reactions").toArray()) {
            const QJsonObject entry = value.toObject();
            if (entry.value("userIds").toArray().isEmpty())
                continue;
            QJsonObject summary = summaries[index++].toObject();
            if (wanted && !sameKey(entry, *wanted))
                continue;
            QJsonArray users;
            for (const QJsonValue& id : entry.value("userIds").toArray()) {
                QJsonObject u = core.userSummaryJson(id.toString());
                u.remove("status");
                u.insert("isCurrentUser", id.toString() == r.userId);
                users.append(u);
            }
            summary.insert("users", users);
            out.append(summary);
        }
        return Reply::json(QJsonObject{{"reactions", out}});
    });
}
} // namespace

void registerReactionRoutes(Router& api, Core& core)
{
    const Scope channel{"channelId", "channelId", "MessageReactionUpdated"};
    const Scope conversation{"conversationId", "conversationId",
                             "ConversationMessageReactionUpdated"};
    addRoutes(api, core, channel, "/channels/{channelId}/messages/{messageId}");
    addRoutes(api, core, conversation, "/conversations/{conversationId}/messages/{messageId}");
    api.add(
        "DELETE", "/channels/{channelId}/messages/{messageId}/reactions/users/{userId}",
        [&core, channel](Request& r) {
            if (auto e = access(core, channel, r))
                return *e;
            // Anyone may take back their own reaction this way; others' need the right.
            if (r.param("userId") != r.userId && !canManage(core, channel, r))
                return errors::forbidden("ManageReactions");
            auto key = readKey(core, r.body);
            if (auto* error = std::get_if<Reply>(&key))
                return *error;
            QJsonObject& message = core.store.messages[r.param("messageId")];
            if (toggle(message, std::get<ReactionKey>(key), r.param("userId"), false))
                announce(core, channel, message);
            return Reply::json(QJsonObject{{"reactions", core.reactionsJson(message, r.userId)}});
        });
}

} // namespace ls
