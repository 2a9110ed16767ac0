#include "core/Core.h"
#include "core/Permissions.h"
#include "rest/Guards.h"
#include "rest/Modules.h"
#include "rest/Router.h"

namespace ls {

namespace {
constexpr int kServerNameMax = 100;

QString createServer(Core& core, const QString& ownerId, const QString& name)
{
    Store& s = core.store;
    const QString id = s.newId();
    const QString now = core.clock.nowIso();
    s.servers.insert(id, QJsonObject{{"id", id},
                                     {"name", name},
                                     {"ownerId", ownerId},
                                     {"createdAt", now},
                                     {"seq", double(s.nextSeq())}});
    const QString roleId = s.newId();
    s.roles.insert(roleId,
                   QJsonObject{{"id", roleId},
                               {"serverId", id},
                               {"name", "@everyone"},
                               {"permissions", QJsonArray::fromStringList(permissions::defaults())},
                               {"position", 0},
                               {"isSystemDefault", true},
                               {"seq", double(s.nextSeq())}});
    auto addCategory = [&](const QString& categoryName, int position) {
        const QString categoryId = s.newId();
        s.categories.insert(categoryId, QJsonObject{{"id", categoryId},
                                                    {"serverId", id},
                                                    {"name", categoryName},
                                                    {"position", position},
                                                    {"seq", double(s.nextSeq())}});
        return categoryId;
    };
    auto addChannel = [&](const QString& categoryId, const QString& channelName,
                          const QString& type) {
        const QString channelId = s.newId();
        s.channels.insert(channelId, QJsonObject{{"id", channelId},
                                                 {"serverId", id},
                                                 {"categoryId", categoryId},
                                                 {"name", channelName},
                                                 {"type", type},
                                                 {"position", 0},
                                                 {"seq", double(s.nextSeq())}});
    };
    addChannel(addCategory("Text Channels", 0), "general", "text");
    addChannel(addCategory("Voice Channels", 1), "Lounge", "voice");
    s.members.insert(Store::key(id, ownerId), QJsonObject{{"serverId", id},
                                                          {"userId", ownerId},
                                                          {"roleIds", QJsonArray()},
                                                          {"mentionsEnabled", true},
                                                          {"joinedAt", now},
                                                          {"seq", double(s.nextSeq())}});
    return id;
}

// Icon and background share their upload, finalise and delete operations.
void addMediaRoutes(Router& api, Core& core, const QString& kind, const QString& field)
{
    const QString base = "/servers/{serverId}/" + kind;
    api.add("POST", base + "/upload-session", [&core, kind](Request& r) {
        if (auto e =
                guards::permission(core, r.param("serverId"), r.userId, "ManageServerSettings"))
            return *e;
        return uploads::createSession(core, r, "server-" + kind, r.param("serverId"), true);
    });
    api.add("POST", base + "/complete", [&core, kind, field](Request& r) {
        const QString serverId = r.param("serverId");
        if (auto e = guards::permission(core, serverId, r.userId, "ManageServerSettings"))
            return *e;
        BodyReader in(r.body);
        const QString key = in.text("objectKey", 512);
        if (in.failed())
            return in.error();
        if (auto e = uploads::claim(core, r.userId, key, "server-" + kind, serverId))
            return *e;
        core.store.servers[serverId].insert(field, uploads::publicUrl(core, key));
        core.toServer(serverId, "ServerUpdated", QJsonObject{{"serverId", serverId}});
        return Reply::json(core.serverJson(core.store.servers[serverId], r.userId));
    });
    api.add("DELETE", base, [&core, field](Request& r) {
        const QString serverId = r.param("serverId");
        if (auto e = guards::permission(core, serverId, r.userId, "ManageServerSettings"))
            return *e;
        core.store.servers[serverId].remove(field);
        core.toServer(serverId, "ServerUpdated", QJsonObject{{"serverId", serverId}});
        return Reply::json(core.serverJson(core.store.servers[serverId], r.userId));
    });
}
} // namespace

void registerServerRoutes(Router& api, Core& core)
{
    api.add("GET", "/servers", [&core](Request& r) {
        QJsonArray out;
        for (const QString& id : core.serverIdsOf(r.userId))
            out.append(core.serverJson(*core.server(id), r.userId));
        return Reply::json(out);
    });
    api.add("GET", "/servers/{serverId}", [&core](Request& r) {
        if (auto e = guards::member(core, r.param("serverId"), r.userId))
            return *e;
        return Reply::json(core.serverJson(*core.server(r.param("serverId")), r.userId));
    });
    api.add("POST", "/servers", [&core](Request& r) {
        const QJsonValue name = r.body.value("name");
        if (!name.isString() || name.toString().trimmed().isEmpty())
            return Reply::error(400, "moderation.server_name_required",
                                "The server name cannot be empty.");
        BodyReader in(r.body);
        const QString trimmed = in.text("name", kServerNameMax);
        if (in.failed())
            return in.error();
        const QString id = createServer(core, r.userId, trimmed);
        return Reply::json(core.serverJson(*core.server(id), r.userId), 201);
    });
    api.add("PATCH", "/servers/{serverId}", [&core](Request& r) {
        const QString serverId = r.param("serverId");
        if (auto e = guards::permission(core, serverId, r.userId, "ManageServerSettings"))
            return *e;
        const QJsonValue name = r.body.value("name");
        if (name.isString() && name.toString().trimmed().isEmpty())
            return Reply::error(400, "moderation.server_name_required",
                                "The server name cannot be empty.");
        BodyReader in(r.body);
        const QString trimmed = in.text("name", kServerNameMax);
        if (in.failed())
            return in.error();
        core.store.servers[serverId].insert("name", trimmed);
        core.toServer(serverId, "ServerUpdated", QJsonObject{{"serverId", serverId}});
        return Reply::json(core.serverJson(*core.server(serverId), r.userId));
    });
    addMediaRoutes(api, core, "icon", "iconUrl");
    addMediaRoutes(api, core, "background", "backgroundUrl");
    api.add("DELETE", "/servers/{serverId}", [&core](Request& r) {
        const QString serverId = r.param("serverId");
        if (auto e = guards::member(core, serverId, r.userId))
            return *e;
        if (core.server(serverId)->value("ownerId").toString() != r.userId)
            return errors::forbidden("Owner");
        core.deleteServer(serverId);
        return Reply::none();
    });
    api.add("DELETE", "/servers/{serverId}/membership", [&core](Request& r) {
        const QString serverId = r.param("serverId");
        if (auto e = guards::member(core, serverId, r.userId))
            return *e;
        if (core.server(serverId)->value("ownerId").toString() == r.userId)
            return Reply::error(400, "moderation.owner_cannot_leave",
                                "The server owner cannot leave the server.");
        core.removeMembership(serverId, r.userId);
        core.toServer(serverId, "ServerMembersChanged", QJsonObject{{"serverId", serverId}});
        return Reply::none();
    });
    api.add("PUT", "/servers/{serverId}/membership/mentions", [&core](Request& r) {
        const QString serverId = r.param("serverId");
        if (auto e = guards::member(core, serverId, r.userId))
            return *e;
        BodyReader in(r.body);
        const auto enabled = in.optionalBoolean("mentionsEnabled");
        if (!in.failed() && !enabled)
            in.fail(errors::badField("mentionsEnabled", "required"));
        if (in.failed())
            return in.error();
        core.mutableMember(serverId, r.userId)->insert("mentionsEnabled", *enabled);
        return Reply::json(QJsonObject{{"userId", r.userId}, {"mentionsEnabled", *enabled}});
    });
    api.add("GET", "/servers/{serverId}/read-states", [&core](Request& r) {
        const QString serverId = r.param("serverId");
        if (auto e = guards::member(core, serverId, r.userId))
            return *e;
        QJsonArray out;
        for (const QJsonObject& c : core.channelsOf(serverId)) {
            const QString channelId = c.value("id").toString();
            if (c.value("type").toString() == "text" &&
                core.hasChannelPermission(channelId, r.userId, "ViewChannel"))
                out.append(core.readStateJson(channelId, r.userId));
        }
        return Reply::json(out);
    });
    api.add("GET", "/servers/{serverId}/commands", [&core](Request& r) {
        const QString serverId = r.param("serverId");
        if (auto e = guards::member(core, serverId, r.userId))
            return *e;
        QJsonArray out;
        for (const QJsonObject& c : Store::select(core.store.commands, [&](const QJsonObject& c) {
                 const QString owner = c.value("serverId").toString();
                 return owner.isEmpty() || owner == serverId;
             })) {
            const QJsonObject* bot = core.user(c.value("botUserId").toString());
            out.append(
                QJsonObject{{"id", c.value("id")},
                            {"name", c.value("name")},
                            {"description", c.value("description")},
                            {"botDisplayName", bot ? bot->value("displayName") : QJsonValue("Bot")},
                            {"botAvatarUrl", bot ? bot->value("avatarUrl") : QJsonValue()},
                            {"options", c.value("options").toArray()}});
        }
        return Reply::json(out);
    });
    api.add("GET", "/servers/{serverId}/voice-state", [&core](Request& r) {
        const QString serverId = r.param("serverId");
        if (auto e = guards::member(core, serverId, r.userId))
            return *e;
        QJsonArray out;
        for (const QJsonObject& c : core.channelsOf(serverId)) {
            if (c.value("type").toString() != "voice")
                continue;
            QJsonArray participants;
            for (const QJsonObject& v : Store::select(core.store.voice, [&](const QJsonObject& v) {
                     return v.value("scope").toString() == "channel" &&
                            v.value("roomId") == c.value("id");
                 }))
                participants.append(core.participantJson(v.value("userId").toString()));
            out.append(QJsonObject{{"channelId", c.value("id")}, {"participants", participants}});
        }
        return Reply::json(out);
    });
}

} // namespace ls
