#pragma once

// The operations of one interface: each loads from the service and writes state. Owned by the
// context; called by view models, hub events and the host (tray, links, notification clicks).

#include "actions/AuthActions.h"
#include "actions/ConversationActions.h"
#include "actions/DeepLinkActions.h"
#include "actions/InviteDetailsCache.h"
#include "actions/LinkActions.h"
#include "actions/MemberActions.h"
#include "actions/MemberListActions.h"
#include "actions/MessageActions.h"
#include "actions/NotificationActions.h"
#include "actions/PresenceActions.h"
#include "actions/ProfileActions.h"
#include "actions/PushToTalk.h"
#include "actions/ReactionActions.h"
#include "actions/SearchActions.h"
#include "actions/ServerActions.h"
#include "actions/SocialActions.h"
#include "actions/TransferActions.h"
#include "actions/TrayActions.h"
#include "actions/UpdaterActions.h"
#include "actions/VoiceService.h"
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
    PresenceActions& presence() { return m_presence; }
    // The desktop host's tray; the context attaches it to the host.
    TrayActions& tray() { return m_tray; }
    // The global push-to-talk shortcut; the context starts it while the user is signed in.
    PushToTalk& pushToTalk() { return m_pushToTalk; }
    DeepLinkActions& deepLinks() { return m_deepLinks; }
    UpdaterActions& updater() { return m_updater; }
    ProfileActions& profiles() { return m_profiles; }
    MemberActions& members() { return m_members; }
    MemberListActions& memberList() { return m_memberList; }
    // The voice session (for now the rosters, without rooms).
    VoiceService& voice() { return m_voice; }

private:
    VoiceService& m_voice;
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
    PresenceActions m_presence;
    TrayActions m_tray;
    PushToTalk m_pushToTalk;
    DeepLinkActions m_deepLinks;
    UpdaterActions m_updater;
    ProfileActions m_profiles;
    MemberActions m_members;
    MemberListActions m_memberList;
};

} // namespace parlino::actions
