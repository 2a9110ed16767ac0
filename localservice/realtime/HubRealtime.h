/*
 * Adapts HubServer to the core's Realtime interface, so the core can send events and manage groups
 * without depending on the hub transport type.
 */
#pragma once

#include "core/Realtime.h"

namespace ls {

class HubServer;

// Delivers the service's events through the hub transport.
class HubRealtime : public Realtime
{
public:
    explicit HubRealtime(HubServer& hub)
        : m_hub(hub)
    {}

    void addToGroup(const QString& connectionId, const QString& group) override;
    void removeFromGroup(const QString& connectionId, const QString& group) override;
    void sendToGroup(const QString& group, const QString& event,
                     const QJsonArray& arguments) override;
    void sendToUser(const QString& userId, const QString& event,
                    const QJsonArray& arguments) override;
    void sendToAll(const QString& event, const QJsonArray& arguments) override;
    void dropAllConnections() override;
    QStringList connectionsOf(const QString& userId) const override;

private:
    // This is a reference, not a copy, so the HubServer must outlive this object. In main, hub is
    // declared before realtime and so is destroyed after it.
    HubServer& m_hub;
};

} // namespace ls
