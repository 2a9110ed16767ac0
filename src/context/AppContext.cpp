#include "context/AppContext.h"

#include "host/AssetStore.h"
#include "host/links/DeepLinkSource.h"
#include "realtime/notifications/NotificationBridge.h"
#include "service/Endpoints.h"
#include "state/settings/PresenceStore.h"
#include "state/settings/SettingsStore.h"
#include "state/storage/LocalStorage.h"
#include "state/storage/SessionStorage.h"
#include "state/storage/StorageKeys.h"
#include "views/notifications/NotificationText.h"
#include "voice/api/MediaStackLoader.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkInformation>
#include <QPointer>
#include <QTimer>
#include <QUrl>

Q_LOGGING_CATEGORY(lcContext, "parlino.context")

namespace parlino::context {

namespace {

realtime::HubClient::Wiring hubWiring(state::ServerStore& servers)
{
    realtime::HubClient::Wiring wiring;
    wiring.servers = &servers;
    return wiring;
}

state::AuthStorage authStorageOver(service::Session& session)
{
    // The tokens and the user record are one keychain record (see Session); a user write keeps
    // the tokens as they are.
    state::AuthStorage storage;
    storage.writeSession = [&session](const QString& access, const QString& refresh,
                                      const QString& userJson) {
        session.saveSession({access, refresh, QJsonDocument::fromJson(userJson.toUtf8()).object()});
    };
    storage.writeUser = [&session](const QString& userJson) {
        const QJsonObject user = QJsonDocument::fromJson(userJson.toUtf8()).object();
        session.saveSession({session.accessToken().value_or(QString()),
                             session.refreshToken().value_or(QString()), user});
    };
    storage.readUser = [&session] { return session.storedUserText(); };
    storage.hasAccessToken = [&session] { return session.accessToken().has_value(); };
    return storage;
}

actions::VoiceService::Setup voiceSetup(const Desktop& desktop)
{
    actions::VoiceService::Setup setup;
    setup.loadMedia = desktop.loadMediaStack ? desktop.loadMediaStack : [](QString* error) {
        return voice::MediaStackLoader::load(error);
    };
    setup.audio = desktop.voiceAudio;
    // A service on this machine hands out media addresses on loopback too.
    const QString host = QUrl(service::Endpoints::serviceOrigin()).host();
    setup.roomOptions.allowLoopbackMedia =
        host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
    setup.readSound = [](const QString& path) {
        const auto asset = host::AssetStore::serve(path);
        return asset ? asset->bytes : QByteArray();
    };
    setup.online = [] {
        const auto* info = QNetworkInformation::instance();
        // Without a backend nothing says otherwise.
        return !info || info->reachability() != QNetworkInformation::Reachability::Disconnected;
    };
    return setup;
}

std::unique_ptr<realtime::NotificationBridge> bridgeFor(const Desktop& desktop)
{
    if (!desktop.notifier)
        return nullptr;
    auto inBackground = desktop.inBackground ? desktop.inBackground : [] { return true; };
    return std::make_unique<realtime::NotificationBridge>(
        *desktop.notifier, std::move(inBackground), desktop.bringForward);
}

} // namespace

AppContext::AppContext(service::SecretStore& secrets, Desktop desktop, QObject* parent)
    : QObject(parent)
    , m_desktop(std::move(desktop))
    , m_session(secrets, m_network)
    , m_api(m_session, m_network)
    , m_state(authStorageOver(m_session))
    , m_hub(m_session, m_state.realtime, hubWiring(m_state.servers))
    , m_voice(m_api, m_state,
              m_desktop.voiceSettings ? *m_desktop.voiceSettings : state::SettingsStore::shared(),
              m_desktop.voiceLocalStorage ? *m_desktop.voiceLocalStorage
                                          : state::LocalStorage::shared(),
              m_desktop.voiceSessionStorage ? *m_desktop.voiceSessionStorage
                                            : state::SessionStorage::shared(),
              voiceSetup(m_desktop))
    , m_actions(actions::Scope{m_state, m_api, m_hub, m_voice})
    , m_reads(m_api, {&m_state.servers, &m_state.readState, &m_voice})
    , m_systemNotifications(bridgeFor(m_desktop))
    , m_router(realtime::HubEventContext{
          .messages = m_state.messages,
          .servers = m_state.servers,
          .conversations = m_state.conversations,
          .friends = m_state.friends,
          .readState = m_state.readState,
          .auth = m_state.auth,
          .notifications = m_state.notifications,
          .realtime = m_state.realtime,
          .reads = m_reads,
          .timers = m_timers,
          .voice = &m_voice,
          .systemNotification =
              [this](const state::ClientNotification& notification) {
                  if (m_systemNotifications)
                      m_systemNotifications->showSystemNotification(notification);
              },
          .leaveChannel = [this](const QString& channelId) { m_hub.leaveChannel(channelId); },
          .leaveServer = [this](const QString& serverId) { m_hub.leaveServer(serverId); },
          .showToast =
              [this](realtime::ToastKind kind, const QString& text) {
                  if (kind == realtime::ToastKind::Error)
                      m_state.toasts.error(text);
                  else
                      m_state.toasts.info(text);
              }})
    , m_views(m_state, m_actions)
{
    wireHub();
    wireSignOut();
    wireState();
    wireSystemNotifications();
    wirePushToTalk();
    wireVoice();
    m_actions.transfers().setSaveDialog(m_desktop.saveDialog);
    m_state.auth.initFromStorage();
    followSignInForPushToTalk();
    m_actions.tray().attach(m_desktop.tray);
    wireDeepLinks();
    // Before anything else is shown: the startup update gate.
    m_actions.updater().setHost(m_desktop.updater);
    m_actions.updater().runStartupGate();
}

AppContext::~AppContext()
{
    // The registration is dropped with the controller; the next interface registers again.
    m_pushToTalkWanted = false;
    ++m_pushToTalkStarts;
    // Requests still out would keep the coroutines awaiting them suspended for good once the
    // network goes. They end here as network failures while every store they may still write to
    // exists; whatever those coroutines start next fails at once. The client first, so a caller
    // waiting on a refresh sees the close before it could take the failed refresh for a sign-out.
    // The room goes without a leave: a restarted interface rejoins it from the resume record.
    m_voice.dropForRestart();
    m_api.close();
    m_session.close();
}

void AppContext::attach(QQmlEngine& engine)
{
    m_views.attach(engine);
}

void AppContext::wireHub()
{
    // Every hub event goes to the router; the hub keeps the handlers across reconnections.
    for (const QString& event : m_router.eventNames())
        m_hub.on(event,
                 [this, event](const QJsonArray& arguments) { m_router.handle(event, arguments); });
    m_hub.installSessionHooks();
    m_session.reloadInterface = [this] {
        if (m_desktop.restartInterface)
            m_desktop.restartInterface();
    };
    // A refresh stores a new session record; the signed-in user follows it.
    connect(&m_session, &service::Session::sessionSaved, &m_state.auth,
            &state::AuthStore::adoptStoredSession);
}

void AppContext::wireSignOut()
{
    m_state.auth.setSignOutSteps(
        {.leaveVoiceChannel = [this]() -> QCoro::Task<> { co_await m_voice.signOut(); },
         .stopHub = [this]() -> QCoro::Task<> { co_await m_hub.stopSignalR(); },
         .clearSession = [this] { m_session.clearSession(); },
         // The next user starts online, and no voice room is rejoined for them.
         .resetPresence =
             [this] {
                 state::PresenceStore::shared().reset();
                 m_voice.clearResumeRecord();
             },
         .resetRealtime =
             [this] {
                 m_state.realtime.reset();
                 m_state.notifications.reset();
             },
         .resetAllVoice = [this] { m_voice.reset(); }});
}

void AppContext::wireState()
{
    // The invite dialog needs the member lists of the servers the user may invite to.
    connect(&m_state.servers, &state::ServerStore::serversChanged, this,
            [this] { m_actions.servers().preloadInviteMembers(); });
    // A conversation stays selected while there are any.
    auto& workspace = m_state.workspace;
    const auto autoSelect = [this] { m_actions.workspace().autoSelectConversation(); };
    connect(&m_state.conversations, &state::ConversationStore::summariesChanged, this, autoSelect);
    connect(&workspace, &state::WorkspaceStore::selectedConversationIdChanged, this, autoSelect);
    connect(&workspace, &state::WorkspaceStore::selectedDirectContactChanged, this, autoSelect);
}

void AppContext::wireVoice()
{
    // Queued leaves go out when the machine is back online.
    if (QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged, this,
                [this](QNetworkInformation::Reachability reachability) {
                    if (reachability != QNetworkInformation::Reachability::Disconnected)
                        m_voice.flushPendingLeaves();
                });
    }
    // Once at interface start.
    m_voice.flushPendingLeaves();
}

void AppContext::wireDeepLinks()
{
    m_actions.deepLinks().setBringForward(m_desktop.bringForward);
    host::DeepLinkSource* source = m_desktop.deepLinks;
    if (!source)
        return;
    connect(source, &host::DeepLinkSource::linksOpened, this,
            [this](const QStringList& links) { m_actions.deepLinks().handleLinks(links); });
    // After the host's start-up step, which may hide the window that a link then brings back.
    QTimer::singleShot(0, this, [this, source = QPointer<host::DeepLinkSource>(source)] {
        if (source)
            m_actions.deepLinks().handleLinks(source->takeStartLinks());
    });
}

void AppContext::wireSystemNotifications()
{
    if (!m_systemNotifications)
        return;
    m_systemNotifications->init();
    m_systemNotifications->setMentionReader(
        [this](const state::ClientNotification& notification, const QString& text) {
            if (!views::holdsMentionTokens(text))
                return text;
            return views::readableMentions(
                text, views::notificationMentionDirectory(m_state.servers, notification.serverId));
        });
    // The bridge shows the window first; the interface then opens what was clicked.
    m_systemNotifications->setClickHandler([this](const state::NotificationTarget& target) {
        m_actions.notifications().openTarget(target);
    });
}

void AppContext::wirePushToTalk()
{
    m_actions.pushToTalk().setShortcuts(m_desktop.shortcuts);
    connect(&m_actions.pushToTalk(), &actions::PushToTalk::pushToTalkInputChanged,
            &m_actions.voice(), &actions::VoiceService::setPushToTalkInput);
    connect(&m_state.auth, &state::AuthStore::isAuthenticatedChanged, this,
            &AppContext::followSignInForPushToTalk);
}

void AppContext::followSignInForPushToTalk()
{
    const bool signedIn = m_state.auth.isAuthenticated();
    if (signedIn == m_pushToTalkWanted)
        return;
    m_pushToTalkWanted = signedIn;
    ++m_pushToTalkStarts;
    if (signedIn) {
        startPushToTalk();
        return;
    }
    if (auto release = std::exchange(m_releasePushToTalk, {}))
        release();
}

QCoro::Task<> AppContext::startPushToTalk()
{
    QPointer<AppContext> self(this);
    const quint64 start = m_pushToTalkStarts;
    actions::PushToTalk::Release release = co_await m_actions.pushToTalk().start();
    if (!self)
        co_return;
    // Signed out (or in again) while the first registration ran: this start is over.
    if (start != m_pushToTalkStarts) {
        co_await release();
        co_return;
    }
    m_releasePushToTalk = std::move(release);
}

} // namespace parlino::context
