/*
 * Declares the per-interface root that owns the network manager, session, REST client, stores,
 * realtime hub and event router as plain members and hands them out by reference. The constructor
 * wires them: every router event name is registered on the hub, the auth store gets the stores and
 * sign-out steps, and each saved session is adopted by the auth store. The last constructed
 * context becomes current and is what QML receives through create; the destructor closes the
 * client, then the session, before the members are destroyed.
 */
#pragma once

#include "realtime/HubClient.h"
#include "realtime/RealtimeStore.h"
#include "realtime/events/EventTimers.h"
#include "realtime/events/HubEventRouter.h"
#include "realtime/events/RestEventReads.h"
#include "realtime/events/TypingStore.h"
#include "realtime/notifications/NotificationStore.h"
#include "service/ApiClient.h"
#include "service/SecretStore.h"
#include "service/Session.h"
#include "stores/AuthStore.h"
#include "stores/ConversationStore.h"
#include "stores/FriendsStore.h"
#include "stores/LinkOpenStore.h"
#include "stores/MemberPopoutStore.h"
#include "stores/MessageStore.h"
#include "stores/ProfileCardStore.h"
#include "stores/ReadStateStore.h"
#include "stores/ServerStore.h"
#include "stores/WorkspaceStore.h"
#include "views/workspace/VoiceRosters.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <functional>

class QQmlEngine;
class QJSEngine;

namespace parlino::views {

// Everything that lives for one lifetime of the interface: the session, the REST client and every
// store. Restarting the interface drops this object and builds a new one from storage, so no
// state of the old interface survives it. Views reach it as the `App` singleton.
class AppContext : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(App)
    QML_SINGLETON
    Q_PROPERTY(bool authenticated READ authenticated NOTIFY authenticatedChanged)

public:
    // Builds the members in declaration order over the given secret store, wires them, reads the
    // stored session through the auth store and becomes the current context.
    AppContext(service::SecretStore& secrets, QObject* parent = nullptr);
    // Clears the workspace links only if this context still owns them, then closes the client and
    // session so pending requests end while the stores still exist.
    ~AppContext() override;

    // The most recently constructed context, or null once that one has been destroyed, even if an
    // older one still lives.
    static AppContext* current();
    // QML singleton factory: gives the current context C++ ownership so the engine never deletes
    // it; with none current it builds a detached context parented to the engine over a static
    // in-memory secret store.
    static AppContext* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    // Follows the auth store; authenticatedChanged is forwarded from its isAuthenticatedChanged.
    bool authenticated() const { return m_auth.isAuthenticated(); }

    QNetworkAccessManager& network() { return m_network; }
    service::Session& session() { return m_session; }
    service::ApiClient& api() { return m_api; }
    state::AuthStore& auth() { return m_auth; }
    state::ServerStore& servers() { return m_servers; }
    state::MessageStore& messages() { return m_messages; }
    state::ConversationStore& conversations() { return m_conversations; }
    state::FriendsStore& friends() { return m_friends; }
    state::ReadStateStore& readState() { return m_readState; }
    state::WorkspaceStore& workspace() { return m_workspace; }
    state::MemberPopoutStore& memberPopout() { return m_memberPopout; }
    state::ProfileCardStore& profileCard() { return m_profileCard; }
    state::LinkOpenStore& linkOpen() { return m_linkOpen; }
    realtime::RealtimeStore& realtime() { return m_realtime; }
    realtime::HubClient& hub() { return m_hub; }
    realtime::NotificationStore& notifications() { return m_notifications; }
    realtime::TypingStore& typing() { return m_typing; }
    realtime::HubEventRouter& hubEvents() { return m_router; }
    VoiceRosters& voiceRosters() { return m_voiceRosters; }

    // Asks the host to rebuild the interface; the host connects this once.
    std::function<void()> restartInterface;

signals:
    void authenticatedChanged();

private:
    // Points the process-wide workspace links at this context's hub and records this context as
    // their owner.
    void installRealtimeLinks();

    // Members are built top to bottom and destroyed in reverse, so this order is load-bearing: the
    // session and client take the network manager, and the router, built last, refers to nearly
    // every member above, m_reads and m_timers included.
    QNetworkAccessManager m_network;
    service::Session m_session;
    service::ApiClient m_api;
    state::ServerStore m_servers;
    state::MessageStore m_messages;
    state::ConversationStore m_conversations;
    state::FriendsStore m_friends;
    state::ReadStateStore m_readState;
    state::WorkspaceStore m_workspace;
    state::MemberPopoutStore m_memberPopout;
    state::ProfileCardStore m_profileCard;
    state::LinkOpenStore m_linkOpen;
    // Built from the session alone; the stores it clears on sign-out are handed over later in the
    // constructor body.
    state::AuthStore m_auth;
    realtime::RealtimeStore m_realtime;
    // Takes the session, the realtime store and a wiring that points at m_servers, so all three
    // are declared above it.
    realtime::HubClient m_hub;
    realtime::NotificationStore m_notifications;
    realtime::TypingStore m_typing;
    // Built from the REST client; m_reads and m_router, declared below, both hold a pointer to it.
    VoiceRosters m_voiceRosters;
    realtime::RestEventReads m_reads;
    realtime::QtEventTimers m_timers;
    realtime::HubEventRouter m_router;
};

} // namespace parlino::views
