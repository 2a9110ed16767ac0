#pragma once

#include "actions/ServerSnapshot.h"
#include "realtime/events/EventReads.h"

namespace parlino::actions {

using realtime::EventReads;

// The event reads through the shared client's background rules: a read that fails, even for want
// of a session, leaves the stores alone and never signs the user out.
class RestEventReads : public EventReads
{
public:
    RestEventReads(service::ApiClient& api, ServerSnapshotTargets targets);

    QCoro::Task<std::optional<service::FriendsOverview>> friendsOverview() override;
    QCoro::Task<std::optional<service::ConversationSummary>>
    conversationSummary(QString conversationId) override;
    QCoro::Task<std::optional<QList<service::Channel>>>
    loadServerSnapshot(QString serverId) override;
    void markNotificationRead(const QString& notificationId) override;

private:
    QPointer<service::ApiClient> m_api;
    ServerSnapshotTargets m_targets;
};

} // namespace parlino::actions
