#include "actions/Actions.h"

#include "state/AppState.h"

namespace parlino::actions {

Actions::Actions(Scope scope)
    : m_voice(scope.voice)
    , m_auth(scope.state.auth)
    , m_servers(scope)
    , m_workspace(scope, m_servers)
    , m_conversations(scope, m_workspace)
    , m_social(scope, m_conversations)
    , m_notifications(scope, m_servers, m_workspace)
    , m_messages(scope, m_transfers)
    , m_search(scope)
    , m_reactions(scope)
    , m_links(scope.state)
    , m_memberList(scope)
{
    m_invites.setApi(&scope.api);
}

} // namespace parlino::actions
