#include "core/Core.h"

#include <QHash>

namespace ls {

void Core::toUser(const QString& userId, const QString& event, const QJsonObject& payload)
{
    if (m_realtime)
        m_realtime->sendToUser(userId, event, QJsonArray{payload});
}

void Core::toServer(const QString& serverId, const QString& event, const QJsonObject& payload)
{
    if (m_realtime)
        m_realtime->sendToGroup(groups::server(serverId), event, QJsonArray{payload});
}

void Core::toMembers(const QString& serverId, const QString& event, const QJsonObject& payload)
{
    for (const QJsonObject& m : membersOf(serverId))
        toUser(m.value("userId").toString(), event, payload);
}

void Core::toChannelViewers(const QString& channelId, const QString& event,
                            const std::function<QJsonObject(const QString&)>& payload)
{
    const QJsonObject* c = channel(channelId);
    if (!c || !m_realtime)
        return;
    // Per viewer, because records carry viewer-specific fields and hidden channels stay hidden.
    for (const QJsonObject& m : membersOf(c->value("serverId").toString())) {
        const QString userId = m.value("userId").toString();
        if (!m_realtime->connectionsOf(userId).isEmpty() &&
            hasChannelPermission(channelId, userId, "ViewChannel"))
            toUser(userId, event, payload(userId));
    }
}

void Core::toConversation(const QJsonObject& conversation, const QString& event,
                          const std::function<QJsonObject(const QString&)>& payload)
{
    if (!m_realtime)
        return;
    for (const QJsonValue& id : conversation.value("memberIds").toArray()) {
        if (!m_realtime->connectionsOf(id.toString()).isEmpty())
            toUser(id.toString(), event, payload(id.toString()));
    }
}

QJsonObject Core::notificationCounts(const QString& userId) const
{
    int unread = 0;
    QHash<QString, int> tags;
    for (const QJsonObject& n : store.notifications) {
        if (n.value("userId").toString() != userId || n.value("isRead").toBool())
            continue;
        ++unread;
        const QString type = n.value("type").toString();
        if ((type == "user_tagged" || type == "role_tagged") && n.contains("channelId"))
            ++tags[n.value("channelId").toString()];
    }
    QJsonArray counts;
    for (auto it = tags.cbegin(); it != tags.cend(); ++it)
        counts.append(QJsonObject{{"channelId", it.key()}, {"count", it.value()}});
    return QJsonObject{{"unreadCount", unread}, {"channelTagCounts", counts}};
}

void Core::notify(const QString& userId, QJsonObject notification)
{
    const QString id = store.newId();
    notification.insert("id", id);
    notification.insert("userId", userId);
    notification.insert("isRead", false);
    notification.insert("createdAt", clock.nowIso());
    notification.insert("readAt", QJsonValue());
    notification.insert("seq", double(store.nextSeq()));
    const QString actorId = notification.take("actorId").toString();
    if (!actorId.isEmpty()) {
        const QJsonObject* actor = user(actorId);
        notification.insert(
            "actor",
            QJsonObject{{"userId", actorId},
                        {"displayName", actor ? actor->value("displayName") : QJsonValue()},
                        {"avatarUrl", actor ? actor->value("avatarUrl") : QJsonValue()}});
    }
    store.notifications.insert(id, notification);
    QJsonObject wire = notification;
    wire.remove("userId");
    wire.remove("seq");
    toUser(userId, "NotificationCreated", wire);
    toUser(userId, "NotificationCountsUpdated", notificationCounts(userId));
}

void Core::presenceChanged(const QString& userId, const QString& status)
{
    const QJsonObject payload{{"userId", userId},
                              {"status", status.isEmpty() ? userStatus(userId) : status}};
    for (const QString& serverId : serverIdsOf(userId))
        toServer(serverId, "PresenceChanged", payload);
    for (const QString& friendId : friendIdsOf(userId))
        toUser(friendId, "FriendPresenceChanged", payload);
}

void Core::profileChanged(const QString& userId)
{
    const QJsonObject* u = user(userId);
    if (!u)
        return;
    const QJsonObject payload{{"userId", userId},
                              {"displayName", u->value("displayName")},
                              {"avatarUrl", u->value("avatarUrl")},
                              {"username", u->value("username")}};
    QSet<QString> told{userId};
    toUser(userId, "UserProfileUpdated", payload);
    for (const QString& serverId : serverIdsOf(userId))
        toServer(serverId, "UserProfileUpdated", payload);
    for (const QString& friendId : friendIdsOf(userId)) {
        if (!told.contains(friendId)) {
            told.insert(friendId);
            toUser(friendId, "UserProfileUpdated", payload);
        }
    }
}

void Core::logModeration(const QString& serverId, const QString& actionType, const QString& actorId,
                         const QString& targetId, const QJsonValue& reason)
{
    const QString id = store.newId();
    store.moderationLogs.insert(id, QJsonObject{{"id", id},
                                                {"serverId", serverId},
                                                {"actionType", actionType},
                                                {"actorId", actorId},
                                                {"targetId", targetId},
                                                {"createdAt", clock.nowIso()},
                                                {"reason", reason},
                                                {"seq", double(store.nextSeq())}});
}

void Core::leaveVoice(const QString& userId)
{
    auto it = store.voice.find(userId);
    if (it == store.voice.end())
        return;
    const QJsonObject entry = it.value();
    store.voice.erase(it);
    const QString roomId = entry.value("roomId").toString();
    if (m_voiceEnded)
        m_voiceEnded(entry.value("scope").toString() + ':' + roomId, userId);
    if (entry.value("scope").toString() == "conversation") {
        const QJsonObject* c = conversation(roomId);
        if (c) {
            toConversation(*c, "ConversationVoiceStateChanged", [&](const QString&) {
                return QJsonObject{
                    {"action", "left"}, {"conversationId", roomId}, {"userId", userId}};
            });
        }
    } else {
        toServer(entry.value("serverId").toString(), "VoiceStateChanged",
                 QJsonObject{{"action", "left"}, {"channelId", roomId}, {"userId", userId}});
    }
}

void Core::endVoiceForMedia(const QString& room, const QString& userId)
{
    const auto it = store.voice.constFind(userId);
    if (it == store.voice.cend())
        return;
    // Only the state of that room: the person may already be in another one.
    if (it->value("scope").toString() + ':' + it->value("roomId").toString() == room)
        leaveVoice(userId);
}

void Core::removeMembership(const QString& serverId, const QString& userId)
{
    const QJsonObject* v = store.voice.contains(userId) ? &store.voice[userId] : nullptr;
    if (v && v->value("serverId").toString() == serverId)
        leaveVoice(userId);
    store.members.remove(Store::key(serverId, userId));
    if (m_realtime) {
        for (const QString& connection : m_realtime->connectionsOf(userId)) {
            m_realtime->removeFromGroup(connection, groups::server(serverId));
            for (const QJsonObject& c : channelsOf(serverId))
                m_realtime->removeFromGroup(connection, groups::channel(c.value("id").toString()));
        }
    }
}

void Core::deleteServer(const QString& serverId)
{
    const auto members = membersOf(serverId);
    for (const QJsonObject& m : members)
        toUser(m.value("userId").toString(), "ServerRemoved", QJsonObject{{"serverId", serverId}});
    for (const QJsonObject& m : members)
        removeMembership(serverId, m.value("userId").toString());
    QSet<QString> channelIds;
    for (const QJsonObject& c : channelsOf(serverId)) {
        channelIds.insert(c.value("id").toString());
        store.channels.remove(c.value("id").toString());
        store.overrides.remove("channel/" + c.value("id").toString());
    }
    auto removeWhere = [](Store::Table& table, const std::function<bool(const QJsonObject&)>& hit) {
        for (auto it = table.begin(); it != table.end();) {
            if (hit(it.value()))
                it = table.erase(it);
            else
                ++it;
        }
    };
    auto ofServer = [&](const QJsonObject& row) {
        return row.value("serverId").toString() == serverId;
    };
    for (const QJsonObject& c : Store::select(store.categories, ofServer))
        store.overrides.remove("category/" + c.value("id").toString());
    removeWhere(store.categories, ofServer);
    removeWhere(store.roles, ofServer);
    removeWhere(store.invites, ofServer);
    removeWhere(store.bans, ofServer);
    removeWhere(store.moderationLogs, ofServer);
    removeWhere(store.emojis, ofServer);
    removeWhere(store.messages, [&](const QJsonObject& m) {
        return channelIds.contains(m.value("channelId").toString());
    });
    removeWhere(store.readStates, [&](const QJsonObject& r) {
        return channelIds.contains(r.value("channelId").toString());
    });
    store.servers.remove(serverId);
}

} // namespace ls
