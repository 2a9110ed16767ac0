#pragma once

// Wire records of servers: structure, members, roles, rules, invites and moderation.

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace parlino::service {

struct Server
{
    QString id;
    QString name;
    QString ownerId;
    std::optional<QString> iconUrl;
    std::optional<QString> backgroundUrl;
    int memberCount = 0;
    QString createdAt;
    QStringList currentUserPermissions;

    static Server fromJson(const QJsonValue& value);
    QJsonObject toJson() const;
    friend bool operator==(const Server&, const Server&) = default;
};

struct Category
{
    QString id;
    QString serverId;
    QString name;
    int position = 0;

    static Category fromJson(const QJsonValue& value);
    QJsonObject toJson() const;
    friend bool operator==(const Category&, const Category&) = default;
};

// Absent permission lists read as empty, which is how the checks treat them.
struct Channel
{
    QString id;
    QString serverId;
    std::optional<QString> categoryId;
    QString name;
    QString type; // text or voice
    int position = 0;
    std::optional<QString> topic;
    QStringList currentUserPermissions;
    QStringList effectivePermissions;

    static Channel fromJson(const QJsonValue& value);
    QJsonObject toJson() const;
    friend bool operator==(const Channel&, const Channel&) = default;
};

struct Member
{
    QString userId;
    QString username;
    QString displayName;
    std::optional<QString> nickname;
    std::optional<QString> avatarUrl;
    QString status; // empty when the service sent none
    QStringList roleIds;
    bool isMuted = false;
    bool isTextMuted = false;
    std::optional<QString> timedOutUntil;
    bool mentionsEnabled = false;
    QString joinedAt;
    bool isBot = false;

    static Member fromJson(const QJsonValue& value);
    QJsonObject toJson() const;
    friend bool operator==(const Member&, const Member&) = default;
};

} // namespace parlino::service

// Lists of members grow by moving their bytes: every field is a Qt value or an optional of one,
// none of which points into itself.
Q_DECLARE_TYPEINFO(parlino::service::Member, Q_RELOCATABLE_TYPE);

namespace parlino::service {

struct MemberDirectoryPage
{
    QList<Member> members;
    std::optional<QString> nextCursor;

    static MemberDirectoryPage fromJson(const QJsonValue& value);
    QJsonObject toJson() const;
    friend bool operator==(const MemberDirectoryPage&, const MemberDirectoryPage&) = default;
};

struct Role
{
    QString id;
    QString name;
    std::optional<QString> colorHex;
    QStringList permissions;
    int position = 0;
    bool displaySeparately = false;
    bool mentionable = false;
    bool isSystemDefault = false;

    static Role fromJson(const QJsonValue& value);
    QJsonObject toJson() const;
    friend bool operator==(const Role&, const Role&) = default;
};

// A channel or category rule; targetType is Everyone, Role or Member.
struct PermissionOverride
{
    QString targetType;
    std::optional<QString> targetRoleId;
    std::optional<QString> targetUserId;
    QStringList allowPermissions;
    QStringList denyPermissions;

    static PermissionOverride fromJson(const QJsonValue& value);
    QJsonObject toJson() const;
    friend bool operator==(const PermissionOverride&, const PermissionOverride&) = default;
};

struct ChannelReadState
{
    QString channelId;
    int unreadCount = 0;
    std::optional<QString> firstUnreadAt;
    std::optional<QString> firstUnreadMessageId;
    std::optional<QString> lastReadAt;
    std::optional<QString> lastReadMessageId;

    static ChannelReadState fromJson(const QJsonValue& value);
    QJsonObject toJson() const;
    friend bool operator==(const ChannelReadState&, const ChannelReadState&) = default;
};

// Answer of updating the own mention setting of a server.
struct MentionPreference
{
    QString userId;
    bool mentionsEnabled = false;

    static MentionPreference fromJson(const QJsonValue& value);
    QJsonObject toJson() const;
    friend bool operator==(const MentionPreference&, const MentionPreference&) = default;
};

struct ServerInvite
{
    QString id;
    QString code;
    QString creatorDisplayName;
    int useCount = 0;
    std::optional<int> maxUses; // none: unlimited
    QString createdAt;
    std::optional<QString> expiresAt; // none: never expires

    static ServerInvite fromJson(const QJsonValue& value);
    QJsonObject toJson() const;
    friend bool operator==(const ServerInvite&, const ServerInvite&) = default;
};

struct InvitePreview
{
    QString serverId;
    QString serverName;
    std::optional<QString> serverIconUrl;
    int memberCount = 0;
    std::optional<QString> expiresAt;
    std::optional<int> maxUses;
    int useCount = 0;

    static InvitePreview fromJson(const QJsonValue& value);
    QJsonObject toJson() const;
    friend bool operator==(const InvitePreview&, const InvitePreview&) = default;
};

struct DirectInviteAnswer
{
    ServerInvite invite;
    QString conversationId;

    static DirectInviteAnswer fromJson(const QJsonValue& value);
    QJsonObject toJson() const;
    friend bool operator==(const DirectInviteAnswer&, const DirectInviteAnswer&) = default;
};

struct Ban
{
    QString id;
    QString userId;
    QString displayName;
    QString username;
    QString actorDisplayName;
    bool isActive = false;
    QString createdAt;
    std::optional<QString> liftedAt;
    std::optional<QString> reason;

    static Ban fromJson(const QJsonValue& value);
    QJsonObject toJson() const;
    friend bool operator==(const Ban&, const Ban&) = default;
};

struct ModerationLog
{
    QString id;
    QString actionType;
    QString actorDisplayName;
    QString targetDisplayName;
    QString createdAt;
    std::optional<QString> reason;

    static ModerationLog fromJson(const QJsonValue& value);
    QJsonObject toJson() const;
    friend bool operator==(const ModerationLog&, const ModerationLog&) = default;
};
} // namespace parlino::service
