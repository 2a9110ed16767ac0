#pragma once

// The service reads some events ask for. Each answers nothing on failure: the events that start
// them leave the stores alone then.

#include "service/records/ServerRecords.h"
#include "service/records/SocialRecords.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <optional>

namespace parlino::realtime {

class EventReads
{
public:
    virtual ~EventReads() = default;

    virtual QCoro::Task<std::optional<service::FriendsOverview>> friendsOverview() = 0;
    virtual QCoro::Task<std::optional<service::ConversationSummary>>
    conversationSummary(QString conversationId) = 0;
    // Refills the server's record and structure in the stores and answers its channels; on a
    // failed read nothing is stored.
    virtual QCoro::Task<std::optional<QList<service::Channel>>>
    loadServerSnapshot(QString serverId) = 0;
    // Fire and forget: failures are ignored.
    virtual void markNotificationRead(const QString& notificationId) = 0;
};

} // namespace parlino::realtime
