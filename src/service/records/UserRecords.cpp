#include "service/records/UserRecords.h"

#include "service/records/JsonFields.h"

namespace parlino::service {

using json::field;

namespace {
constexpr auto kCurrentUser = std::tuple{
    field("id", &CurrentUser::id),
    field("username", &CurrentUser::username),
    field("displayName", &CurrentUser::displayName),
    field("email", &CurrentUser::email),
    field("avatarUrl", &CurrentUser::avatarUrl),
    field("status", &CurrentUser::status),
    field("isPlatformAdmin", &CurrentUser::isPlatformAdmin),
    field("allowDirectMessagesFromNonFriends", &CurrentUser::allowDirectMessagesFromNonFriends),
};

constexpr auto kSessionResponse = std::tuple{
    field("accessToken", &SessionResponse::accessToken),
    field("refreshToken", &SessionResponse::refreshToken),
    field("user", &SessionResponse::user),
};

constexpr auto kUserNote = std::tuple{field("content", &UserNote::content)};

constexpr auto kMutualServer = std::tuple{
    field("serverId", &MutualServer::serverId),
    field("name", &MutualServer::name),
    field("iconUrl", &MutualServer::iconUrl),
    field("memberCount", &MutualServer::memberCount),
};

constexpr auto kMutualFriend = std::tuple{
    field("userId", &MutualFriend::userId),
    field("username", &MutualFriend::username),
    field("displayName", &MutualFriend::displayName),
    field("avatarUrl", &MutualFriend::avatarUrl),
};

constexpr auto kProfileSummary = std::tuple{
    field("userId", &ProfileSummary::userId),
    field("username", &ProfileSummary::username),
    field("displayName", &ProfileSummary::displayName),
    field("avatarUrl", &ProfileSummary::avatarUrl),
    field("isCurrentUser", &ProfileSummary::isCurrentUser),
    field("isBot", &ProfileSummary::isBot),
    field("isFriend", &ProfileSummary::isFriend),
    field("friendsSince", &ProfileSummary::friendsSince),
    field("directConversationId", &ProfileSummary::directConversationId),
    field("mutualServers", &ProfileSummary::mutualServers),
    field("mutualFriends", &ProfileSummary::mutualFriends),
};
} // namespace

CurrentUser CurrentUser::fromJson(const QJsonValue& value)
{
    return json::readRecord<CurrentUser>(value, kCurrentUser);
}
QJsonObject CurrentUser::toJson() const
{
    return json::writeRecord(*this, kCurrentUser);
}

SessionResponse SessionResponse::fromJson(const QJsonValue& value)
{
    return json::readRecord<SessionResponse>(value, kSessionResponse);
}
QJsonObject SessionResponse::toJson() const
{
    return json::writeRecord(*this, kSessionResponse);
}

UserNote UserNote::fromJson(const QJsonValue& value)
{
    return json::readRecord<UserNote>(value, kUserNote);
}
QJsonObject UserNote::toJson() const
{
    return json::writeRecord(*this, kUserNote);
}

MutualServer MutualServer::fromJson(const QJsonValue& value)
{
    return json::readRecord<MutualServer>(value, kMutualServer);
}
QJsonObject MutualServer::toJson() const
{
    return json::writeRecord(*this, kMutualServer);
}

MutualFriend MutualFriend::fromJson(const QJsonValue& value)
{
    return json::readRecord<MutualFriend>(value, kMutualFriend);
}
QJsonObject MutualFriend::toJson() const
{
    return json::writeRecord(*this, kMutualFriend);
}

ProfileSummary ProfileSummary::fromJson(const QJsonValue& value)
{
    return json::readRecord<ProfileSummary>(value, kProfileSummary);
}
QJsonObject ProfileSummary::toJson() const
{
    return json::writeRecord(*this, kProfileSummary);
}

} // namespace parlino::service
