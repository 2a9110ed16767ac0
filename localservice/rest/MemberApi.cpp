#include "core/Core.h"
#include "rest/Guards.h"
#include "rest/Modules.h"
#include "rest/Router.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace ls {

namespace {
constexpr qint64 kMaxTimeoutMinutes = 28LL * 24 * 60;
constexpr int kReasonMax = 500;

// A moderation reason over the limit has its own code, so the dialog can say what to shorten.
std::optional<Reply> checkReason(const QJsonObject& body)
{
    const QJsonValue reason = body.value("reason");
    if (reason.isString() && reason.toString().trimmed().size() > kReasonMax)
        return Reply::error(400, "moderation.reason_too_long", "The reason is too long.",
                            QJsonObject{{"maxLength", kReasonMax}});
    return std::nullopt;
}

// The acting member needs the permission and must outrank the target member.
std::optional<Reply> moderate(const Core& core, const Request& r, const QString& permission)
{
    const QString serverId = r.param("serverId");
    if (auto e = guards::permission(core, serverId, r.userId, permission))
        return e;
    if (!core.member(serverId, r.param("userId")))
        return errors::memberNotFound();
    if (!core.outranks(serverId, r.userId, r.param("userId")))
        return errors::forbidden(permission);
    return std::nullopt;
}

void membersChanged(Core& core, const QString& serverId)
{
    core.toServer(serverId, "ServerMembersChanged", QJsonObject{{"serverId", serverId}});
}

QString sortName(const Core& core, const QJsonObject& member)
{
    const QString nickname = member.value("nickname").toString();
    if (!nickname.isEmpty())
        return nickname.toLower();
    const QJsonObject* u = core.user(member.value("userId").toString());
    return u ? u->value("displayName").toString().toLower() : QString();
}

// Directory order: the shown name, lower-cased, then the user id. A cursor names the last entry
// of the page before, so members joining or leaving between pages shift nothing.
struct DirectoryKey
{
    QString name;
    QString userId;

    bool operator<(const DirectoryKey& other) const
    {
        return name != other.name ? name < other.name : userId < other.userId;
    }
};

QByteArray cursorAfter(const DirectoryKey& key)
{
    return crypto::base64Url("after:" + key.name.toUtf8() + '\x1f' + key.userId.toUtf8());
}

std::optional<DirectoryKey> keyOfCursor(const QString& cursor)
{
    const auto decoded = crypto::fromBase64Url(cursor.toLatin1());
    if (!decoded || !decoded->startsWith("after:"))
        return std::nullopt;
    const QByteArray rest = decoded->mid(6);
    const qsizetype split = rest.lastIndexOf('\x1f');
    if (split < 0)
        return std::nullopt;
    return DirectoryKey{QString::fromUtf8(rest.left(split)),
                        QString::fromUtf8(rest.mid(split + 1))};
}

Reply directory(Core& core, Request& r)
{
    const QString serverId = r.param("serverId");
    if (auto e = guards::member(core, serverId, r.userId))
        return *e;
    int limit = 120;
    if (r.query.hasQueryItem("limit")) {
        bool ok = false;
        limit = r.query.queryItemValue("limit").toInt(&ok);
        if (!ok || limit < 1 || limit > 500)
            return errors::badField("limit", "must be a whole number from 1 to 500");
    }
    std::optional<DirectoryKey> after;
    if (r.query.hasQueryItem("cursor")) {
        after = keyOfCursor(r.query.queryItemValue("cursor"));
        if (!after)
            return Reply::error(400, "moderation.member_list_cursor_invalid",
                                "The member list pagination cursor is invalid.");
    }
    // Only the page is sorted: the members after the cursor are narrowed to the first
    // limit + 1 (one more tells whether a next page exists).
    const auto members = core.membersOf(serverId);
    std::vector<std::pair<DirectoryKey, qsizetype>> candidates;
    candidates.reserve(members.size());
    for (qsizetype i = 0; i < qsizetype(members.size()); ++i) {
        DirectoryKey key{sortName(core, members[size_t(i)]),
                         members[size_t(i)].value("userId").toString()};
        if (!after || *after < key)
            candidates.emplace_back(std::move(key), i);
    }
    const auto byKey = [](const auto& a, const auto& b) { return a.first < b.first; };
    const size_t wanted = std::min(candidates.size(), size_t(limit) + 1);
    std::partial_sort(candidates.begin(), candidates.begin() + qsizetype(wanted), candidates.end(),
                      byKey);
    QJsonArray page;
    for (size_t i = 0; i < std::min(wanted, size_t(limit)); ++i)
        page.append(core.memberJson(members[size_t(candidates[i].second)]));
    QJsonObject out{{"members", page}, {"nextCursor", QJsonValue()}};
    if (wanted > size_t(limit))
        out["nextCursor"] = QString::fromLatin1(cursorAfter(candidates[size_t(limit) - 1].first));
    return Reply::json(out);
}

Reply updateRoles(Core& core, Request& r)
{
    const QString serverId = r.param("serverId");
    const QString targetId = r.param("userId");
    if (auto e = guards::permission(core, serverId, r.userId, "ManageRoles"))
        return *e;
    QJsonObject* target = core.mutableMember(serverId, targetId);
    if (!target)
        return errors::memberNotFound();
    BodyReader in(r.body);
    const QStringList wanted = in.textList("roleIds", true);
    if (in.failed())
        return in.error();
    const bool owner = core.server(serverId)->value("ownerId").toString() == r.userId;
    const int actorRank = core.rank(serverId, r.userId);
    if (!owner && targetId != r.userId && !core.outranks(serverId, r.userId, targetId))
        return errors::forbidden("ManageRoles");
    QSet<QString> before;
    for (const QJsonValue& v : target->value("roleIds").toArray())
        before.insert(v.toString());
    const QSet<QString> after(wanted.begin(), wanted.end());
    const QSet<QString> touched = (before - after) + (after - before);
    for (const QString& roleId : touched) {
        const QJsonObject role = core.store.roles.value(roleId);
        if (role.value("serverId").toString() != serverId || role.value("isSystemDefault").toBool())
            return errors::badField("roleIds", "unknown role " + roleId);
        if (!owner && role.value("position").toInt() >= actorRank)
            return errors::forbidden("ManageRoles");
    }
    target->insert("roleIds", QJsonArray::fromStringList(QStringList(after.begin(), after.end())));
    membersChanged(core, serverId);
    return Reply::none();
}

Reply applyTimeout(Core& core, Request& r)
{
    if (auto e = moderate(core, r, "TimeoutMembers"))
        return *e;
    const QString serverId = r.param("serverId");
    const QString targetId = r.param("userId");
    if (auto e = checkReason(r.body))
        return *e;
    BodyReader reasonIn(r.body);
    const auto reason = reasonIn.optionalText("reason", kReasonMax);
    if (reasonIn.failed())
        return reasonIn.error();
    BodyReader in(r.body);
    const auto minutes = in.optionalInteger("durationMinutes", 1, kMaxTimeoutMinutes);
    const auto until = in.optionalText("untilUtc", 64);
    const Reply invalid = Reply::error(400, "moderation.timeout_duration_invalid",
                                       "Choose a valid timeout duration.");
    if (in.failed())
        return invalid;
    QDateTime end;
    if (minutes.has_value() == until.has_value())
        return invalid;
    if (minutes) {
        end = core.clock.now().addSecs(*minutes * 60);
    } else {
        end = QDateTime::fromString(*until, Qt::ISODateWithMs);
        if (!end.isValid() || end <= core.clock.now() ||
            end > core.clock.now().addSecs(kMaxTimeoutMinutes * 60))
            return invalid;
    }
    const QString untilText = Clock::iso(end);
    core.mutableMember(serverId, targetId)->insert("timedOutUntil", untilText);
    core.logModeration(serverId, "timeout", r.userId, targetId,
                       reason && !reason->isEmpty() ? QJsonValue(*reason) : QJsonValue());
    const QJsonObject voice = core.store.voice.value(targetId);
    if (voice.value("serverId").toString() == serverId)
        core.leaveVoice(targetId);
    const QJsonObject payload{
        {"serverId", serverId}, {"userId", targetId}, {"timedOutUntil", untilText}};
    core.toServer(serverId, "ServerTimeoutStateChanged", payload);
    core.toUser(targetId, "ServerTimeoutStateChanged", payload);
    return Reply::none();
}

Reply applyBan(Core& core, Request& r)
{
    const QString serverId = r.param("serverId");
    const QString targetId = r.param("userId");
    if (auto e = guards::permission(core, serverId, r.userId, "BanMembers"))
        return *e;
    if (!core.user(targetId))
        return errors::userNotFound();
    if (core.member(serverId, targetId) && !core.outranks(serverId, r.userId, targetId))
        return errors::forbidden("BanMembers");
    if (targetId == r.userId || core.server(serverId)->value("ownerId").toString() == targetId)
        return errors::forbidden("BanMembers");
    if (auto e = checkReason(r.body))
        return *e;
    BodyReader in(r.body);
    const auto reason = in.optionalText("reason", kReasonMax);
    const auto active = in.optionalBoolean("isActive");
    if (in.failed())
        return in.error();
    if (active == false)
        return errors::badField("isActive", "must be true");
    for (const QJsonObject& ban : core.store.bans) {
        if (ban.value("serverId").toString() == serverId &&
            ban.value("userId").toString() == targetId && ban.value("isActive").toBool())
            return Reply::none();
    }
    const QString id = core.store.newId();
    const QJsonValue reasonValue =
        reason && !reason->isEmpty() ? QJsonValue(*reason) : QJsonValue();
    core.store.bans.insert(id, QJsonObject{{"id", id},
                                           {"serverId", serverId},
                                           {"userId", targetId},
                                           {"actorId", r.userId},
                                           {"isActive", true},
                                           {"createdAt", core.clock.nowIso()},
                                           {"reason", reasonValue},
                                           {"seq", double(core.store.nextSeq())}});
    const bool wasMember = core.member(serverId, targetId) != nullptr;
    const QJsonObject payload{{"serverId", serverId}, {"userId", targetId}, {"isActive", true}};
    core.toUser(targetId, "ServerBanStateChanged", payload);
    if (wasMember)
        core.removeMembership(serverId, targetId);
    core.logModeration(serverId, "ban", r.userId, targetId, reasonValue);
    core.toServer(serverId, "ServerBanStateChanged", payload);
    membersChanged(core, serverId);
    return Reply::none();
}

Reply moveVoice(Core& core, Request& r)
{
    const QString serverId = r.param("serverId");
    const QString targetId = r.param("userId");
    if (targetId == r.userId) {
        if (auto e = guards::permission(core, serverId, r.userId, "MoveMembers"))
            return *e;
    } else if (auto e = moderate(core, r, "MoveMembers")) {
        return *e;
    }
    BodyReader in(r.body);
    const QString channelId = in.text("channelId", 64);
    if (in.failed())
        return in.error();
    const QJsonObject* target = core.channel(channelId);
    if (!target || target->value("serverId").toString() != serverId)
        return Reply::error(404, "moderation.move_target_channel_not_found",
                            "The destination voice channel could not be found.");
    if (target->value("type").toString() != "voice")
        return Reply::error(400, "moderation.move_target_channel_invalid",
                            "The destination channel is not valid for moving.");
    const QJsonObject voice = core.store.voice.value(targetId);
    if (voice.value("scope").toString() != "channel" ||
        voice.value("serverId").toString() != serverId)
        return Reply::error(400, "moderation.move_target_member_not_in_voice",
                            "The selected member is not currently in voice.");
    core.toUser(targetId, "VoiceChannelMoveRequested",
                QJsonObject{{"serverId", serverId},
                            {"fromChannelId", voice.value("roomId")},
                            {"toChannelId", channelId}});
    return Reply::none();
}
} // namespace

void registerMemberRoutes(Router& api, Core& core)
{
    api.add("GET", "/servers/{serverId}/members", [&core](Request& r) {
        if (auto e = guards::member(core, r.param("serverId"), r.userId))
            return *e;
        QJsonArray out;
        for (const QJsonObject& m : core.membersOf(r.param("serverId")))
            out.append(core.memberJson(m));
        return Reply::json(out);
    });
    api.add("GET", "/servers/{serverId}/members/directory",
            [&core](Request& r) { return directory(core, r); });
    api.add("PUT", "/servers/{serverId}/members/{userId}/roles",
            [&core](Request& r) { return updateRoles(core, r); });
    api.add("PUT", "/servers/{serverId}/members/{userId}/mute", [&core](Request& r) {
        if (auto e = moderate(core, r, "MuteMembers"))
            return *e;
        BodyReader in(r.body);
        const auto muted = in.optionalBoolean("isMuted");
        if (!in.failed() && !muted)
            in.fail(errors::badField("isMuted", "required"));
        if (in.failed())
            return in.error();
        const QString serverId = r.param("serverId");
        const QString targetId = r.param("userId");
        core.mutableMember(serverId, targetId)->insert("isMuted", *muted);
        if (*muted)
            core.logModeration(serverId, "mute", r.userId, targetId, QJsonValue());
        core.toUser(targetId, "ServerMuteStateChanged",
                    QJsonObject{{"serverId", serverId}, {"isMuted", *muted}});
        membersChanged(core, serverId);
        return Reply::none();
    });
    api.add("PUT", "/servers/{serverId}/members/{userId}/timeout",
            [&core](Request& r) { return applyTimeout(core, r); });
    api.add("DELETE", "/servers/{serverId}/members/{userId}/timeout", [&core](Request& r) {
        if (auto e = moderate(core, r, "TimeoutMembers"))
            return *e;
        const QString serverId = r.param("serverId");
        const QString targetId = r.param("userId");
        QJsonObject* target = core.mutableMember(serverId, targetId);
        if (!target->value("timedOutUntil").toString().isEmpty()) {
            target->remove("timedOutUntil");
            core.logModeration(serverId, "timeout_cleared", r.userId, targetId, QJsonValue());
        }
        const QJsonObject payload{
            {"serverId", serverId}, {"userId", targetId}, {"timedOutUntil", QJsonValue()}};
        core.toServer(serverId, "ServerTimeoutStateChanged", payload);
        core.toUser(targetId, "ServerTimeoutStateChanged", payload);
        return Reply::none();
    });
    api.add("PUT", "/servers/{serverId}/members/{userId}/ban",
            [&core](Request& r) { return applyBan(core, r); });
    api.add("DELETE", "/servers/{serverId}/members/{userId}/ban", [&core](Request& r) {
        const QString serverId = r.param("serverId");
        const QString targetId = r.param("userId");
        if (auto e = guards::permission(core, serverId, r.userId, "BanMembers"))
            return *e;
        bool lifted = false;
        for (auto it = core.store.bans.begin(); it != core.store.bans.end(); ++it) {
            QJsonObject& ban = it.value();
            if (ban.value("serverId").toString() == serverId &&
                ban.value("userId").toString() == targetId && ban.value("isActive").toBool()) {
                ban.insert("isActive", false);
                ban.insert("liftedAt", core.clock.nowIso());
                lifted = true;
            }
        }
        if (!lifted)
            return errors::notFound("bans.not_found", "No active ban for this user.");
        core.logModeration(serverId, "ban_lifted", r.userId, targetId, QJsonValue());
        const QJsonObject payload{
            {"serverId", serverId}, {"userId", targetId}, {"isActive", false}};
        core.toServer(serverId, "ServerBanStateChanged", payload);
        core.toUser(targetId, "ServerBanStateChanged", payload);
        return Reply::none();
    });
    api.add("PUT", "/servers/{serverId}/members/{userId}/voice-channel",
            [&core](Request& r) { return moveVoice(core, r); });
    api.add("DELETE", "/servers/{serverId}/members/{userId}", [&core](Request& r) {
        if (auto e = moderate(core, r, "KickMembers"))
            return *e;
        const QString serverId = r.param("serverId");
        const QString targetId = r.param("userId");
        core.toUser(targetId, "ServerRemoved", QJsonObject{{"serverId", serverId}});
        core.removeMembership(serverId, targetId);
        core.logModeration(serverId, "kick", r.userId, targetId, QJsonValue());
        membersChanged(core, serverId);
        return Reply::none();
    });
    api.add("GET", "/servers/{serverId}/bans", [&core](Request& r) {
        const QString serverId = r.param("serverId");
        if (auto e = guards::permission(core, serverId, r.userId, "BanMembers"))
            return *e;
        QJsonArray out;
        for (const QJsonObject& b : Store::select(core.store.bans, [&](const QJsonObject& b) {
                 return b.value("serverId").toString() == serverId;
             })) {
            const QJsonObject* u = core.user(b.value("userId").toString());
            const QJsonObject* actor = core.user(b.value("actorId").toString());
            out.append(QJsonObject{
                {"id", b.value("id")},
                {"userId", b.value("userId")},
                {"displayName", u ? u->value("displayName") : QJsonValue()},
                {"username", u ? u->value("username") : QJsonValue()},
                {"actorDisplayName", actor ? actor->value("displayName") : QJsonValue()},
                {"isActive", b.value("isActive").toBool()},
                {"createdAt", b.value("createdAt")},
                {"liftedAt", b.value("liftedAt")},
                {"reason", b.value("reason")}});
        }
        return Reply::json(out);
    });
    api.add("GET", "/servers/{serverId}/moderation/logs", [&core](Request& r) {
        const QString serverId = r.param("serverId");
        if (auto e = guards::member(core, serverId, r.userId))
            return *e;
        const QSet<QString> granted = core.serverPermissions(serverId, r.userId);
        if (!granted.contains("KickMembers") && !granted.contains("BanMembers") &&
            !granted.contains("TimeoutMembers") && !granted.contains("MuteMembers"))
            return errors::forbidden("KickMembers");
        QJsonArray out;
        auto rows = Store::select(core.store.moderationLogs, [&](const QJsonObject& l) {
            return l.value("serverId").toString() == serverId;
        });
        std::reverse(rows.begin(), rows.end());
        for (const QJsonObject& l : rows) {
            const QJsonObject* actor = core.user(l.value("actorId").toString());
            const QJsonObject* target = core.user(l.value("targetId").toString());
            out.append(QJsonObject{
                {"id", l.value("id")},
                {"actionType", l.value("actionType")},
                {"actorDisplayName", actor ? actor->value("displayName") : QJsonValue()},
                {"targetDisplayName", target ? target->value("displayName") : QJsonValue()},
                {"createdAt", l.value("createdAt")},
                {"reason", l.value("reason")}});
        }
        return Reply::json(out);
    });
}

} // namespace ls
