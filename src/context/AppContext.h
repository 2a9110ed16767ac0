#pragma once

// One interface: the session, the REST client, every container, the hub and its event handlers,
// the voice session and the actions, wired together here and nowhere else. Restarting the
// interface drops this object and builds a new one from storage, so nothing of the old
// interface survives it.

#include "actions/Actions.h"
#include "actions/RestEventReads.h"
#include "actions/VoiceService.h"
#include "realtime/HubClient.h"
#include "realtime/events/EventTimers.h"
#include "realtime/events/HubEventRouter.h"
#include "service/ApiClient.h"
#include "service/SecretStore.h"
#include "service/Session.h"
#include "state/AppState.h"
#include "views/common/ViewContext.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <functional>
#include <memory>

class QQmlEngine;

namespace parlino::host {
class GlobalShortcuts;
class DeepLinkSource;
class Notifier;
class SaveDialog;
} // namespace parlino::host
namespace parlino::realtime {
class NotificationBridge;
}
namespace parlino::state {
class LocalStorage;
class SessionStorage;
class SettingsStore;
} // namespace parlino::state

namespace parlino::context {

// What an interface needs from the desktop around it. Without a notifier no desktop notifications
// are shown.
struct Desktop
{
    host::Notifier* notifier = nullptr;
    // Where downloads ask for a path; without one no attachment can be saved.
    host::SaveDialog* saveDialog = nullptr;
    // The global-shortcut facility push-to-talk registers with; without one it is unsupported.
    host::GlobalShortcuts* shortcuts = nullptr;
    // Whether the user is looking elsewhere (the main window hidden, minimized or inactive).
    std::function<bool()> inBackground;
    // Shows the main window before a clicked notification opens its target.
    std::function<void()> bringForward;
    // The host's updater; without it the startup gate stays closed.
    actions::UpdaterHost updater;
    // The `parlino:` links the process started with and those handed over later.
    host::DeepLinkSource* deepLinks = nullptr;
    // Asks the host to rebuild the interface.
    std::function<void()> restartInterface;
    // The host's tray menu; without it (outside the desktop host) there is no tray to follow.
    actions::TrayLink tray;
    // The process's sound: the sound card unless told otherwise (tests run on a tone).
    voice::AudioSetup voiceAudio;
    // Where the media stack comes from; without one, the module beside the program.
    std::function<voice::MediaStack*(QString* error)> loadMediaStack;
    // The voice session's own settings and storage (two clients in one test process); without
    // them the process's.
    state::SettingsStore* voiceSettings = nullptr;
    state::LocalStorage* voiceLocalStorage = nullptr;
    state::SessionStorage* voiceSessionStorage = nullptr;
};

class AppContext : public QObject
{
    Q_OBJECT

public:
    explicit AppContext(service::SecretStore& secrets, Desktop desktop = {},
                        QObject* parent = nullptr);
    ~AppContext() override;

    // The views `engine` loads reach this interface.
    void attach(QQmlEngine& engine);

    bool authenticated() const { return m_state.auth.isAuthenticated(); }
    QNetworkAccessManager& network() { return m_network; }
    service::Session& session() { return m_session; }
    service::ApiClient& api() { return m_api; }
    state::AppState& state() { return m_state; }
    actions::Actions& actions() { return m_actions; }
    realtime::HubClient& hub() { return m_hub; }
    realtime::HubEventRouter& hubEvents() { return m_router; }
    actions::VoiceService& voice() { return m_voice; }
    views::ViewContext& views() { return m_views; }
    realtime::NotificationBridge* systemNotifications() { return m_systemNotifications.get(); }

private:
    void wireHub();
    void wireSignOut();
    void wireState();
    void wireSystemNotifications();
    void wirePushToTalk();
    // The push-to-talk registration exists exactly while a user is signed in.
    void followSignInForPushToTalk();
    QCoro::Task<> startPushToTalk();
    void wireVoice();
    void wireDeepLinks();

    Desktop m_desktop;
    QNetworkAccessManager m_network;
    service::Session m_session;
    service::ApiClient m_api;
    state::AppState m_state;
    realtime::HubClient m_hub;
    actions::VoiceService m_voice;
    actions::Actions m_actions;
    actions::RestEventReads m_reads;
    realtime::QtEventTimers m_timers;
    std::unique_ptr<realtime::NotificationBridge> m_systemNotifications;
    realtime::HubEventRouter m_router;
    views::ViewContext m_views;
    bool m_pushToTalkWanted = false;
    quint64 m_pushToTalkStarts = 0;
    actions::PushToTalk::Release m_releasePushToTalk;
};

} // namespace parlino::context
