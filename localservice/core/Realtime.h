#pragma once

#include <QJsonArray>
#include <QString>
#include <QStringList>

namespace ls {

// What the service needs from the hub transport: groups and delivery of events.
class Realtime
{
public:
    virtual ~Realtime() = default;
    virtual void addToGroup(const QString& connectionId, const QString& group) = 0;
    virtual void removeFromGroup(const QString& connectionId, const QString& group) = 0;
    virtual void sendToGroup(const QString& group, const QString& event,
                             const QJsonArray& arguments) = 0;
    virtual void sendToUser(const QString& userId, const QString& event,
                            const QJsonArray& arguments) = 0;
    virtual void sendToAll(const QString& event, const QJsonArray& arguments) = 0;
    virtual void dropAllConnections() = 0;
    virtual QStringList connectionsOf(const QString& userId) const = 0;
};

namespace groups {
inline QString server(const QString& id)
{
    return "server:" + id;
}
inline QString channel(const QString& id)
{
    return "channel:" + id;
}
inline QString conversation(const QString& id)
{
    return "conversation:" + id;
}
} // namespace groups

} // namespace ls
