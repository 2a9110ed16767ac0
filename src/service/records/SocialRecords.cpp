#include "service/records/SocialRecords.h"

#include "service/records/JsonFields.h"

namespace parlino::service {

using json::field;

namespace {
constexpr auto kConversationMember = std::tuple{
    field("userId", &ConversationMember::userId),
    field("username", &ConversationMember::username),
    field("displayName", &ConversationMember::displayName),
    field("avatarUrl", &ConversationMember::avatarUrl),
    field("status", &ConversationMember::status),
    field("isOwner", &ConversationMember::isOwner),
};

constexpr auto kConversationLastMessage = std::tuple{
    field("authorId", &ConversationLastMessage::authorId),
    field("authorDisplayName", &ConversationLastMessage::authorDisplayName),
    field("authorAvatarUrl", &ConversationLastMessage::authorAvatarUrl),
    field("authorUsername", &ConversationLastMessage::authorUsername),
    field("content", &ConversationLastMessage::content),
};

constexpr auto kConversationSummary = std::tuple{
    field("id", &ConversationSummary::id),
    field("type", &ConversationSummary::type),
    field("name", &ConversationSummary::name),
    field("members", &ConversationSummary::members),
    field("lastMessage", &ConversationSummary::lastMessage),
    field("lastMessageAt", &ConversationSummary::lastMessageAt),
    field("updatedAt", &ConversationSummary::updatedAt),
};

constexpr auto kFriend = std::tuple{
    field("userId", &Friend::userId),
    field("username", &Friend::username),
    field("displayName", &Friend::displayName),
    field("avatarUrl", &Friend::avatarUrl),
    field("status", &Friend::status),
    field("directConversationId", &Friend::directConversationId),
    field("friendsSince", &Friend::friendsSince),
};

constexpr auto kFriendRequestUser = std::tuple{
    field("userId", &FriendRequestUser::userId),
    field("username", &FriendRequestUser::username),
    field("displayName", &FriendRequestUser::displayName),
    field("avatarUrl", &FriendRequestUser::avatarUrl),
    field("status", &FriendRequestUser::status),
};

constexpr auto kFriendRequest = std::tuple{
    field("friendshipId", &FriendRequest::friendshipId),
    field("user", &FriendRequest::user),
    field("createdAt", &FriendRequest::createdAt),
};

constexpr auto kBlockedUser = std::tuple{
    field("userId", &BlockedUser::userId),           field("username", &BlockedUser::username),
    field("displayName", &BlockedUser::displayName), field("avatarUrl", &BlockedUser::avatarUrl),
    field("blockedAt", &BlockedUser::blockedAt),
};

constexpr auto kFriendsOverview = std::tuple{
    field("friends", &FriendsOverview::friends),
    field("incomingRequests", &FriendsOverview::incomingRequests),
    field("outgoingRequests", &FriendsOverview::outgoingRequests),
    field("blockedUsers", &FriendsOverview::blockedUsers),
    field("blockedByUsers", &FriendsOverview::blockedByUsers),
};

constexpr auto kUserSearchResult = std::tuple{
    field("userId", &UserSearchResult::userId),
    field("username", &UserSearchResult::username),
    field("displayName", &UserSearchResult::displayName),
    field("avatarUrl", &UserSearchResult::avatarUrl),
    field("status", &UserSearchResult::status),
    field("relationshipState", &UserSearchResult::relationshipState),
    field("friendshipId", &UserSearchResult::friendshipId),
};
} // namespace

ConversationMember ConversationMember::fromJson(const QJsonValue& value)
{
    return json::readRecord<ConversationMember>(value, kConversationMember);
}
QJsonObject ConversationMember::toJson() const
{
    return json::writeRecord(*this, kConversationMember);
}

ConversationLastMessage ConversationLastMessage::fromJson(const QJsonValue& value)
{
    return json::readRecord<ConversationLastMessage>(value, kConversationLastMessage);
}
QJsonObject ConversationLastMessage::toJson() const
{
    return json::writeRecord(*this, kConversationLastMessage);
}

ConversationSummary ConversationSummary::fromJson(const QJsonValue& value)
{
    return json::readRecord<ConversationSummary>(value, kConversationSummary);
}
QJsonObject ConversationSummary::toJson() const
{
    return json::writeRecord(*this, kConversationSummary);
}

Friend Friend::fromJson(const QJsonValue& value)
{
    return json::readRecord<Friend>(value, kFriend);
}
QJsonObject Friend::toJson() const
{
    return json::writeRecord(*this, kFriend);
}

FriendRequestUser FriendRequestUser::fromJson(const QJsonValue& value)
{
    return json::readRecord<FriendRequestUser>(value, kFriendRequestUser);
}
QJsonObject FriendRequestUser::toJson() const
{
    return json::writeRecord(*this, kFriendRequestUser);
}

FriendRequest FriendRequest::fromJson(const QJsonValue& value)
{
    return json::readRecord<FriendRequest>(value, kFriendRequest);
}
QJsonObject FriendRequest::toJson() const
{
    return json::writeRecord(*this, kFriendRequest);
}

BlockedUser BlockedUser::fromJson(const QJsonValue& value)
{
    return json::readRecord<BlockedUser>(value, kBlockedUser);
}
QJsonObject BlockedUser::toJson() const
{
    return json::writeRecord(*this, kBlockedUser);
}

FriendsOverview FriendsOverview::fromJson(const QJsonValue& value)
{
    return json::readRecord<FriendsOverview>(value, kFriendsOverview);
}
QJsonObject FriendsOverview::toJson() const
{
    return json::writeRecord(*this, kFriendsOverview);
}

UserSearchResult UserSearchResult::fromJson(const QJsonValue& value)
{
    return json::readRecord<UserSearchResult>(value, kUserSearchResult);
}
QJsonObject UserSearchResult::toJson() const
{
    return json::writeRecord(*this, kUserSearchResult);
}
} // namespace parlino::service
