#include "service/rest/ServerApi.h"

namespace parlino::service::serverApi {

using rest::fetchList;
using rest::fetchNone;
using rest::fetchRecord;
using rest::request;
using rest::segment;

namespace {
QString at(const QString& serverId)
{
    return "/servers/" + segment(serverId);
}

QString at(const QString& serverId, const char* collection, const QString& id)
{
    return at(serverId) + QLatin1Char('/') + QLatin1String(collection) + QLatin1Char('/') +
           segment(id);
}

QJsonValue orNull(const std::optional<QString>& value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

QJsonArray overridesJson(const QList<PermissionOverride>& overrides)
{
    return json::write(overrides).toArray();
}
} // namespace

QCoro::Task<Result<QList<Server>>> getAll(ApiClient& api)
{
    return fetchList<Server>(api, request("GET", "/servers"));
}

QCoro::Task<Result<Server>> getServer(ApiClient& api, const QString& serverId)
{
    return fetchRecord<Server>(api, request("GET", at(serverId)));
}

QCoro::Task<Result<Server>> create(ApiClient& api, const QString& name)
{
    return fetchRecord<Server>(api, request("POST", "/servers", QJsonObject{{"name", name}}));
}

QCoro::Task<Result<Server>> update(ApiClient& api, const QString& serverId, const QString& name)
{
    return fetchRecord<Server>(api, request("PATCH", at(serverId), QJsonObject{{"name", name}}));
}

QCoro::Task<Result<UploadSession>> createIconUploadSession(ApiClient& api, const QString& serverId,
                                                           const UploadFileInfo& file)
{
    return fetchRecord<UploadSession>(
        api, request("POST", at(serverId) + "/icon/upload-session", file.toJson()));
}

QCoro::Task<Result<Server>> finalizeIconUpload(ApiClient& api, const QString& serverId,
                                               const QString& objectKey)
{
    return fetchRecord<Server>(api, request("POST", at(serverId) + "/icon/complete",
                                            QJsonObject{{"objectKey", objectKey}}));
}

QCoro::Task<Result<Server>> deleteIcon(ApiClient& api, const QString& serverId)
{
    return fetchRecord<Server>(api, request("DELETE", at(serverId) + "/icon"));
}

QCoro::Task<Result<UploadSession>>
createBackgroundUploadSession(ApiClient& api, const QString& serverId, const UploadFileInfo& file)
{
    return fetchRecord<UploadSession>(
        api, request("POST", at(serverId) + "/background/upload-session", file.toJson()));
}

QCoro::Task<Result<Server>> finalizeBackgroundUpload(ApiClient& api, const QString& serverId,
                                                     const QString& objectKey)
{
    return fetchRecord<Server>(api, request("POST", at(serverId) + "/background/complete",
                                            QJsonObject{{"objectKey", objectKey}}));
}

QCoro::Task<Result<Server>> deleteBackground(ApiClient& api, const QString& serverId)
{
    return fetchRecord<Server>(api, request("DELETE", at(serverId) + "/background"));
}

QCoro::Task<Result<Done>> deleteServer(ApiClient& api, const QString& serverId)
{
    return fetchNone(api, request("DELETE", at(serverId)));
}

QCoro::Task<Result<Done>> leave(ApiClient& api, const QString& serverId)
{
    return fetchNone(api, request("DELETE", at(serverId) + "/membership"));
}

QCoro::Task<Result<QList<Channel>>> getChannels(ApiClient& api, const QString& serverId)
{
    return fetchList<Channel>(api, request("GET", at(serverId) + "/channels"));
}

QCoro::Task<Result<QList<Category>>> getChannelCategories(ApiClient& api, const QString& serverId)
{
    return fetchList<Category>(api, request("GET", at(serverId) + "/channels/categories"));
}

QCoro::Task<Result<Channel>> createChannel(ApiClient& api, const QString& serverId,
                                           const NewChannel& channel)
{
    const QJsonObject body{{"name", channel.name},
                           {"topic", orNull(channel.topic)},
                           {"type", channel.type},
                           {"categoryId", orNull(channel.categoryId)}};
    return fetchRecord<Channel>(api, request("POST", at(serverId) + "/channels", body));
}

QCoro::Task<Result<Channel>> updateChannel(ApiClient& api, const QString& serverId,
                                           const QString& channelId, const QString& name,
                                           const QString& topic)
{
    return fetchRecord<Channel>(api, request("PATCH", at(serverId, "channels", channelId),
                                             QJsonObject{{"name", name}, {"topic", topic}}));
}

QCoro::Task<Result<Done>> deleteChannel(ApiClient& api, const QString& serverId,
                                        const QString& channelId)
{
    return fetchNone(api, request("DELETE", at(serverId, "channels", channelId)));
}

QCoro::Task<Result<Category>> createCategory(ApiClient& api, const QString& serverId,
                                             const QString& name)
{
    return fetchRecord<Category>(
        api, request("POST", at(serverId) + "/channels/categories", QJsonObject{{"name", name}}));
}

QCoro::Task<Result<Category>> updateCategory(ApiClient& api, const QString& serverId,
                                             const QString& categoryId, const QString& name)
{
    return fetchRecord<Category>(api,
                                 request("PATCH", at(serverId, "channels/categories", categoryId),
                                         QJsonObject{{"name", name}}));
}

QCoro::Task<Result<Done>> deleteCategory(ApiClient& api, const QString& serverId,
                                         const QString& categoryId)
{
    return fetchNone(api, request("DELETE", at(serverId, "channels/categories", categoryId)));
}

QCoro::Task<Result<Done>> reorderChannelLayout(ApiClient& api, const QString& serverId,
                                               const QList<CategoryPlace>& categories,
                                               const QList<ChannelPlace>& channels)
{
    QJsonArray categoryArray;
    for (const CategoryPlace& c : categories)
        categoryArray.append(QJsonObject{{"id", c.id}, {"position", c.position}});
    QJsonArray channelArray;
    for (const ChannelPlace& c : channels) {
        channelArray.append(QJsonObject{
            {"id", c.id}, {"categoryId", orNull(c.categoryId)}, {"position", c.position}});
    }
    return fetchNone(
        api, request("PUT", at(serverId) + "/channels/layout",
                     QJsonObject{{"categories", categoryArray}, {"channels", channelArray}}));
}

QCoro::Task<Result<QList<Member>>> getMembers(ApiClient& api, const QString& serverId)
{
    return fetchList<Member>(api, request("GET", at(serverId) + "/members"));
}

QCoro::Task<Result<MemberDirectoryPage>>
getMemberDirectoryPage(ApiClient& api, const QString& serverId, int limit,
                       const std::optional<QString>& cursor)
{
    QUrlQuery query;
    rest::addQueryNumber(query, "limit", limit);
    rest::addQuery(query, "cursor", cursor);
    return fetchRecord<MemberDirectoryPage>(
        api, request("GET", at(serverId) + "/members/directory", QJsonValue::Undefined, query));
}

QCoro::Task<Result<QList<ChannelReadState>>> getChannelReadStates(ApiClient& api,
                                                                  const QString& serverId)
{
    return fetchList<ChannelReadState>(api, request("GET", at(serverId) + "/read-states"));
}

QCoro::Task<Result<QList<Role>>> getRoles(ApiClient& api, const QString& serverId)
{
    return fetchList<Role>(api, request("GET", at(serverId) + "/roles"));
}

QCoro::Task<Result<QList<SlashCommand>>> getCommands(ApiClient& api, const QString& serverId)
{
    return fetchList<SlashCommand>(api, request("GET", at(serverId) + "/commands"));
}

QCoro::Task<Result<QList<CustomEmoji>>> getEmojis(ApiClient& api, const QString& serverId)
{
    return fetchList<CustomEmoji>(api, request("GET", at(serverId) + "/emojis"));
}

QCoro::Task<Result<UploadSession>> createEmojiUploadSession(ApiClient& api, const QString& serverId,
                                                            const UploadFileInfo& file)
{
    return fetchRecord<UploadSession>(
        api, request("POST", at(serverId) + "/emojis/upload-session", file.toJson()));
}

QCoro::Task<Result<CustomEmoji>> createEmoji(ApiClient& api, const QString& serverId,
                                             const QString& name, const QString& objectKey,
                                             bool isAnimated)
{
    return fetchRecord<CustomEmoji>(
        api,
        request("POST", at(serverId) + "/emojis",
                QJsonObject{{"name", name}, {"objectKey", objectKey}, {"isAnimated", isAnimated}}));
}

QCoro::Task<Result<CustomEmoji>> updateEmoji(ApiClient& api, const QString& serverId,
                                             const QString& emojiId, const QString& name)
{
    return fetchRecord<CustomEmoji>(
        api, request("PATCH", at(serverId, "emojis", emojiId), QJsonObject{{"name", name}}));
}

QCoro::Task<Result<Done>> deleteEmoji(ApiClient& api, const QString& serverId,
                                      const QString& emojiId)
{
    return fetchNone(api, request("DELETE", at(serverId, "emojis", emojiId)));
}

QCoro::Task<Result<Role>> createRole(ApiClient& api, const QString& serverId)
{
    // An empty JSON object, not an empty body.
    return fetchRecord<Role>(api, request("POST", at(serverId) + "/roles", QJsonObject{}));
}

QCoro::Task<Result<Role>> updateRole(ApiClient& api, const QString& serverId, const QString& roleId,
                                     const RoleUpdate& role)
{
    const QJsonObject body{{"name", role.name},
                           {"colorHex", orNull(role.colorHex)},
                           {"permissions", QJsonArray::fromStringList(role.permissions)},
                           {"displaySeparately", role.displaySeparately},
                           {"mentionable", role.mentionable}};
    return fetchRecord<Role>(api, request("PATCH", at(serverId, "roles", roleId), body));
}

QCoro::Task<Result<Done>> deleteRole(ApiClient& api, const QString& serverId, const QString& roleId)
{
    return fetchNone(api, request("DELETE", at(serverId, "roles", roleId)));
}

QCoro::Task<Result<Done>> reorderRoles(ApiClient& api, const QString& serverId,
                                       const QStringList& roleIds)
{
    return fetchNone(api, request("PUT", at(serverId) + "/roles/order",
                                  QJsonObject{{"roleIds", QJsonArray::fromStringList(roleIds)}}));
}

QCoro::Task<Result<Done>> updateMemberRoles(ApiClient& api, const QString& serverId,
                                            const QString& userId, const QStringList& roleIds)
{
    return fetchNone(api, request("PUT", at(serverId, "members", userId) + "/roles",
                                  QJsonObject{{"roleIds", QJsonArray::fromStringList(roleIds)}}));
}

QCoro::Task<Result<Done>> updateMemberMute(ApiClient& api, const QString& serverId,
                                           const QString& userId, bool isMuted)
{
    return fetchNone(api, request("PUT", at(serverId, "members", userId) + "/mute",
                                  QJsonObject{{"isMuted", isMuted}}));
}

QCoro::Task<Result<Done>> applyMemberTimeout(ApiClient& api, const QString& serverId,
                                             const QString& userId, const TimeoutLength& length,
                                             const std::optional<QString>& reason)
{
    QJsonObject body{{"durationMinutes", QJsonValue::Null},
                     {"untilUtc", QJsonValue::Null},
                     {"reason", orNull(reason)}};
    if (const auto* minutes = std::get_if<TimeoutMinutes>(&length)) {
        if (minutes->value <= 0)
            return rest::refuse<Done>(QStringLiteral("a timeout needs a positive duration"));
        body.insert("durationMinutes", minutes->value);
    } else {
        const QDateTime until = std::get<QDateTime>(length);
        if (!until.isValid())
            return rest::refuse<Done>(QStringLiteral("a timeout needs a valid end"));
        body.insert("untilUtc", until.toUTC().toString(Qt::ISODateWithMs));
    }
    return fetchNone(api, request("PUT", at(serverId, "members", userId) + "/timeout", body));
}

QCoro::Task<Result<Done>> clearMemberTimeout(ApiClient& api, const QString& serverId,
                                             const QString& userId)
{
    return fetchNone(api, request("DELETE", at(serverId, "members", userId) + "/timeout"));
}

QCoro::Task<Result<Done>> applyMemberBan(ApiClient& api, const QString& serverId,
                                         const QString& userId,
                                         const std::optional<QString>& reason)
{
    return fetchNone(api, request("PUT", at(serverId, "members", userId) + "/ban",
                                  QJsonObject{{"reason", orNull(reason)}, {"isActive", true}}));
}

QCoro::Task<Result<Done>> clearMemberBan(ApiClient& api, const QString& serverId,
                                         const QString& userId)
{
    return fetchNone(api, request("DELETE", at(serverId, "members", userId) + "/ban"));
}

QCoro::Task<Result<Done>> moveMemberVoiceChannel(ApiClient& api, const QString& serverId,
                                                 const QString& userId, const QString& channelId)
{
    return fetchNone(api, request("PUT", at(serverId, "members", userId) + "/voice-channel",
                                  QJsonObject{{"channelId", channelId}}));
}

QCoro::Task<Result<Done>> kickMember(ApiClient& api, const QString& serverId, const QString& userId)
{
    return fetchNone(api, request("DELETE", at(serverId, "members", userId)));
}

QCoro::Task<Result<QList<Ban>>> getBans(ApiClient& api, const QString& serverId)
{
    return fetchList<Ban>(api, request("GET", at(serverId) + "/bans"));
}

QCoro::Task<Result<QList<ModerationLog>>> getModerationLogs(ApiClient& api, const QString& serverId)
{
    return fetchList<ModerationLog>(api, request("GET", at(serverId) + "/moderation/logs"));
}

QCoro::Task<Result<QList<PermissionOverride>>>
getChannelPermissions(ApiClient& api, const QString& serverId, const QString& channelId)
{
    return fetchList<PermissionOverride>(
        api, request("GET", at(serverId, "channels", channelId) + "/permissions"));
}

QCoro::Task<Result<Done>> replaceChannelPermissions(ApiClient& api, const QString& serverId,
                                                    const QString& channelId,
                                                    const QList<PermissionOverride>& overrides)
{
    return fetchNone(api, request("PUT", at(serverId, "channels", channelId) + "/permissions",
                                  QJsonObject{{"overrides", overridesJson(overrides)}}));
}

QCoro::Task<Result<QList<PermissionOverride>>>
getCategoryPermissions(ApiClient& api, const QString& serverId, const QString& categoryId)
{
    return fetchList<PermissionOverride>(
        api, request("GET", at(serverId, "categories", categoryId) + "/permissions"));
}

QCoro::Task<Result<Done>> replaceCategoryPermissions(ApiClient& api, const QString& serverId,
                                                     const QString& categoryId,
                                                     const QList<PermissionOverride>& overrides)
{
    return fetchNone(api, request("PUT", at(serverId, "categories", categoryId) + "/permissions",
                                  QJsonObject{{"overrides", overridesJson(overrides)}}));
}

QCoro::Task<Result<MentionPreference>>
updateOwnMentionPreference(ApiClient& api, const QString& serverId, bool mentionsEnabled)
{
    return fetchRecord<MentionPreference>(
        api, request("PUT", at(serverId) + "/membership/mentions",
                     QJsonObject{{"mentionsEnabled", mentionsEnabled}}));
}

QCoro::Task<Result<QList<VoiceChannelPresence>>> getVoiceState(ApiClient& api,
                                                               const QString& serverId)
{
    return fetchList<VoiceChannelPresence>(api, request("GET", at(serverId) + "/voice-state"));
}

QCoro::Task<Result<ServerInvite>> createInvite(ApiClient& api, const QString& serverId,
                                               std::optional<int> expiresInHours, bool isUnlimited)
{
    const QJsonObject body{
        {"expiresInHours", expiresInHours ? QJsonValue(*expiresInHours) : QJsonValue::Null},
        {"isUnlimited", isUnlimited}};
    return fetchRecord<ServerInvite>(api, request("POST", at(serverId) + "/invites", body));
}

QCoro::Task<Result<QList<ServerInvite>>> getInvites(ApiClient& api, const QString& serverId)
{
    return fetchList<ServerInvite>(api, request("GET", at(serverId) + "/invites"));
}

QCoro::Task<Result<Done>> deleteInvite(ApiClient& api, const QString& serverId,
                                       const QString& inviteId)
{
    return fetchNone(api, request("DELETE", at(serverId, "invites", inviteId)));
}

QCoro::Task<Result<DirectInviteAnswer>> sendDirectInvite(ApiClient& api, const QString& serverId,
                                                         const QString& targetUserId)
{
    return fetchRecord<DirectInviteAnswer>(
        api, request("POST", at(serverId) + "/invites/direct-messages",
                     QJsonObject{{"targetUserId", targetUserId}}));
}

} // namespace parlino::service::serverApi
