#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace parlino::realtime {

// One hub group invocation that brings the joined groups closer to the wanted ones.
struct GroupStep
{
    enum class Kind {
        LeaveChannel,
        LeaveConversation,
        LeaveServer,
        JoinServer,
        JoinChannel,
        JoinConversation
    };
    Kind kind;
    QString id;

    // The hub method, e.g. "JoinServer".
    QString method() const;
    bool operator==(const GroupStep&) const = default;
};

// Which hub groups the client wants (any number of servers, at most one text channel, at most one
// conversation) and which it has joined on the current connection. Wishes outlive connections;
// the joined side describes only the current one.
class GroupBook
{
public:
    void wantServer(const QString& serverId);
    void unwantServer(const QString& serverId);
    // Drops the server from both sides: without a connection nothing needs leaving.
    void forgetServer(const QString& serverId);
    void wantChannel(const QString& channelId) { m_desiredChannel = channelId; }
    // Clears the wish when it names this channel; true when the channel is joined (and so needs
    // leaving).
    bool unwantChannel(const QString& channelId);
    void wantConversation(const QString& conversationId) { m_desiredConversation = conversationId; }
    bool unwantConversation(const QString& conversationId);

    void clearJoined();
    void clearDesired();

    // The next invocation to send, in this order: leave the stale channel, the stale
    // conversation, each stale server; join each wanted server, the channel, the conversation.
    // Nothing when the joined side matches the wanted side.
    std::optional<GroupStep> nextStep() const;
    // Records a completed invocation.
    void complete(const GroupStep& step);

    const QStringList& desiredServers() const { return m_desiredServers; }
    const QStringList& joinedServers() const { return m_joinedServers; }
    const std::optional<QString>& desiredChannel() const { return m_desiredChannel; }
    const std::optional<QString>& joinedChannel() const { return m_joinedChannel; }
    const std::optional<QString>& desiredConversation() const { return m_desiredConversation; }
    const std::optional<QString>& joinedConversation() const { return m_joinedConversation; }

private:
    // Lists keep the order of the wishes, so servers are joined in the order they were visited.
    QStringList m_desiredServers;
    QStringList m_joinedServers;
    std::optional<QString> m_desiredChannel;
    std::optional<QString> m_joinedChannel;
    std::optional<QString> m_desiredConversation;
    std::optional<QString> m_joinedConversation;
};

} // namespace parlino::realtime
