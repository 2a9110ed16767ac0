/*
 * Answers the hub's client calls using the service core. Tokens of platform-banned users are
 * refused. Each join or typing call is checked against server membership, channel permissions or
 * conversation membership before the connection is added to a group or an event is sent.
 * Connection and disconnection update presence only when the user's first connection opens or last
 * connection closes.
 */
#include "realtime/ChatHub.h"

#include "core/Core.h"

namespace ls {

std::optional<QString> ChatHub::authenticate(const QString& accessToken)
{
    // An empty id means the token did not authenticate. A user flagged platformBanned is refused
    // even when the token itself is valid.
    const QString userId = m_core.authenticate(accessToken);
    if (userId.isEmpty() || m_core.user(userId)->value("platformBanned").toBool())
        return std::nullopt;
    return userId;
}

HubCallResult ChatHub::invoke(const QString& userId, const QString& connectionId,
                              const QString& method, const QJsonArray& arguments)
{
    Realtime* hub = m_core.realtime();
    // Ping is answered before the hub and argument checks, so it succeeds even with no realtime
    // set.
    if (method == "Ping")
        return HubCallResult::success();
    if (!hub)
        return HubCallResult::failure("The hub is not available.");
    // Every other method, known or not, must pass exactly one string. For example, "Foo" called
    // with no arguments gets "Foo takes one id." rather than the unknown-method reply.
    if (arguments.size() != 1 || !arguments.at(0).isString())
        return HubCallResult::failure(method + " takes one id.");
    const QString id = arguments.at(0).toString();
    const QJsonObject* u = m_core.user(userId);
    if (!u)
        return HubCallResult::failure("The user could not be loaded.");

    if (method == "JoinServer") {
        // Membership is required to join a server's group, and a failed check reads "Server not
        // found." so a server's existence is not revealed.
        if (!m_core.member(id, userId))
            return HubCallResult::failure("Server not found.");
        hub->addToGroup(connectionId, groups::server(id));
        return HubCallResult::success();
    }
    if (method == "LeaveServer") {
        // The leave methods do no permission check, because removing a connection from a group
        // grants nothing.
        hub->removeFromGroup(connectionId, groups::server(id));
        return HubCallResult::success();
    }
    if (method == "JoinChannel" || method == "StartTyping") {
        // Both channel methods first need ViewChannel, and a failure reports "not found".
        // StartTyping also needs SendMessages before TypingStarted is sent to the channel's group.
        if (!m_core.hasChannelPermission(id, userId, "ViewChannel"))
            return HubCallResult::failure("Channel not found.");
        if (method == "JoinChannel") {
            hub->addToGroup(connectionId, groups::channel(id));
            return HubCallResult::success();
        }
        if (!m_core.hasChannelPermission(id, userId, "SendMessages"))
            return HubCallResult::failure("You cannot send messages here.");
        hub->sendToGroup(groups::channel(id), "TypingStarted",
                         QJsonArray{QJsonObject{{"channelId", id},
                                                {"userId", userId},
                                                {"displayName", u->value("displayName")},
                                                {"username", u->value("username")}}});
        return HubCallResult::success();
    }
    if (method == "LeaveChannel") {
        hub->removeFromGroup(connectionId, groups::channel(id));
        return HubCallResult::success();
    }
    if (method == "JoinConversation" || method == "StartConversationTyping") {
        const QJsonObject* c = m_core.conversation(id);
        // A conversation counts only if the caller's id is in its memberIds. Typing in a
        // conversation needs no further permission.
        if (!c || !c->value("memberIds").toArray().contains(userId))
            return HubCallResult::failure("Conversation not found.");
        if (method == "JoinConversation") {
            hub->addToGroup(connectionId, groups::conversation(id));
            return HubCallResult::success();
        }
        hub->sendToGroup(groups::conversation(id), "ConversationTypingStarted",
                         QJsonArray{QJsonObject{{"conversationId", id},
                                                {"userId", userId},
                                                {"username", u->value("username")},
                                                {"displayName", u->value("displayName")}}});
        return HubCallResult::success();
    }
    if (method == "LeaveConversation") {
        hub->removeFromGroup(connectionId, groups::conversation(id));
        return HubCallResult::success();
    }
    return HubCallResult::failure("Unknown method " + method + ".");
}

// The list is taken without the current connection. An empty result means this is the user's only
// connection, so presence becomes the stored status, or "online" when there is none.
void ChatHub::connected(const QString& userId, const QString& connectionId)
{
    Realtime* hub = m_core.realtime();
    const QJsonObject* u = m_core.user(userId);
    if (!hub || !u)
        return;
    // Only a user's first connection changes what others see.
    QStringList others = hub->connectionsOf(userId);
    others.removeAll(connectionId);
    if (others.isEmpty())
        m_core.presenceChanged(userId, u->value("status").toString("online"));
}

// Pinned presence is never changed by disconnects. Otherwise a user is marked offline only when no
// connection other than this one remains.
void ChatHub::disconnected(const QString& userId, const QString& connectionId)
{
    Realtime* hub = m_core.realtime();
    if (!hub || !m_core.user(userId) || m_core.user(userId)->value("presencePinned").toBool())
        return;
    QStringList others = hub->connectionsOf(userId);
    others.removeAll(connectionId);
    if (others.isEmpty())
        m_core.presenceChanged(userId, "offline");
}

} // namespace ls
