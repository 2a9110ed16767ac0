#include "core/Core.h"
#include "rest/Guards.h"
#include "rest/Modules.h"
#include "rest/Router.h"

namespace ls {

namespace {
constexpr int kLimitedInviteUses = 10;

QString newCode()
{
    static const QString alphabet = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    const QByteArray random = crypto::randomToken(16).toLatin1();
    QString code;
    for (int i = 0; i < 8; ++i)
        code += alphabet[uchar(random[i]) % alphabet.size()];
    return code;
}

const QJsonObject* findInvite(const Core& core, const QString& code)
{
    for (const QJsonObject& i : core.store.invites) {
        if (i.value("code").toString() == code)
            return &i;
    }
    return nullptr;
}

std::optional<Reply> usable(const Core& core, const QJsonObject& invite)
{
    if (!core.server(invite.value("serverId").toString()))
        return Reply::error(404, "invites.server_not_found",
                            "The server behind this invite could not be found.");
    const QString expires = invite.value("expiresAt").toString();
    if (!expires.isEmpty() && QDateTime::fromString(expires, Qt::ISODateWithMs) <= core.clock.now())
        return Reply::error(410, "invites.expired", "This invite has expired.");
    if (invite.value("maxUses").isDouble() &&
        invite.value("useCount").toInt() >= invite.value("maxUses").toInt())
        return Reply::error(410, "invites.max_uses_exceeded", "This invite can no longer be used.");
    return std::nullopt;
}

bool isBanned(const Core& core, const QString& serverId, const QString& userId)
{
    for (const QJsonObject& b : core.store.bans) {
        if (b.value("serverId").toString() == serverId && b.value("userId").toString() == userId &&
            b.value("isActive").toBool())
            return true;
    }
    return false;
}

// Creates an invite from a request body; the stored row or an error answer.
std::variant<QJsonObject, Reply> createInvite(Core& core, const Request& r)
{
    const QString serverId = r.param("serverId");
    if (auto e = guards::permission(core, serverId, r.userId, "CreateInvites"))
        return *e;
    const QJsonValue hours = r.body.value("expiresInHours");
    const QJsonValue unlimited = r.body.value("isUnlimited");
    if (!hours.isUndefined() && !hours.isNull() &&
        (!hours.isDouble() || hours.toDouble() < 1 || hours.toDouble() > 720 ||
         hours.toDouble() != double(int(hours.toDouble()))))
        return Reply::error(400, "invites.expiry_invalid", "The invite expiry is invalid.");
    if (!unlimited.isUndefined() && !unlimited.isNull() && !unlimited.isBool())
        return Reply::error(400, "invites.max_uses_invalid", "The invite usage limit is invalid.");
    const bool never = r.body.contains("expiresInHours") && hours.isNull();
    if ((never || unlimited.toBool()) &&
        !core.hasServerPermission(serverId, r.userId, "ManageInvites"))
        return errors::forbidden("ManageInvites");
    const QString id = core.store.newId();
    QJsonObject row{{"id", id},
                    {"serverId", serverId},
                    {"code", newCode()},
                    {"creatorId", r.userId},
                    {"useCount", 0},
                    {"createdAt", core.clock.nowIso()},
                    {"seq", double(core.store.nextSeq())}};
    if (!unlimited.toBool())
        row.insert("maxUses", kLimitedInviteUses);
    if (!never)
        row.insert("expiresAt",
                   Clock::iso(core.clock.now().addSecs(qint64(hours.toDouble(24)) * 3600)));
    core.store.invites.insert(id, row);
    return row;
}
} // namespace

void registerInviteRoutes(Router& api, Core& core)
{
    api.add("POST", "/servers/{serverId}/invites", [&core](Request& r) {
        auto result = createInvite(core, r);
        if (auto* error = std::get_if<Reply>(&result))
            return *error;
        return Reply::json(core.inviteJson(std::get<QJsonObject>(result)), 201);
    });
    api.add("GET", "/servers/{serverId}/invites", [&core](Request& r) {
        const QString serverId = r.param("serverId");
        if (auto e = guards::permission(core, serverId, r.userId, "ManageInvites"))
            return *e;
        QJsonArray out;
        for (const QJsonObject& i : Store::select(core.store.invites, [&](const QJsonObject& i) {
                 return i.value("serverId").toString() == serverId;
             }))
            out.append(core.inviteJson(i));
        return Reply::json(out);
    });
    api.add("DELETE", "/servers/{serverId}/invites/{inviteId}", [&core](Request& r) {
        const QString serverId = r.param("serverId");
        if (auto e = guards::permission(core, serverId, r.userId, "ManageInvites"))
            return *e;
        if (core.store.invites.value(r.param("inviteId")).value("serverId").toString() != serverId)
            return Reply::error(404, "invites.not_found", "Invite not found.");
        core.store.invites.remove(r.param("inviteId"));
        return Reply::none();
    });
    api.add("POST", "/servers/{serverId}/invites/direct-messages", [&core](Request& r) {
        const QString serverId = r.param("serverId");
        if (auto e = guards::permission(core, serverId, r.userId, "CreateInvites"))
            return *e;
        const QJsonValue targetValue = r.body.value("targetUserId");
        if (!targetValue.isString())
            return errors::badField("targetUserId", "required");
        const QString targetId = targetValue.toString();
        const QJsonObject* target = core.user(targetId);
        if (!target)
            return Reply::error(404, "invites.target_user_not_found",
                                "The selected user could not be found.");
        if (targetId == r.userId || target->value("isBot").toBool())
            return Reply::error(400, "invites.target_user_invalid",
                                "The selected user is not eligible for this invite.");
        if (core.member(serverId, targetId))
            return Reply::error(409, "invites.target_already_member",
                                "The selected user is already in the server.");
        if (core.isBlockedEitherWay(r.userId, targetId))
            return Reply::error(403, "invites.direct_message_blocked",
                                "An invite message cannot be sent to this user.");
        if (!target->value("allowDirectMessagesFromNonFriends").toBool(true) &&
            !core.areFriends(r.userId, targetId))
            return Reply::error(403, "invites.direct_message_disabled",
                                "The target user does not accept direct messages.");
        Request inviteRequest;
        inviteRequest.params = r.params;
        inviteRequest.userId = r.userId;
        auto result = createInvite(core, inviteRequest);
        if (auto* error = std::get_if<Reply>(&result))
            return *error;
        const QJsonObject invite = std::get<QJsonObject>(result);
        const QString conversationId = conversations::ensureDirect(core, r.userId, targetId);
        // The message carries the code in the form clients show as an invite card.
        conversations::post(core, conversationId, r.userId,
                            "parlino-invite:" + invite.value("code").toString());
        return Reply::json(
            QJsonObject{{"invite", core.inviteJson(invite)}, {"conversationId", conversationId}});
    });
    api.add("GET", "/invites/{code}", [&core](Request& r) {
        const QJsonObject* invite = findInvite(core, r.param("code"));
        if (!invite)
            return Reply::error(404, "invites.not_found", "Invite not found.");
        if (auto e = usable(core, *invite))
            return *e;
        const QJsonObject* s = core.server(invite->value("serverId").toString());
        return Reply::json(
            QJsonObject{{"serverId", s->value("id")},
                        {"serverName", s->value("name")},
                        {"serverIconUrl", s->value("iconUrl")},
                        {"memberCount", double(core.membersOf(s->value("id").toString()).size())},
                        {"expiresAt", invite->value("expiresAt")},
                        {"maxUses", invite->value("maxUses")},
                        {"useCount", invite->value("useCount").toInt()}});
    });
    api.add("POST", "/invites/{code}/join", [&core](Request& r) {
        const QJsonObject* invite = findInvite(core, r.param("code"));
        if (!invite)
            return Reply::error(404, "invites.not_found", "Invite not found.");
        const QString serverId = invite->value("serverId").toString();
        if (core.server(serverId) && core.member(serverId, r.userId))
            return Reply::error(409, "invites.already_member",
                                "You are already a member of this server.",
                                QJsonObject{{"serverId", serverId}});
        if (auto e = usable(core, *invite))
            return *e;
        if (isBanned(core, serverId, r.userId))
            return Reply::error(403, "invites.server_banned",
                                "You are not allowed to join this server.");
        QJsonObject& stored = core.store.invites[invite->value("id").toString()];
        stored.insert("useCount", stored.value("useCount").toInt() + 1);
        core.store.members.insert(Store::key(serverId, r.userId),
                                  QJsonObject{{"serverId", serverId},
                                              {"userId", r.userId},
                                              {"roleIds", QJsonArray()},
                                              {"mentionsEnabled", true},
                                              {"joinedAt", core.clock.nowIso()},
                                              {"seq", double(core.store.nextSeq())}});
        core.toServer(serverId, "ServerMembersChanged", QJsonObject{{"serverId", serverId}});
        return Reply::json(core.serverJson(*core.server(serverId), r.userId));
    });
}

} // namespace ls
