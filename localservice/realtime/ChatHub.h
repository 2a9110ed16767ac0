#pragma once

#include "hub/HubBackend.h"

namespace ls {

class Core;

// The hub's client methods and presence, over the service state. Membership is checked for
// every group join, so a connection only hears the rooms its user may see.
class ChatHub : public HubBackend
{
public:
    explicit ChatHub(Core& core)
        : m_core(core)
    {}

    std::optional<QString> authenticate(const QString& accessToken) override;
    HubCallResult invoke(const QString& userId, const QString& connectionId, const QString& method,
                         const QJsonArray& arguments) override;
    void connected(const QString& userId, const QString& connectionId) override;
    void disconnected(const QString& userId, const QString& connectionId) override;

private:
    Core& m_core;
};

} // namespace ls
