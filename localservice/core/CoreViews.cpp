#include "core/Core.h"
#include "core/Permissions.h"

#include <QUrl>
#include <QUrlQuery>

namespace ls {

namespace {
constexpr qint64 kDownloadLifetimeSeconds = 300;

QJsonValue orNull(const QJsonValue& value)
{
    if (value.isUndefined() || (value.isString() && value.toString().isEmpty()))
        return QJsonValue::Null;
    return value;
}
} // namespace

QString Core::userStatus(const QString& userId) const
{
    const QJsonObject* u = user(userId);
    if (!u)
        return "offline";
    // Without a live hub connection a user is offline, unless its presence is pinned (bots, demo).
    if (m_realtime && !u->value("presencePinned").toBool() &&
        m_realtime->connectionsOf(userId).isEmpty())
        return "offline";
    const QString status = u->value("status").toString();
    return status.isEmpty() ? QStringLiteral("online") : status;
}

QJsonObject Core::currentUserJson(const QString& userId) const
{
    const QJsonObject* u = user(userId);
    if (!u)
        return {};
    return QJsonObject{{"id", userId},
                       {"username", u->value("username")},
                       {"displayName", u->value("displayName")},
                       {"email", u->value("email")},
                       {"avatarUrl", orNull(u->value("avatarUrl"))},
                       {"status", u->value("status").toString("online")},
                       {"isPlatformAdmin", u->value("isPlatformAdmin").toBool()},
                       {"allowDirectMessagesFromNonFriends",
                        u->value("allowDirectMessagesFromNonFriends").toBool(true)}};
}

QJsonObject Core::userSummaryJson(const QString& userId) const
{
    const QJsonObject* u = user(userId);
    if (!u)
        return QJsonObject{{"userId", userId}};
    return QJsonObject{{"userId", userId},
                       {"username", u->value("username")},
                       {"displayName", u->value("displayName")},
                       {"avatarUrl", orNull(u->value("avatarUrl"))},
                       {"status", userStatus(userId)}};
}

QJsonObject Core::participantJson(const QString& userId) const
{
    const QJsonObject* u = user(userId);
    return QJsonObject{{"userId", userId},
                       {"displayName", u ? u->value("displayName") : QJsonValue(userId)},
                       {"avatarUrl", u ? orNull(u->value("avatarUrl")) : QJsonValue()}};
}

QJsonObject Core::serverJson(const QJsonObject& s, const QString& viewerId) const
{
    const QString id = s.value("id").toString();
    return QJsonObject{{"id", id},
                       {"name", s.value("name")},
                       {"ownerId", s.value("ownerId")},
                       {"iconUrl", orNull(s.value("iconUrl"))},
                       {"backgroundUrl", orNull(s.value("backgroundUrl"))},
                       {"memberCount", double(membersOf(id).size())},
                       {"createdAt", s.value("createdAt")},
                       {"currentUserPermissions", QJsonArray::fromStringList(permissions::ordered(
                                                      serverPermissions(id, viewerId)))}};
}

QJsonObject Core::channelJson(const QJsonObject& c, const QString& viewerId) const
{
    const QJsonArray granted = QJsonArray::fromStringList(
        permissions::ordered(channelPermissions(c.value("id").toString(), viewerId)));
    return QJsonObject{{"id", c.value("id")},
                       {"serverId", c.value("serverId")},
                       {"categoryId", orNull(c.value("categoryId"))},
                       {"name", c.value("name")},
                       {"type", c.value("type")},
                       {"position", c.value("position").toInt()},
                       {"topic", orNull(c.value("topic"))},
                       {"currentUserPermissions", granted},
                       {"effectivePermissions", granted}};
}

QJsonObject Core::categoryJson(const QJsonObject& c) const
{
    return QJsonObject{{"id", c.value("id")},
                       {"serverId", c.value("serverId")},
                       {"name", c.value("name")},
                       {"position", c.value("position").toInt()}};
}

QJsonObject Core::roleJson(const QJsonObject& r) const
{
    return QJsonObject{{"id", r.value("id")},
                       {"name", r.value("name")},
                       {"colorHex", orNull(r.value("colorHex"))},
                       {"permissions", r.value("permissions").toArray()},
                       {"position", r.value("position").toInt()},
                       {"displaySeparately", r.value("displaySeparately").toBool()},
                       {"mentionable", r.value("mentionable").toBool()},
                       {"isSystemDefault", r.value("isSystemDefault").toBool()}};
}

QJsonObject Core::memberJson(const QJsonObject& m) const
{
    const QString userId = m.value("userId").toString();
    const QJsonObject* u = user(userId);
    return QJsonObject{{"userId", userId},
                       {"username", u ? u->value("username") : QJsonValue()},
                       {"displayName", u ? u->value("displayName") : QJsonValue()},
                       {"nickname", orNull(m.value("nickname"))},
                       {"avatarUrl", u ? orNull(u->value("avatarUrl")) : QJsonValue()},
                       {"status", userStatus(userId)},
                       {"roleIds", m.value("roleIds").toArray()},
                       {"isMuted", m.value("isMuted").toBool()},
                       {"isTextMuted", m.value("isTextMuted").toBool()},
                       {"timedOutUntil", isTimedOut(m) ? m.value("timedOutUntil") : QJsonValue()},
                       {"mentionsEnabled", m.value("mentionsEnabled").toBool(true)},
                       {"joinedAt", m.value("joinedAt")},
                       {"isBot", u && u->value("isBot").toBool()}};
}

QString Core::publicObjectUrl(const QString& objectKey) const
{
    return origin() +
           "/storage/public?key=" + QString::fromLatin1(QUrl::toPercentEncoding(objectKey));
}

QString Core::emojiImageUrl(const QJsonObject& emoji) const
{
    // Seeded emoji keep their object's key: the port is only known once the service listens.
    const QString key = emoji.value("objectKey").toString();
    return key.isEmpty() ? emoji.value("imageUrl").toString() : publicObjectUrl(key);
}

QString Core::attachmentUrl(const QString& objectKey) const
{
    const QString expires = QString::number(clock.nowSeconds() + kDownloadLifetimeSeconds);
    const QByteArray signature =
        crypto::base64Url(m_signer->mac((objectKey + '\n' + expires).toUtf8()));
    QUrl url(origin() + "/storage/objects");
    QUrlQuery query;
    query.addQueryItem("key", QString::fromLatin1(QUrl::toPercentEncoding(objectKey)));
    query.addQueryItem("expires", expires);
    query.addQueryItem("signature", QString::fromLatin1(signature));
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded);
}

QJsonArray Core::reactionsJson(const QJsonObject& message, const QString& viewerId) const
{
    QJsonArray out;
    for (const QJsonValue& value : message.value("reactions").toArray()) {
        const QJsonObject r = value.toObject();
        const QJsonArray users = r.value("userIds").toArray();
        if (users.isEmpty())
            continue;
        QJsonObject entry{{"kind", r.value("kind")},
                          {"count", double(users.size())},
                          {"reactedByCurrentUser", users.contains(viewerId)},
                          {"unicodeEmoji", QJsonValue()},
                          {"customEmoji", QJsonValue()}};
        if (r.value("kind").toString() == "custom") {
            const QJsonObject emoji = store.emojis.value(r.value("customEmojiId").toString());
            entry["customEmoji"] = QJsonObject{{"id", r.value("customEmojiId")},
                                               {"name", emoji.value("name")},
                                               {"imageUrl", emojiImageUrl(emoji)}};
        } else {
            entry["unicodeEmoji"] = r.value("unicodeEmoji");
        }
        out.append(entry);
    }
    return out;
}

QJsonObject Core::messageJson(const QJsonObject& m, const QString& viewerId) const
{
    const QString authorId = m.value("authorId").toString();
    const QJsonObject* author = user(authorId);
    const bool deleted = m.value("isDeleted").toBool();
    QString authorName = author ? author->value("displayName").toString() : QString();
    const QString channelId = m.value("channelId").toString();
    if (!channelId.isEmpty()) {
        const QJsonObject* c = channel(channelId);
        const QJsonObject* mem = c ? member(c->value("serverId").toString(), authorId) : nullptr;
        if (mem && !mem->value("nickname").toString().isEmpty())
            authorName = mem->value("nickname").toString();
    }
    QJsonObject out{{"id", m.value("id")},
                    {"authorId", authorId},
                    {"authorDisplayName", authorName},
                    {"authorAvatarUrl", author ? orNull(author->value("avatarUrl")) : QJsonValue()},
                    {"authorUsername", author ? author->value("username") : QJsonValue()},
                    {"content", deleted ? QString() : m.value("content").toString()},
                    {"createdAt", m.value("createdAt")},
                    {"editedAt", orNull(m.value("editedAt"))},
                    {"pinnedAt", orNull(m.value("pinnedAt"))},
                    {"isDeleted", deleted},
                    {"replyTo", QJsonValue()},
                    {"linkPreview", deleted ? QJsonValue() : orNull(m.value("linkPreview"))}};
    if (!channelId.isEmpty())
        out.insert("channelId", channelId);
    else
        out.insert("conversationId", m.value("conversationId"));
    const QJsonObject* target = message(m.value("replyToId").toString());
    if (target) {
        const QJsonObject* targetAuthor = user(target->value("authorId").toString());
        const bool targetDeleted = target->value("isDeleted").toBool();
        out["replyTo"] = QJsonObject{
            {"messageId", target->value("id")},
            {"authorId", target->value("authorId")},
            {"authorDisplayName", targetAuthor ? targetAuthor->value("displayName") : QJsonValue()},
            {"authorAvatarUrl",
             targetAuthor ? orNull(targetAuthor->value("avatarUrl")) : QJsonValue()},
            {"content", targetDeleted ? QString() : target->value("content").toString()},
            {"isDeleted", targetDeleted}};
    }
    QJsonArray attachments;
    if (!deleted) {
        for (const QJsonValue& value : m.value("attachments").toArray()) {
            const QJsonObject a = value.toObject();
            const QString contentType = a.value("contentType").toString();
            attachments.append(
                QJsonObject{{"id", a.value("id")},
                            {"fileName", a.value("fileName")},
                            {"sizeBytes", a.value("sizeBytes")},
                            {"contentType", contentType},
                            {"isImage", contentType.startsWith("image/")},
                            {"url", attachmentUrl(a.value("objectKey").toString())}});
        }
    }
    out.insert("attachments", attachments);
    out.insert("reactions", deleted ? QJsonArray() : reactionsJson(m, viewerId));
    return out;
}

QJsonObject Core::conversationJson(const QJsonObject& c, const QString& viewerId) const
{
    Q_UNUSED(viewerId);
    const QString id = c.value("id").toString();
    QJsonArray members;
    for (const QJsonValue& value : c.value("memberIds").toArray()) {
        QJsonObject entry = userSummaryJson(value.toString());
        entry.insert("isOwner", c.value("ownerId").toString() == value.toString());
        members.append(entry);
    }
    QJsonObject out{{"id", id},
                    {"type", c.value("type")},
                    {"name", orNull(c.value("name"))},
                    {"members", members},
                    {"lastMessage", QJsonValue()},
                    {"lastMessageAt", QJsonValue()},
                    {"updatedAt", c.value("updatedAt")}};
    const auto messages = Store::select(store.messages, [&](const QJsonObject& m) {
        return m.value("conversationId").toString() == id && !m.value("isDeleted").toBool();
    });
    if (!messages.empty()) {
        const QJsonObject& last = messages.back();
        const QJsonObject* author = user(last.value("authorId").toString());
        out["lastMessage"] = QJsonObject{
            {"authorId", last.value("authorId")},
            {"authorDisplayName", author ? author->value("displayName") : QJsonValue()},
            {"authorAvatarUrl", author ? orNull(author->value("avatarUrl")) : QJsonValue()},
            {"authorUsername", author ? author->value("username") : QJsonValue()},
            {"content", last.value("content")}};
        out["lastMessageAt"] = last.value("createdAt");
    }
    return out;
}

QJsonObject Core::readStateJson(const QString& channelId, const QString& userId) const
{
    const QJsonObject state = store.readStates.value(Store::key(channelId, userId));
    const QJsonObject* lastRead = message(state.value("lastReadMessageId").toString());
    const qint64 lastSeq = lastRead ? lastRead->value("seq").toInteger() : 0;
    const auto unread = Store::select(store.messages, [&](const QJsonObject& m) {
        return m.value("channelId").toString() == channelId && !m.value("isDeleted").toBool() &&
               m.value("authorId").toString() != userId && m.value("seq").toInteger() > lastSeq;
    });
    QJsonObject out{{"channelId", channelId},
                    {"unreadCount", double(unread.size())},
                    {"firstUnreadAt", QJsonValue()},
                    {"firstUnreadMessageId", QJsonValue()},
                    {"lastReadAt", orNull(state.value("lastReadAt"))},
                    {"lastReadMessageId", orNull(state.value("lastReadMessageId"))}};
    if (!unread.empty()) {
        out["firstUnreadAt"] = unread.front().value("createdAt");
        out["firstUnreadMessageId"] = unread.front().value("id");
    }
    return out;
}

QJsonObject Core::inviteJson(const QJsonObject& i) const
{
    const QJsonObject* creator = user(i.value("creatorId").toString());
    return QJsonObject{
        {"id", i.value("id")},
        {"code", i.value("code")},
        {"creatorDisplayName", creator ? creator->value("displayName") : QJsonValue()},
        {"useCount", i.value("useCount").toInt()},
        {"maxUses", i.value("maxUses").isDouble() ? i.value("maxUses") : QJsonValue()},
        {"createdAt", i.value("createdAt")},
        {"expiresAt", orNull(i.value("expiresAt"))}};
}

QJsonObject Core::emojiJson(const QJsonObject& e, const QString& viewerServerId) const
{
    const QString serverId = e.value("serverId").toString();
    const bool external = !viewerServerId.isEmpty() && serverId != viewerServerId;
    const QJsonObject* s = server(serverId);
    return QJsonObject{
        {"id", e.value("id")},          {"name", e.value("name")},
        {"imageUrl", emojiImageUrl(e)}, {"isAnimated", e.value("isAnimated").toBool()},
        {"isExternal", external},       {"sourceServerName", s ? s->value("name") : QJsonValue()}};
}

} // namespace ls
