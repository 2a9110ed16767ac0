#include "core/Core.h"
#include "core/Permissions.h"
#include "rest/Guards.h"
#include "rest/Modules.h"
#include "rest/Router.h"

namespace ls {

namespace {
constexpr int kChannelNameMax = 100;
constexpr int kTopicMax = 120;

Reply categoryNotFound()
{
    return errors::notFound("categories.not_found", "Category not found.");
}

void layoutChanged(Core& core, const QString& serverId)
{
    core.toServer(serverId, "ChannelLayoutChanged", QJsonObject{{"serverId", serverId}});
}

// Validates a complete rule list for a server; the error answer or nothing.
std::optional<Reply> checkOverrides(const Core& core, const QString& serverId,
                                    const QJsonArray& overrides)
{
    for (const QJsonValue& value : overrides) {
        const QJsonObject rule = value.toObject();
        const QString type = rule.value("targetType").toString();
        if (type == "Role") {
            const QJsonObject role = core.store.roles.value(rule.value("targetRoleId").toString());
            if (role.value("serverId").toString() != serverId)
                return errors::badField("overrides", "unknown targetRoleId");
        } else if (type == "Member") {
            if (!core.member(serverId, rule.value("targetUserId").toString()))
                return errors::badField("overrides", "unknown targetUserId");
        } else if (type != "Everyone") {
            return errors::badField("overrides", "targetType must be Everyone, Role or Member");
        }
        for (const QString list : {"allowPermissions", "denyPermissions"}) {
            const QJsonValue names = rule.value(list);
            if (!names.isUndefined() && !names.isNull() && !names.isArray())
                return errors::badField("overrides", list + " must be an array");
            for (const QJsonValue& name : names.toArray()) {
                if (!permissions::isKnown(name.toString()))
                    return errors::badField("overrides", "unknown permission " + name.toString());
            }
        }
    }
    return std::nullopt;
}

QJsonArray normalisedOverrides(const QJsonArray& overrides)
{
    QJsonArray out;
    for (const QJsonValue& value : overrides) {
        const QJsonObject rule = value.toObject();
        out.append(QJsonObject{{"targetType", rule.value("targetType")},
                               {"targetRoleId", rule.value("targetRoleId")},
                               {"targetUserId", rule.value("targetUserId")},
                               {"allowPermissions", rule.value("allowPermissions").toArray()},
                               {"denyPermissions", rule.value("denyPermissions").toArray()}});
    }
    return out;
}

void addPermissionRoutes(Router& api, Core& core, const QString& kind)
{
    const QString path = kind == "channel" ? "/servers/{serverId}/channels/{id}/permissions"
                                           : "/servers/{serverId}/categories/{id}/permissions";
    auto target = [&core, kind](const Request& r) -> std::optional<Reply> {
        const QJsonObject row = kind == "channel" ? core.store.channels.value(r.param("id"))
                                                  : core.store.categories.value(r.param("id"));
        if (row.value("serverId").toString() != r.param("serverId"))
            return kind == "channel" ? errors::channelNotFound() : categoryNotFound();
        return std::nullopt;
    };
    api.add("GET", path, [&core, kind, target](Request& r) {
        if (auto e = guards::member(core, r.param("serverId"), r.userId))
            return *e;
        if (auto e = target(r))
            return *e;
        return Reply::json(
            core.store.overrides.value(kind + '/' + r.param("id")).value("overrides").toArray());
    });
    api.add("PUT", path, [&core, kind, target](Request& r) {
        const QString serverId = r.param("serverId");
        if (auto e = guards::permission(core, serverId, r.userId, "ManageRoles"))
            return *e;
        if (auto e = target(r))
            return *e;
        BodyReader in(r.body);
        const QJsonArray overrides = in.objectList("overrides", true);
        if (in.failed())
            return in.error();
        if (auto e = checkOverrides(core, serverId, overrides))
            return *e;
        core.store.overrides.insert(kind + '/' + r.param("id"),
                                    QJsonObject{{"overrides", normalisedOverrides(overrides)},
                                                {"seq", double(core.store.nextSeq())}});
        layoutChanged(core, serverId);
        return Reply::none();
    });
}
} // namespace

void registerChannelRoutes(Router& api, Core& core)
{
    api.add("GET", "/servers/{serverId}/channels", [&core](Request& r) {
        const QString serverId = r.param("serverId");
        if (auto e = guards::member(core, serverId, r.userId))
            return *e;
        QJsonArray out;
        for (const QJsonObject& c : core.channelsOf(serverId)) {
            if (core.hasChannelPermission(c.value("id").toString(), r.userId, "ViewChannel"))
                out.append(core.channelJson(c, r.userId));
        }
        return Reply::json(out);
    });
    api.add("GET", "/servers/{serverId}/channels/categories", [&core](Request& r) {
        const QString serverId = r.param("serverId");
        if (auto e = guards::member(core, serverId, r.userId))
            return *e;
        auto rows = Store::select(core.store.categories, [&](const QJsonObject& c) {
            return c.value("serverId").toString() == serverId;
        });
        std::stable_sort(rows.begin(), rows.end(), [](const QJsonObject& a, const QJsonObject& b) {
            return a.value("position").toInt() < b.value("position").toInt();
        });
        QJsonArray out;
        for (const QJsonObject& c : rows)
            out.append(core.categoryJson(c));
        return Reply::json(out);
    });
    api.add("POST", "/servers/{serverId}/channels", [&core](Request& r) {
        const QString serverId = r.param("serverId");
        if (auto e = guards::permission(core, serverId, r.userId, "CreateChannels"))
            return *e;
        BodyReader in(r.body);
        const QString name = in.text("name", kChannelNameMax);
        const auto topic = in.optionalText("topic", kTopicMax);
        const auto type = in.optionalText("type", 16);
        const auto categoryId = in.optionalText("categoryId", 64);
        if (in.failed())
            return in.error();
        const QString channelType = type.value_or("text");
        if (channelType != "text" && channelType != "voice")
            return errors::badField("type", "must be text or voice");
        if (categoryId && !categoryId->isEmpty() &&
            core.store.categories.value(*categoryId).value("serverId").toString() != serverId)
            return categoryNotFound();
        int position = 0;
        for (const QJsonObject& c : core.channelsOf(serverId)) {
            if (c.value("categoryId").toString() == categoryId.value_or(QString()))
                position = std::max(position, c.value("position").toInt() + 1);
        }
        const QString id = core.store.newId();
        QJsonObject row{{"id", id},
                        {"serverId", serverId},
                        {"name", name},
                        {"type", channelType},
                        {"position", position},
                        {"seq", double(core.store.nextSeq())}};
        if (categoryId && !categoryId->isEmpty())
            row.insert("categoryId", *categoryId);
        if (topic && !topic->isEmpty())
            row.insert("topic", *topic);
        core.store.channels.insert(id, row);
        layoutChanged(core, serverId);
        return Reply::json(core.channelJson(row, r.userId), 201);
    });
    api.add("PATCH", "/servers/{serverId}/channels/{channelId}", [&core](Request& r) {
        const QString serverId = r.param("serverId");
        if (auto e = guards::permission(core, serverId, r.userId, "EditChannels"))
            return *e;
        if (auto e = guards::channel(core, r.param("channelId"), r.userId, serverId))
            return *e;
        BodyReader in(r.body);
        const auto name =
            in.has("name") ? std::optional(in.text("name", kChannelNameMax)) : std::nullopt;
        const auto topic = in.optionalText("topic", kTopicMax);
        if (in.failed())
            return in.error();
        QJsonObject& row = core.store.channels[r.param("channelId")];
        if (name)
            row.insert("name", *name);
        if (in.has("topic")) {
            if (topic && !topic->isEmpty())
                row.insert("topic", *topic);
            else
                row.remove("topic");
        }
        layoutChanged(core, serverId);
        return Reply::json(core.channelJson(row, r.userId));
    });
    api.add("DELETE", "/servers/{serverId}/channels/{channelId}", [&core](Request& r) {
        const QString serverId = r.param("serverId");
        const QString channelId = r.param("channelId");
        if (auto e = guards::permission(core, serverId, r.userId, "DeleteChannels"))
            return *e;
        if (auto e = guards::channel(core, channelId, r.userId, serverId))
            return *e;
        for (const QJsonObject& v : Store::select(core.store.voice, [&](const QJsonObject& v) {
                 return v.value("roomId").toString() == channelId;
             }))
            core.leaveVoice(v.value("userId").toString());
        core.store.channels.remove(channelId);
        core.store.overrides.remove("channel/" + channelId);
        for (auto it = core.store.messages.begin(); it != core.store.messages.end();) {
            if (it.value().value("channelId").toString() == channelId)
                it = core.store.messages.erase(it);
            else
                ++it;
        }
        layoutChanged(core, serverId);
        return Reply::none();
    });
    api.add("POST", "/servers/{serverId}/channels/categories", [&core](Request& r) {
        const QString serverId = r.param("serverId");
        if (auto e = guards::permission(core, serverId, r.userId, "CreateChannels"))
            return *e;
        BodyReader in(r.body);
        const QString name = in.text("name", kChannelNameMax);
        if (in.failed())
            return in.error();
        int position = 0;
        for (const QJsonObject& c : core.store.categories) {
            if (c.value("serverId").toString() == serverId)
                position = std::max(position, c.value("position").toInt() + 1);
        }
        const QString id = core.store.newId();
        const QJsonObject row{{"id", id},
                              {"serverId", serverId},
                              {"name", name},
                              {"position", position},
                              {"seq", double(core.store.nextSeq())}};
        core.store.categories.insert(id, row);
        layoutChanged(core, serverId);
        return Reply::json(core.categoryJson(row), 201);
    });
    api.add("PATCH", "/servers/{serverId}/channels/categories/{categoryId}", [&core](Request& r) {
        const QString serverId = r.param("serverId");
        if (auto e = guards::permission(core, serverId, r.userId, "EditChannels"))
            return *e;
        auto it = core.store.categories.find(r.param("categoryId"));
        if (it == core.store.categories.end() ||
            it.value().value("serverId").toString() != serverId)
            return categoryNotFound();
        BodyReader in(r.body);
        const QString name = in.text("name", kChannelNameMax);
        if (in.failed())
            return in.error();
        it.value().insert("name", name);
        layoutChanged(core, serverId);
        return Reply::json(core.categoryJson(it.value()));
    });
    api.add("DELETE", "/servers/{serverId}/channels/categories/{categoryId}", [&core](Request& r) {
        const QString serverId = r.param("serverId");
        const QString categoryId = r.param("categoryId");
        if (auto e = guards::permission(core, serverId, r.userId, "DeleteChannels"))
            return *e;
        if (core.store.categories.value(categoryId).value("serverId").toString() != serverId)
            return categoryNotFound();
        // Its channels move to the top level rather than disappearing with it.
        for (auto it = core.store.channels.begin(); it != core.store.channels.end(); ++it) {
            if (it.value().value("categoryId").toString() == categoryId)
                it.value().remove("categoryId");
        }
        core.store.categories.remove(categoryId);
        core.store.overrides.remove("category/" + categoryId);
        layoutChanged(core, serverId);
        return Reply::none();
    });
    api.add("PUT", "/servers/{serverId}/channels/layout", [&core](Request& r) {
        const QString serverId = r.param("serverId");
        if (auto e = guards::permission(core, serverId, r.userId, "ManageChannelOrder"))
            return *e;
        BodyReader in(r.body);
        const QJsonArray categories = in.objectList("categories", false);
        const QJsonArray channels = in.objectList("channels", false);
        if (in.failed())
            return in.error();
        // Check everything first so a bad entry changes nothing.
        for (const QJsonValue& v : categories) {
            const QJsonObject entry = v.toObject();
            if (core.store.categories.value(entry.value("id").toString())
                    .value("serverId")
                    .toString() != serverId)
                return categoryNotFound();
            if (!entry.value("position").isDouble())
                return errors::badField("categories", "position must be a number");
        }
        for (const QJsonValue& v : channels) {
            const QJsonObject entry = v.toObject();
            const QJsonObject* c = core.channel(entry.value("id").toString());
            if (!c || c->value("serverId").toString() != serverId)
                return errors::channelNotFound();
            const QString categoryId = entry.value("categoryId").toString();
            if (!categoryId.isEmpty() &&
                core.store.categories.value(categoryId).value("serverId").toString() != serverId)
                return categoryNotFound();
            if (!entry.value("position").isDouble())
                return errors::badField("channels", "position must be a number");
        }
        for (const QJsonValue& v : categories) {
            const QJsonObject entry = v.toObject();
            core.store.categories[entry.value("id").toString()].insert(
                "position", entry.value("position").toInt());
        }
        for (const QJsonValue& v : channels) {
            const QJsonObject entry = v.toObject();
            QJsonObject& row = core.store.channels[entry.value("id").toString()];
            row.insert("position", entry.value("position").toInt());
            const QString categoryId = entry.value("categoryId").toString();
            if (categoryId.isEmpty())
                row.remove("categoryId");
            else
                row.insert("categoryId", categoryId);
        }
        layoutChanged(core, serverId);
        return Reply::none();
    });
    addPermissionRoutes(api, core, "channel");
    addPermissionRoutes(api, core, "category");
}

} // namespace ls
