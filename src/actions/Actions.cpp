#include "actions/Actions.h"

#include "state/AppState.h"
#include "state/settings/SettingsStore.h"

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
    , m_presence(scope)
    , m_tray(scope, m_presence)
    , m_pushToTalk(state::SettingsStore::shared())
    , m_deepLinks(scope, m_auth, m_servers)
    , m_updater(scope.state)
    , m_profiles(scope)
    , m_members(scope, m_servers, m_conversations, m_profiles)
    , m_memberList(scope)
{
    m_invites.setApi(&scope.api);
}

} // namespace parlino::actions
