#include "realtime/GroupBook.h"

namespace parlino::realtime {

QString GroupStep::method() const
{
    switch (kind) {
    case Kind::LeaveChannel:
        return QStringLiteral("LeaveChannel");
    case Kind::LeaveConversation:
        return QStringLiteral("LeaveConversation");
    case Kind::LeaveServer:
        return QStringLiteral("LeaveServer");
    case Kind::JoinServer:
        return QStringLiteral("JoinServer");
    case Kind::JoinChannel:
        return QStringLiteral("JoinChannel");
    case Kind::JoinConversation:
        return QStringLiteral("JoinConversation");
    }
    return {};
}

void GroupBook::wantServer(const QString& serverId)
{
    if (!m_desiredServers.contains(serverId))
        m_desiredServers.append(serverId);
}

void GroupBook::unwantServer(const QString& serverId)
{
    m_desiredServers.removeAll(serverId);
}

void GroupBook::forgetServer(const QString& serverId)
{
    m_desiredServers.removeAll(serverId);
    m_joinedServers.removeAll(serverId);
}

bool GroupBook::unwantChannel(const QString& channelId)
{
    if (m_desiredChannel == channelId)
        m_desiredChannel.reset();
    return m_joinedChannel == channelId;
}

bool GroupBook::unwantConversation(const QString& conversationId)
{
    if (m_desiredConversation == conversationId)
        m_desiredConversation.reset();
    return m_joinedConversation == conversationId;
}

void GroupBook::clearJoined()
{
    m_joinedServers.clear();
    m_joinedChannel.reset();
    m_joinedConversation.reset();
}

void GroupBook::clearDesired()
{
    m_desiredServers.clear();
    m_desiredChannel.reset();
    m_desiredConversation.reset();
}

std::optional<GroupStep> GroupBook::nextStep() const
{
    using Kind = GroupStep::Kind;
    if (m_joinedChannel && m_joinedChannel != m_desiredChannel)
        return GroupStep{Kind::LeaveChannel, *m_joinedChannel};
    if (m_joinedConversation && m_joinedConversation != m_desiredConversation)
        return GroupStep{Kind::LeaveConversation, *m_joinedConversation};
    for (const QString& id : m_joinedServers) {
        if (!m_desiredServers.contains(id))
            return GroupStep{Kind::LeaveServer, id};
    }
    for (const QString& id : m_desiredServers) {
        if (!m_joinedServers.contains(id))
            return GroupStep{Kind::JoinServer, id};
    }
    if (m_desiredChannel && m_joinedChannel != m_desiredChannel)
        return GroupStep{Kind::JoinChannel, *m_desiredChannel};
    if (m_desiredConversation && m_joinedConversation != m_desiredConversation)
        return GroupStep{Kind::JoinConversation, *m_desiredConversation};
    return std::nullopt;
}

void GroupBook::complete(const GroupStep& step)
{
    using Kind = GroupStep::Kind;
    switch (step.kind) {
    case Kind::LeaveChannel:
        if (m_joinedChannel == step.id)
            m_joinedChannel.reset();
        break;
    case Kind::LeaveConversation:
        if (m_joinedConversation == step.id)
            m_joinedConversation.reset();
        break;
    case Kind::LeaveServer:
        m_joinedServers.removeAll(step.id);
        break;
    case Kind::JoinServer:
        if (!m_joinedServers.contains(step.id))
            m_joinedServers.append(step.id);
        break;
    case Kind::JoinChannel:
        m_joinedChannel = step.id;
        break;
    case Kind::JoinConversation:
        m_joinedConversation = step.id;
        break;
    }
}

} // namespace parlino::realtime
