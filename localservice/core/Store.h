#pragma once

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <functional>
#include <vector>

namespace ls {

// All service state as named tables of JSON rows keyed by id, so that a snapshot, a test fixture
// and the live state are one format. Rows carry `seq`, a creation counter that orders them.
class Store
{
public:
    using Table = QMap<QString, QJsonObject>;

    Table users;         // id -> user, with passwordHash, platformBanned
    Table sessions;      // refresh token hash -> {userId, familyId, expiresAt, usedAt}
    Table handoffs;      // code hash -> {userId, expiresAt}
    Table servers;       // id -> server
    Table categories;    // id -> category
    Table channels;      // id -> channel
    Table roles;         // id -> role
    Table members;       // serverId/userId -> member
    Table overrides;     // channel/<id> or category/<id> -> {overrides: [...]}
    Table messages;      // id -> channel or conversation message
    Table readStates;    // channelId/userId -> {lastReadMessageId, lastReadAt}
    Table notifications; // id -> notification, with userId
    Table friendships;   // id -> {requesterId, addresseeId, status, createdAt, acceptedAt}
    Table blocks;        // blockerId/blockedId -> {blockedAt}
    Table conversations; // id -> {type, name, ownerId, memberIds, createdAt, updatedAt}
    Table invites;       // id -> invite
    Table bans;          // id -> ban
    Table moderationLogs;
    Table emojis;
    Table commands;
    Table reports; // reporterId/messageId -> report
    Table voice;   // userId -> {scope, roomId, joinedAt}
    Table notes;   // ownerId/targetId -> {content}
    Table uploads; // objectKey -> {ownerId, purpose, scopeId, size, contentType, fileName, stored}
    Table objects; // objectKey -> {data (base64), contentType}

    QString newId() const;
    qint64 nextSeq() { return ++m_seq; }
    void clear();

    QJsonObject toJson() const;
    // Replaces the whole state; on a malformed snapshot the state is left unchanged.
    bool fromJson(const QJsonObject& snapshot, QString* error);

    static QString key(const QString& a, const QString& b) { return a + '/' + b; }
    // Rows of a table matching a predicate, ordered by seq.
    static std::vector<QJsonObject> select(const Table& table,
                                           const std::function<bool(const QJsonObject&)>& keep);

private:
    std::vector<std::pair<QString, Table*>> tables();
    qint64 m_seq = 0;
};

} // namespace ls
