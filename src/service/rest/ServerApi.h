#pragma once

// Servers and everything inside them: channels, categories, members, roles, rules, emoji,
// invites and moderation.

#include "service/records/MiscRecords.h"
#include "service/records/ServerRecords.h"
#include "service/records/VoiceRecords.h"
#include "service/rest/RestCall.h"

#include <QDateTime>
#include <variant>

namespace parlino::service::serverApi {

struct NewChannel
{
    QString name;
    std::optional<QString> topic;
    QString type; // text or voice
    std::optional<QString> categoryId;
};

struct CategoryPlace
{
    QString id;
    int position = 0;
};

struct ChannelPlace
{
    QString id;
    std::optional<QString> categoryId; // none: top level
    int position = 0;
};

struct RoleUpdate
{
    QString name;
    std::optional<QString> colorHex; // none clears the colour
    QStringList permissions;
    bool displaySeparately = false;
    bool mentionable = false;
};

struct TimeoutMinutes
{
    int value = 0;
};
// A timeout lasts a number of minutes or until a moment; exactly one of the two is sent.
using TimeoutLength = std::variant<TimeoutMinutes, QDateTime>;

QCoro::Task<Result<QList<Server>>> getAll(ApiClient& api);
QCoro::Task<Result<Server>> getServer(ApiClient& api, const QString& serverId);
QCoro::Task<Result<Server>> create(ApiClient& api, const QString& name);
QCoro::Task<Result<Server>> update(ApiClient& api, const QString& serverId, const QString& name);
QCoro::Task<Result<UploadSession>> createIconUploadSession(ApiClient& api, const QString& serverId,
                                                           const UploadFileInfo& file);
QCoro::Task<Result<Server>> finalizeIconUpload(ApiClient& api, const QString& serverId,
                                               const QString& objectKey);
QCoro::Task<Result<Server>> deleteIcon(ApiClient& api, const QString& serverId);
QCoro::Task<Result<UploadSession>>
createBackgroundUploadSession(ApiClient& api, const QString& serverId, const UploadFileInfo& file);
QCoro::Task<Result<Server>> finalizeBackgroundUpload(ApiClient& api, const QString& serverId,
                                                     const QString& objectKey);
QCoro::Task<Result<Server>> deleteBackground(ApiClient& api, const QString& serverId);
// "delete" is a keyword in C++.
QCoro::Task<Result<Done>> deleteServer(ApiClient& api, const QString& serverId);
QCoro::Task<Result<Done>> leave(ApiClient& api, const QString& serverId);

QCoro::Task<Result<QList<Channel>>> getChannels(ApiClient& api, const QString& serverId);
QCoro::Task<Result<QList<Category>>> getChannelCategories(ApiClient& api, const QString& serverId);
QCoro::Task<Result<Channel>> createChannel(ApiClient& api, const QString& serverId,
                                           const NewChannel& channel);
QCoro::Task<Result<Channel>> updateChannel(ApiClient& api, const QString& serverId,
                                           const QString& channelId, const QString& name,
                                           const QString& topic);
QCoro::Task<Result<Done>> deleteChannel(ApiClient& api, const QString& serverId,
                                        const QString& channelId);
QCoro::Task<Result<Category>> createCategory(ApiClient& api, const QString& serverId,
                                             const QString& name);
QCoro::Task<Result<Category>> updateCategory(ApiClient& api, const QString& serverId,
                                             const QString& categoryId, const QString& name);
QCoro::Task<Result<Done>> deleteCategory(ApiClient& api, const QString& serverId,
                                         const QString& categoryId);
QCoro::Task<Result<Done>> reorderChannelLayout(ApiClient& api, const QString& serverId,
                                               const QList<CategoryPlace>& categories,
                                               const QList<ChannelPlace>& channels);

QCoro::Task<Result<QList<Member>>> getMembers(ApiClient& api, const QString& serverId);
QCoro::Task<Result<MemberDirectoryPage>>
getMemberDirectoryPage(ApiClient& api, const QString& serverId, int limit = 120,
                       const std::optional<QString>& cursor = std::nullopt);
QCoro::Task<Result<QList<ChannelReadState>>> getChannelReadStates(ApiClient& api,
                                                                  const QString& serverId);
QCoro::Task<Result<QList<Role>>> getRoles(ApiClient& api, const QString& serverId);
QCoro::Task<Result<QList<SlashCommand>>> getCommands(ApiClient& api, const QString& serverId);

QCoro::Task<Result<QList<CustomEmoji>>> getEmojis(ApiClient& api, const QString& serverId);
QCoro::Task<Result<UploadSession>> createEmojiUploadSession(ApiClient& api, const QString& serverId,
                                                            const UploadFileInfo& file);
QCoro::Task<Result<CustomEmoji>> createEmoji(ApiClient& api, const QString& serverId,
                                             const QString& name, const QString& objectKey,
                                             bool isAnimated);
QCoro::Task<Result<CustomEmoji>> updateEmoji(ApiClient& api, const QString& serverId,
                                             const QString& emojiId, const QString& name);
QCoro::Task<Result<Done>> deleteEmoji(ApiClient& api, const QString& serverId,
                                      const QString& emojiId);

// The service picks the new role's name and position.
QCoro::Task<Result<Role>> createRole(ApiClient& api, const QString& serverId);
QCoro::Task<Result<Role>> updateRole(ApiClient& api, const QString& serverId, const QString& roleId,
                                     const RoleUpdate& role);
QCoro::Task<Result<Done>> deleteRole(ApiClient& api, const QString& serverId,
                                     const QString& roleId);
// Every non-default role, highest first.
QCoro::Task<Result<Done>> reorderRoles(ApiClient& api, const QString& serverId,
                                       const QStringList& roleIds);

QCoro::Task<Result<Done>> updateMemberRoles(ApiClient& api, const QString& serverId,
                                            const QString& userId, const QStringList& roleIds);
QCoro::Task<Result<Done>> updateMemberMute(ApiClient& api, const QString& serverId,
                                           const QString& userId, bool isMuted);
QCoro::Task<Result<Done>> applyMemberTimeout(ApiClient& api, const QString& serverId,
                                             const QString& userId, const TimeoutLength& length,
                                             const std::optional<QString>& reason);
QCoro::Task<Result<Done>> clearMemberTimeout(ApiClient& api, const QString& serverId,
                                             const QString& userId);
QCoro::Task<Result<Done>> applyMemberBan(ApiClient& api, const QString& serverId,
                                         const QString& userId,
                                         const std::optional<QString>& reason);
QCoro::Task<Result<Done>> clearMemberBan(ApiClient& api, const QString& serverId,
                                         const QString& userId);
QCoro::Task<Result<Done>> moveMemberVoiceChannel(ApiClient& api, const QString& serverId,
                                                 const QString& userId, const QString& channelId);
QCoro::Task<Result<Done>> kickMember(ApiClient& api, const QString& serverId,
                                     const QString& userId);
QCoro::Task<Result<QList<Ban>>> getBans(ApiClient& api, const QString& serverId);
QCoro::Task<Result<QList<ModerationLog>>> getModerationLogs(ApiClient& api,
                                                            const QString& serverId);

QCoro::Task<Result<QList<PermissionOverride>>>
getChannelPermissions(ApiClient& api, const QString& serverId, const QString& channelId);
QCoro::Task<Result<Done>> replaceChannelPermissions(ApiClient& api, const QString& serverId,
                                                    const QString& channelId,
                                                    const QList<PermissionOverride>& overrides);
QCoro::Task<Result<QList<PermissionOverride>>>
getCategoryPermissions(ApiClient& api, const QString& serverId, const QString& categoryId);
QCoro::Task<Result<Done>> replaceCategoryPermissions(ApiClient& api, const QString& serverId,
                                                     const QString& categoryId,
                                                     const QList<PermissionOverride>& overrides);

QCoro::Task<Result<MentionPreference>>
updateOwnMentionPreference(ApiClient& api, const QString& serverId, bool mentionsEnabled);
QCoro::Task<Result<QList<VoiceChannelPresence>>> getVoiceState(ApiClient& api,
                                                               const QString& serverId);

// expiresInHours: 24, or none for an invite that never expires.
QCoro::Task<Result<ServerInvite>> createInvite(ApiClient& api, const QString& serverId,
                                               std::optional<int> expiresInHours, bool isUnlimited);
QCoro::Task<Result<QList<ServerInvite>>> getInvites(ApiClient& api, const QString& serverId);
QCoro::Task<Result<Done>> deleteInvite(ApiClient& api, const QString& serverId,
                                       const QString& inviteId);
QCoro::Task<Result<DirectInviteAnswer>> sendDirectInvite(ApiClient& api, const QString& serverId,
                                                         const QString& targetUserId);

} // namespace parlino::service::serverApi
