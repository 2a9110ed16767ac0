/*
 * Implements each Realtime call by passing it straight on to the HubServer given at construction,
 * with the same arguments. Group membership, delivery and connection lookups therefore behave
 * exactly as the hub does, with no state kept here.
 */
#include "realtime/HubRealtime.h"

#include "hub/HubServer.h"

namespace ls {

void HubRealtime::addToGroup(const QString& connectionId, const QString& group)
{
    m_hub.addToGroup(connectionId, group);
}

void HubRealtime::removeFromGroup(const QString& connectionId, const QString& group)
{
    m_hub.removeFromGroup(connectionId, group);
}

void HubRealtime::sendToGroup(const QString& group, const QString& event,
                              const QJsonArray& arguments)
{
    m_hub.sendToGroup(group, event, arguments);
}

void HubRealtime::sendToUser(const QString& userId, const QString& event,
                             const QJsonArray& arguments)
{
    m_hub.sendToUser(userId, event, arguments);
}

void HubRealtime::sendToAll(const QString& event, const QJsonArray& arguments)
{
    m_hub.sendToAll(event, arguments);
}

void HubRealtime::dropAllConnections()
{
    m_hub.dropAllConnections();
}

// Which connections are listed, and whether a closing connection still appears, depends entirely
// on HubServer.
QStringList HubRealtime::connectionsOf(const QString& userId) const
{
    return m_hub.connectionsOf(userId);
}

} // namespace ls
