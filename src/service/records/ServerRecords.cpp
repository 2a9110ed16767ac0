#include "service/records/ServerRecords.h"

#include "service/records/JsonFields.h"

namespace parlino::service {

using json::field;

namespace {
constexpr auto kServer = std::tuple{
    field("id", &Server::id),
    field("name", &Server::name),
    field("ownerId", &Server::ownerId),
    field("iconUrl", &Server::iconUrl),
    field("backgroundUrl", &Server::backgroundUrl),
    field("memberCount", &Server::memberCount),
    field("createdAt", &Server::createdAt),
    field("currentUserPermissions", &Server::currentUserPermissions),
};

constexpr auto kCategory = std::tuple{
    field("id", &Category::id),
    field("serverId", &Category::serverId),
    field("name", &Category::name),
    field("position", &Category::position),
};

constexpr auto kChannel = std::tuple{
    field("id", &Channel::id),
    field("serverId", &Channel::serverId),
    field("categoryId", &Channel::categoryId),
    field("name", &Channel::name),
    field("type", &Channel::type),
    field("position", &Channel::position),
    field("topic", &Channel::topic),
    field("currentUserPermissions", &Channel::currentUserPermissions),
    field("effectivePermissions", &Channel::effectivePermissions),
};

constexpr auto kMember = std::tuple{
    field("userId", &Member::userId),
    field("username", &Member::username),
    field("displayName", &Member::displayName),
    field("nickname", &Member::nickname),
    field("avatarUrl", &Member::avatarUrl),
    field("status", &Member::status),
    field("roleIds", &Member::roleIds),
    field("isMuted", &Member::isMuted),
    field("isTextMuted", &Member::isTextMuted),
    field("timedOutUntil", &Member::timedOutUntil),
    field("mentionsEnabled", &Member::mentionsEnabled),
    field("joinedAt", &Member::joinedAt),
    field("isBot", &Member::isBot),
};

constexpr auto kMemberDirectoryPage = std::tuple{
    field("members", &MemberDirectoryPage::members),
    field("nextCursor", &MemberDirectoryPage::nextCursor),
};

constexpr auto kRole = std::tuple{
    field("id", &Role::id),
    field("name", &Role::name),
    field("colorHex", &Role::colorHex),
    field("permissions", &Role::permissions),
    field("position", &Role::position),
    field("displaySeparately", &Role::displaySeparately),
    field("mentionable", &Role::mentionable),
    field("isSystemDefault", &Role::isSystemDefault),
};

constexpr auto kPermissionOverride = std::tuple{
    field("targetType", &PermissionOverride::targetType),
    field("targetRoleId", &PermissionOverride::targetRoleId),
    field("targetUserId", &PermissionOverride::targetUserId),
    field("allowPermissions", &PermissionOverride::allowPermissions),
    field("denyPermissions", &PermissionOverride::denyPermissions),
};

constexpr auto kChannelReadState = std::tuple{
    field("channelId", &ChannelReadState::channelId),
    field("unreadCount", &ChannelReadState::unreadCount),
    field("firstUnreadAt", &ChannelReadState::firstUnreadAt),
    field("firstUnreadMessageId", &ChannelReadState::firstUnreadMessageId),
    field("lastReadAt", &ChannelReadState::lastReadAt),
    field("lastReadMessageId", &ChannelReadState::lastReadMessageId),
};

constexpr auto kMentionPreference = std::tuple{
    field("userId", &MentionPreference::userId),
    field("mentionsEnabled", &MentionPreference::mentionsEnabled),
};

constexpr auto kServerInvite = std::tuple{
    field("id", &ServerInvite::id),
    field("code", &ServerInvite::code),
    field("creatorDisplayName", &ServerInvite::creatorDisplayName),
    field("useCount", &ServerInvite::useCount),
    field("maxUses", &ServerInvite::maxUses),
    field("createdAt", &ServerInvite::createdAt),
    field("expiresAt", &ServerInvite::expiresAt),
};

constexpr auto kInvitePreview = std::tuple{
    field("serverId", &InvitePreview::serverId),
    field("serverName", &InvitePreview::serverName),
    field("serverIconUrl", &InvitePreview::serverIconUrl),
    field("memberCount", &InvitePreview::memberCount),
    field("expiresAt", &InvitePreview::expiresAt),
    field("maxUses", &InvitePreview::maxUses),
    field("useCount", &InvitePreview::useCount),
};

constexpr auto kDirectInviteAnswer = std::tuple{
    field("invite", &DirectInviteAnswer::invite),
    field("conversationId", &DirectInviteAnswer::conversationId),
};

constexpr auto kBan = std::tuple{
    field("id", &Ban::id),
    field("userId", &Ban::userId),
    field("displayName", &Ban::displayName),
    field("username", &Ban::username),
    field("actorDisplayName", &Ban::actorDisplayName),
    field("isActive", &Ban::isActive),
    field("createdAt", &Ban::createdAt),
    field("liftedAt", &Ban::liftedAt),
    field("reason", &Ban::reason),
};

constexpr auto kModerationLog = std::tuple{
    field("id", &ModerationLog::id),
    field("actionType", &ModerationLog::actionType),
    field("actorDisplayName", &ModerationLog::actorDisplayName),
    field("targetDisplayName", &ModerationLog::targetDisplayName),
    field("createdAt", &ModerationLog::createdAt),
    field("reason", &ModerationLog::reason),
};
} // namespace

Server Server::fromJson(const QJsonValue& value)
{
    return json::readRecord<Server>(value, kServer);
}
QJsonObject Server::toJson() const
{
    return json::writeRecord(*this, kServer);
}

Category Category::fromJson(const QJsonValue& value)
{
    return json::readRecord<Category>(value, kCategory);
}
QJsonObject Category::toJson() const
{
    return json::writeRecord(*this, kCategory);
}

Channel Channel::fromJson(const QJsonValue& value)
{
    return json::readRecord<Channel>(value, kChannel);
}
QJsonObject Channel::toJson() const
{
    return json::writeRecord(*this, kChannel);
}

Member Member::fromJson(const QJsonValue& value)
{
    return json::readRecord<Member>(value, kMember);
}
QJsonObject Member::toJson() const
{
    return json::writeRecord(*this, kMember);
}

MemberDirectoryPage MemberDirectoryPage::fromJson(const QJsonValue& value)
{
    return json::readRecord<MemberDirectoryPage>(value, kMemberDirectoryPage);
}
QJsonObject MemberDirectoryPage::toJson() const
{
    return json::writeRecord(*this, kMemberDirectoryPage);
}

Role Role::fromJson(const QJsonValue& value)
{
    return json::readRecord<Role>(value, kRole);
}
QJsonObject Role::toJson() const
{
    return json::writeRecord(*this, kRole);
}

PermissionOverride PermissionOverride::fromJson(const QJsonValue& value)
{
    return json::readRecord<PermissionOverride>(value, kPermissionOverride);
}
QJsonObject PermissionOverride::toJson() const
{
    return json::writeRecord(*this, kPermissionOverride);
}

ChannelReadState ChannelReadState::fromJson(const QJsonValue& value)
{
    return json::readRecord<ChannelReadState>(value, kChannelReadState);
}
QJsonObject ChannelReadState::toJson() const
{
    return json::writeRecord(*this, kChannelReadState);
}

MentionPreference MentionPreference::fromJson(const QJsonValue& value)
{
    return json::readRecord<MentionPreference>(value, kMentionPreference);
}
QJsonObject MentionPreference::toJson() const
{
    return json::writeRecord(*this, kMentionPreference);
}

ServerInvite ServerInvite::fromJson(const QJsonValue& value)
{
    return json::readRecord<ServerInvite>(value, kServerInvite);
}
QJsonObject ServerInvite::toJson() const
{
    return json::writeRecord(*this, kServerInvite);
}

InvitePreview InvitePreview::fromJson(const QJsonValue& value)
{
    return json::readRecord<InvitePreview>(value, kInvitePreview);
}
QJsonObject InvitePreview::toJson() const
{
    return json::writeRecord(*this, kInvitePreview);
}

DirectInviteAnswer DirectInviteAnswer::fromJson(const QJsonValue& value)
{
    return json::readRecord<DirectInviteAnswer>(value, kDirectInviteAnswer);
}
QJsonObject DirectInviteAnswer::toJson() const
{
    return json::writeRecord(*this, kDirectInviteAnswer);
}

Ban Ban::fromJson(const QJsonValue& value)
{
    return json::readRecord<Ban>(value, kBan);
}
QJsonObject Ban::toJson() const
{
    return json::writeRecord(*this, kBan);
}

ModerationLog ModerationLog::fromJson(const QJsonValue& value)
{
    return json::readRecord<ModerationLog>(value, kModerationLog);
}
QJsonObject ModerationLog::toJson() const
{
    return json::writeRecord(*this, kModerationLog);
}
} // namespace parlino::service
