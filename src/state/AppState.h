#pragma once

// Every container of one interface, built together and dropped together: nothing outside this
// holds interface state. Restarting the interface builds a new one from storage.

#include "state/AuthStore.h"
#include "state/ConversationStore.h"
#include "state/DeepLinkStore.h"
#include "state/FriendsStore.h"
#include "state/LinkOpenStore.h"
#include "state/MemberPopoutStore.h"
#include "state/MessageStore.h"
#include "state/ProfileCardStore.h"
#include "state/ReadStateStore.h"
#include "state/RealtimeStore.h"
#include "state/ServerStore.h"
#include "state/ToastStore.h"
#include "state/UpdateGateStore.h"
#include "state/VoiceStore.h"
#include "state/WorkspaceStore.h"
#include "state/notifications/NotificationStore.h"

namespace parlino::state {

class AppState
{
public:
    explicit AppState(AuthStorage authStorage)
        : auth(std::move(authStorage))
    {
        auth.setStores({&messages, &servers, &readState, &friends, &conversations, &workspace});
    }
    AppState(const AppState&) = delete;
    AppState& operator=(const AppState&) = delete;

    ServerStore servers;
    MessageStore messages;
    ConversationStore conversations;
    FriendsStore friends;
    ReadStateStore readState;
    WorkspaceStore workspace;
    MemberPopoutStore memberPopout;
    ProfileCardStore profileCard;
    LinkOpenStore linkOpen;
    DeepLinkStore deepLinks;
    RealtimeStore realtime;
    NotificationStore notifications;
    ToastStore toasts;
    VoiceStore voice;
    UpdateGateStore updateGate;
    AuthStore auth;
};

} // namespace parlino::state
