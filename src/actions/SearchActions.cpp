#include "actions/SearchActions.h"

#include "service/rest/MessageApi.h"
#include "state/AppState.h"

namespace parlino::actions {

namespace messageApi = service::messageApi;

SearchActions::SearchActions(Scope scope)
    : m_scope(scope)
{}

QCoro::Task<service::Result<service::MessageSearchPage>>
SearchActions::search(QString channelId, QString query, std::optional<QString> authorId,
                      std::optional<QString> before)
{
    messageApi::SearchQuery criteria;
    criteria.q = std::move(query);
    criteria.authorId = std::move(authorId);
    criteria.beforeMessageId = std::move(before);
    co_return co_await messageApi::search(m_scope.api, channelId, criteria);
}

QCoro::Task<service::Result<QList<service::ChannelMessage>>> SearchActions::pins(QString channelId)
{
    co_return co_await messageApi::getPins(m_scope.api, channelId);
}

void SearchActions::jumpTo(const QString& serverId, const QString& channelId,
                           const QString& messageId)
{
    if (channelId.isEmpty() || messageId.isEmpty())
        return;
    m_scope.state.messages.queueJumpTarget(
        {serverId, channelId, messageId, state::JumpSource::Reply});
}

} // namespace parlino::actions
