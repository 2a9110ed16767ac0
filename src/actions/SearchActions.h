#pragma once

// Searching a text channel's history and listing its pinned messages, for the channel's side
// panels, and jumping the timeline to one of them. The answers go to the panel that asked: they
// are not kept in any store.

#include "actions/Scope.h"
#include "service/Result.h"
#include "service/records/MessageRecords.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <optional>

namespace parlino::actions {

class SearchActions
{
public:
    explicit SearchActions(Scope scope);

    // One page of results for `query` (sent as typed), by one author when given, older than
    // `before` when given. The service's own page size applies.
    QCoro::Task<service::Result<service::MessageSearchPage>> search(QString channelId,
                                                                    QString query,
                                                                    std::optional<QString> authorId,
                                                                    std::optional<QString> before);
    QCoro::Task<service::Result<QList<service::ChannelMessage>>> pins(QString channelId);

    // The channel's timeline shows the message, highlighted, once it has loaded around it.
    void jumpTo(const QString& serverId, const QString& channelId, const QString& messageId);

private:
    Scope m_scope;
};

} // namespace parlino::actions
