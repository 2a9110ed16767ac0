#pragma once

// The operations of one interface: each loads from the service and writes state. Owned by the
// context; called by view models, hub events and the host (tray, links, notification clicks).

#include "actions/AuthActions.h"
#include "actions/ConversationActions.h"
#include "actions/InviteDetailsCache.h"
#include "actions/LinkActions.h"
#include "actions/MemberListActions.h"
#include "actions/MessageActions.h"
#include "actions/NotificationActions.h"
#include "actions/ReactionActions.h"
#include "actions/SearchActions.h"
#include "actions/ServerActions.h"
#include "actions/SocialActions.h"
#include "actions/TransferActions.h"
#include "actions/VoiceRosters.h"
#include "actions/WorkspaceActions.h"

namespace parlino::actions {

class Actions
{
public:
    explicit Actions(Scope scope);
    Actions(const Actions&) = delete;
    Actions& operator=(const Actions&) = delete;

    AuthActions& auth() { return m_auth; }
    WorkspaceActions& workspace() { return m_workspace; }
    ConversationActions& conversations() { return m_conversations; }
    SocialActions& social() { return m_social; }
    ServerActions& servers() { return m_servers; }
    NotificationActions& notifications() { return m_notifications; }
    InviteDetailsCache& invites() { return m_invites; }
    MessageActions& messages() { return m_messages; }
    SearchActions& search() { return m_search; }
    ReactionActions& reactions() { return m_reactions; }
    TransferActions& transfers() { return m_transfers; }
    LinkActions& links() { return m_links; }
    MemberListActions& memberList() { return m_memberList; }
    // The voice session (for now the rosters, without rooms).
    VoiceRosters& voice() { return m_voice; }

private:
    VoiceRosters& m_voice;
    AuthActions m_auth;
    ServerActions m_servers;
    WorkspaceActions m_workspace;
    ConversationActions m_conversations;
    SocialActions m_social;
    NotificationActions m_notifications;
    InviteDetailsCache m_invites;
    // Before the messages, which upload and save through it.
    TransferActions m_transfers;
    MessageActions m_messages;
    SearchActions m_search;
    ReactionActions m_reactions;
    LinkActions m_links;
    MemberListActions m_memberList;
};

} // namespace parlino::actions
