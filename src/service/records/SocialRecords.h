#pragma once

// Wire records of conversations, friends and user search.

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace parlino::service {

struct ConversationMember
{
    QString userId;
    QString username;
    QString displayName;
    std::optional<QString> avatarUrl;
    QString status;
    bool isOwner = false;

    static ConversationMember fromJson(const QJsonValue& value);
    QJsonObject toJson() const;
    friend bool operator==(const ConversationMember&, const ConversationMember&) = default;
};

struct ConversationLastMessage
{
    QString authorId;
    QString authorDisplayName;
    std::optional<QString> authorAvatarUrl;
    std::optional<QString> authorUsername;
    QString content;

    static ConversationLastMessage fromJson(const QJsonValue& value);
    QJsonObject toJson() const;
    friend bool operator==(const ConversationLastMessage&,
                           const ConversationLastMessage&) = default;
};

struct ConversationSummary
{
    QString id;
    QString type; // direct or group
    std::optional<QString> name;
    QList<ConversationMember> members;
    std::optional<ConversationLastMessage> lastMessage;
    std::optional<QString> lastMessageAt;
    QString updatedAt;

    static ConversationSummary fromJson(const QJsonValue& value);
    QJsonObject toJson() const;
    friend bool operator==(const ConversationSummary&, const ConversationSummary&) = default;
};

struct Friend
{
    QString userId;
    QString username;
    QString displayName;
    std::optional<QString> avatarUrl;
    QString status;
    std::optional<QString> directConversationId;
    QString friendsSince;

    static Friend fromJson(const QJsonValue& value);
    QJsonObject toJson() const;
    friend bool operator==(const Friend&, const Friend&) = default;
};

struct FriendRequestUser
{
    QString userId;
    QString username;
    QString displayName;
    std::optional<QString> avatarUrl;
    QString status;

    static FriendRequestUser fromJson(const QJsonValue& value);
    QJsonObject toJson() const;
    friend bool operator==(const FriendRequestUser&, const FriendRequestUser&) = default;
};

struct FriendRequest
{
    QString friendshipId;
    FriendRequestUser user;
    QString createdAt;

    static FriendRequest fromJson(const QJsonValue& value);
    QJsonObject toJson() const;
    friend bool operator==(const FriendRequest&, const FriendRequest&) = default;
};

struct BlockedUser
{
    QString userId;
    QString username;
    QString displayName;
    std::optional<QString> avatarUrl;
    QString blockedAt;

    static BlockedUser fromJson(const QJsonValue& value);
    QJsonObject toJson() const;
    friend bool operator==(const BlockedUser&, const BlockedUser&) = default;
};

struct FriendsOverview
{
    QList<Friend> friends;
    QList<FriendRequest> incomingRequests;
    QList<FriendRequest> outgoingRequests;
    QList<BlockedUser> blockedUsers;
    QList<BlockedUser> blockedByUsers;

    static FriendsOverview fromJson(const QJsonValue& value);
    QJsonObject toJson() const;
    friend bool operator==(const FriendsOverview&, const FriendsOverview&) = default;
};

struct UserSearchResult
{
    QString userId;
    QString username;
    QString displayName;
    std::optional<QString> avatarUrl;
    QString status;
    QString relationshipState; // none, friends, incoming, outgoing, rejected or blocked
    std::optional<QString> friendshipId;

    static UserSearchResult fromJson(const QJsonValue& value);
    QJsonObject toJson() const;
    friend bool operator==(const UserSearchResult&, const UserSearchResult&) = default;
};
} // namespace parlino::service
