#include "host/HostApp.h"

#include "BuildConfig.h"
#include "host/AssetStore.h"
#include "host/ContentPolicy.h"
#include "host/CursorRest.h"
#include "host/IconImageProvider.h"
#include "host/LaunchArguments.h"
#include "host/MainWindow.h"
#include "host/PolicyNetwork.h"
#include "host/RendererChoice.h"
#include "host/SingleInstance.h"
#include "host/links/ExternalUrl.h"
#include "host/transfer/TransferCommands.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QPixmap>
#include <QQuickStyle>
#include <QTimer>
#include <cstdio>
#include <malloc.h>

void qml_register_types_Parlino();

Q_LOGGING_CATEGORY(lcHost, "parlino.host")

namespace parlino::host {

void registerQmlTypes()
{
    static const bool registered = [] {
        qml_register_types_Parlino();
        return true;
    }();
    Q_UNUSED(registered);
}

std::unique_ptr<QQmlEngine> createEngine()
{
    registerQmlTypes();
    // The style can only be chosen before the first engine loads QML; later engines inherit it.
    static const bool styled = [] {
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        return true;
    }();
    Q_UNUSED(styled);
    auto engine = std::make_unique<QQmlEngine>();
    // Our module from the resources, Qt's own from its installation; nothing beside the binary.
    engine->setImportPathList({QStringLiteral("qrc:/qt/qml"),
                               QLibraryInfo::path(QLibraryInfo::QmlImportsPath),
                               QStringLiteral("qrc:/qt-project.org/imports")});
    installContentPolicy(*engine, ContentPolicy::forBuild());
    engine->addImageProvider(QStringLiteral("icon"), new IconImageProvider);
    return engine;
}

void tuneFootprint()
{
    // Qt Quick packs small pictures (icons, avatars) into one atlas texture, 2048 wide by
    // default and allocated whole: 8 MiB at once, in the process itself with a software
    // OpenGL. Ours fit many times over in 512 x 512; more atlases follow when one is full.
    if (!qEnvironmentVariableIsSet("QSG_ATLAS_WIDTH") &&
        !qEnvironmentVariableIsSet("QSG_ATLAS_HEIGHT")) {
        qputenv("QSG_ATLAS_WIDTH", "512");
        qputenv("QSG_ATLAS_HEIGHT", "512");
    }
    // One malloc arena per thread leaves each with its own free pages; our threads (renderer,
    // network, D-Bus) allocate little, and two arenas hold the same for about 2 MiB less.
    mallopt(M_ARENA_MAX, 2);
    chooseRenderer();
}

QIcon applicationIcon()
{
    QIcon icon;
    for (const char* path : {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png"}) {
        if (auto asset = AssetStore::serve(QString::fromLatin1(path))) {
            QPixmap pixmap;
            if (pixmap.loadFromData(asset->bytes, "PNG"))
                icon.addPixmap(pixmap);
        }
    }
    return icon;
}

HostApp::HostApp(std::unique_ptr<Platform> platform, InterfaceFactory buildInterface,
                 QObject* parent)
    : QObject(parent)
    , m_platform(std::move(platform))
    , m_buildInterface(std::move(buildInterface))
{
    attachTransferCommands(m_bridge, m_platform ? m_platform->saveDialog.get() : nullptr,
                           TransferSettings::forBuild());
    attachLinkCommands(m_bridge);
    RestartHooks hooks;
    hooks.releaseInstance = [this] {
        if (m_instance)
            m_instance->release();
    };
    hooks.reclaimInstance = [this] {
        if (m_instance)
            m_instance->reclaim();
    };
    hooks.windowHidden = [] {
        QWindow* window = findWindow(QString::fromLatin1(kMainWindowLabel));
        return !window || !window->isVisible();
    };
    hooks.quit = [this] { quit(); };
    m_updater = std::make_unique<Updater>(m_updateNetwork, m_events, std::move(hooks),
                                          &UpdaterSettings::forBuild);
    m_updater->attachTo(m_bridge);
}

HostApp::~HostApp()
{
    // The root item belongs to the engine, the engine's views read the context.
    if (m_window)
        m_window->clearRoot();
    m_engine.reset();
    m_interface.reset();
    m_window.reset();
}

bool HostApp::buildInterface()
{
    m_engine = createEngine();
    if (m_buildInterface)
        m_interface = m_buildInterface(*this, *m_engine);
    return m_window->loadRoot(*m_engine);
}

void HostApp::requestRestart()
{
    if (std::exchange(m_restartQueued, true))
        return;
    QTimer::singleShot(0, this, [this] {
        m_restartQueued = false;
        restartInterface();
    });
}

void HostApp::restartInterface()
{
    m_window->clearRoot();
    m_engine.reset();
    m_interface.reset();
    if (!buildInterface())
        qCCritical(lcHost) << "[app] the interface could not be rebuilt";
}

std::optional<QString> HostApp::start(const QStringList& arguments)
{
    // Facilities are registered by the platform object handed to us; the window comes next.
    // Closing the window only hides it, so the last window "closing" must not end the process.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    m_window = std::make_unique<MainWindow>();
    m_cursorRest = std::make_unique<CursorRest>();
    // Decoded once: the process's icon when it set one, shared by the window and the tray.
    m_icon =
        QGuiApplication::windowIcon().isNull() ? applicationIcon() : QGuiApplication::windowIcon();
    m_window->setIcon(m_icon);
    connect(m_window.get(), &MainWindow::closeRequested, this, &HostApp::onWindowCloseRequested);
    // Before the interface, which pushes its state to the menu as it starts.
    if (auto error = setupTray())
        return error;
    // Before the interface is built: it reads them as it starts.
    m_deepLinks.setStartArguments(arguments);
    if (!buildInterface())
        return QStringLiteral("the root view could not be loaded");
    // The installer of this version waits to hear that it came up.
    reportStartedVersion();
    m_window->show();
    m_window->requestActivate();
    return startupStep(arguments);
}

std::optional<QString> HostApp::setupTray()
{
    // An icon that cannot be built ends start-up; a desktop with no status area to show it is
    // normal, and the client then runs without one (see hasTray()).
    TrayIcon* tray = m_platform->tray.get();
    if (tray)
        m_trayMenu = setup_tray(*tray, m_icon, QString::fromLatin1(build::kProductName));
    if (!m_trayMenu)
        return QStringLiteral("the tray could not be built");
    m_bridge.setSyncBody(QString::fromLatin1(CommandBridge::kSyncTrayMenuState),
                         [menu = m_trayMenu.get()](const CommandArgs& args) {
                             return sync_tray_menu_state(
                                 *menu, args.boolean(QStringLiteral("isAuthenticated")),
                                 args.string(QStringLiteral("presencePreference")));
                         });
    connect(tray, &TrayIcon::clicked, this, &HostApp::onTrayClicked);
    connect(tray, &TrayIcon::itemChosen, this, &HostApp::onTrayItemChosen);
    return std::nullopt;
}

std::optional<QString> HostApp::startupStep(const QStringList& arguments)
{
    // A development build leaves the desktop's link handler alone unless asked.
    DesktopEntries* entries = m_platform->desktopEntries.get();
    if (entries &&
        (!build::kDevelopment || arguments.contains(QLatin1String(kRegisterLinksArgument)))) {
        if (!entries->registerUrlScheme())
            qCWarning(lcHost) << "[app] the parlino: link handler could not be registered";
    }

    if (hasHiddenArgument(arguments)) {
        // Hidden without a tray, the window could never come back.
        if (!hasTray())
            qCInfo(lcHost) << "[app] no tray to come back from: starting shown";
        else if (QWindow* window = findWindow(QString::fromLatin1(kMainWindowLabel)))
            window->hide();
    }
    return std::nullopt;
}

void HostApp::acceptHandovers(SingleInstance& instance)
{
    m_instance = &instance;
    connect(&instance, &SingleInstance::argumentsReceived, this, &HostApp::onLaunchArguments);
}

void HostApp::quit()
{
    // Not QCoreApplication::quit(): that asks every window to close first, and ours only hides.
    QCoreApplication::exit(0);
}

bool HostApp::hasTray() const
{
    return m_platform->tray && m_platform->tray->isAvailable();
}

void HostApp::onWindowCloseRequested()
{
    // The window has hidden itself; with no tray to bring it back, that would leave an
    // unreachable process.
    if (!hasTray())
        quit();
}

void HostApp::onLaunchArguments(const QStringList& arguments)
{
    show_main_window();
    emit launchArgumentsReceived(arguments);
    m_deepLinks.deliver(arguments);
}

void HostApp::onTrayClicked()
{
    QWindow* window = findWindow(QString::fromLatin1(kMainWindowLabel));
    if (window && window->isVisible())
        window->hide();
    else
        show_main_window();
}

void HostApp::onTrayItemChosen(const QString& id)
{
    if (id == QLatin1String(kTrayShow)) {
        show_main_window();
    } else if (id == QLatin1String(kTrayQuit)) {
        // Whatever runs (a voice room too) ends with the process; the interface is not asked.
        quit();
    } else if (id == QLatin1String(kTrayLogout)) {
        // The item is enabled only while a user is signed in; the interface decides the rest.
        m_events.emitEvent(QString::fromLatin1(kTrayActionEvent),
                           HostEvents::trayAction(QStringLiteral("logout"), std::nullopt));
    } else if (const QString presence = presenceOfTrayItem(id); !presence.isEmpty()) {
        handle_presence_menu_action(presence);
    }
}

void HostApp::handle_presence_menu_action(const QString& presence)
{
    // The interface's next sync confirms the mark or puts it right.
    if (m_trayMenu)
        m_trayMenu->set_presence(presence);
    m_events.emitEvent(QString::fromLatin1(kTrayActionEvent),
                       HostEvents::trayAction(QStringLiteral("setPresence"), presence));
}

int run(int argc, char** argv, InterfaceFactory buildInterface, const PlatformFactory& makePlatform)
{
    tuneFootprint();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(build::kProductName));
    QApplication::setApplicationVersion(QString::fromLatin1(build::kVersion));
    QApplication::setOrganizationDomain(QString::fromLatin1(build::kAppId));
    QApplication::setWindowIcon(applicationIcon());

    const QStringList arguments = QCoreApplication::arguments();
    SingleInstance instance;
    if (!instance.claim(arguments))
        return 0;

    HostApp host(makePlatform(), std::move(buildInterface));
    // The instance listens until the event loop ends, so every later start reaches this window.
    host.acceptHandovers(instance);
    if (auto error = host.start(arguments)) {
        std::fprintf(stderr, "Parlino could not start: %s\n", qPrintable(*error));
        return 1;
    }

    return QApplication::exec();
}

} // namespace parlino::host
