#pragma once

// Wire records of the signed-in user, sessions and user profiles.

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

namespace parlino::service {

struct CurrentUser
{
    QString id;
    QString username;
    QString displayName;
    QString email;
    std::optional<QString> avatarUrl;
    QString status;
    bool isPlatformAdmin = false;
    bool allowDirectMessagesFromNonFriends = true;

    static CurrentUser fromJson(const QJsonValue& value);
    QJsonObject toJson() const;
    friend bool operator==(const CurrentUser&, const CurrentUser&) = default;
};

struct SessionResponse
{
    QString accessToken;
    QString refreshToken;
    CurrentUser user;

    static SessionResponse fromJson(const QJsonValue& value);
    QJsonObject toJson() const;
    friend bool operator==(const SessionResponse&, const SessionResponse&) = default;
};

struct UserNote
{
    std::optional<QString> content;

    static UserNote fromJson(const QJsonValue& value);
    QJsonObject toJson() const;
    friend bool operator==(const UserNote&, const UserNote&) = default;
};

struct MutualServer
{
    QString serverId;
    QString name;
    std::optional<QString> iconUrl;
    int memberCount = 0;

    static MutualServer fromJson(const QJsonValue& value);
    QJsonObject toJson() const;
    friend bool operator==(const MutualServer&, const MutualServer&) = default;
};

struct MutualFriend
{
    QString userId;
    QString username;
    QString displayName;
    std::optional<QString> avatarUrl;

    static MutualFriend fromJson(const QJsonValue& value);
    QJsonObject toJson() const;
    friend bool operator==(const MutualFriend&, const MutualFriend&) = default;
};

struct ProfileSummary
{
    QString userId;
    QString username;
    QString displayName;
    std::optional<QString> avatarUrl;
    bool isCurrentUser = false;
    bool isBot = false;
    bool isFriend = false;
    std::optional<QString> friendsSince;
    std::optional<QString> directConversationId;
    QList<MutualServer> mutualServers;
    QList<MutualFriend> mutualFriends;

    static ProfileSummary fromJson(const QJsonValue& value);
    QJsonObject toJson() const;
    friend bool operator==(const ProfileSummary&, const ProfileSummary&) = default;
};

} // namespace parlino::service
