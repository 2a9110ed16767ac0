#include "host/platform/Platform.h"

#include "BuildConfig.h"
#include "host/platform/fake/FakeGlobalShortcuts.h"
#include "host/platform/fake/FakeNotifier.h"
#include "host/platform/fake/FakeSaveDialog.h"
#include "host/platform/fake/FakeTrayIcon.h"
#include "host/platform/linux/FileSaveDialog.h"
#include "host/platform/linux/FreedesktopNotifier.h"
#include "host/platform/linux/PortalGlobalShortcuts.h"
#include "host/platform/linux/SystemTrayIcon.h"
#include "host/platform/linux/X11GlobalShortcuts.h"
#include "host/platform/linux/XdgDesktopEntries.h"

#include <QCoreApplication>
#include <QtGlobal>

namespace parlino::host {

namespace {

// In a Wayland session a key grab reaches only XWayland's windows, not the whole desktop: there
// the portal is the only global way.
std::unique_ptr<GlobalShortcuts> nativeShortcuts()
{
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return std::make_unique<PortalGlobalShortcuts>();
    return std::make_unique<X11GlobalShortcuts>();
}

} // namespace

// Only the Linux layers exist. A macOS build needs its own notifier here (user notifications with
// a permission request and a category carrying the open action); it cannot be built or tested on
// the Linux build machine, so none is provided yet.
std::unique_ptr<Platform> Platform::native()
{
    auto platform = std::make_unique<Platform>();
    platform->tray = std::make_unique<SystemTrayIcon>();
    platform->secrets =
        std::make_unique<service::KeychainSecretStore>(QString::fromLatin1(build::kAppId));
    platform->notifier = std::make_unique<FreedesktopNotifier>();
    platform->saveDialog = std::make_unique<FileSaveDialog>();
    platform->shortcuts = nativeShortcuts();
    const XdgDirs dirs = XdgDirs::fromEnvironment();
    platform->desktopEntries = std::make_unique<XdgDesktopEntries>(
        dirs, launcherPath(dirs, QCoreApplication::applicationFilePath()));
    return platform;
}

std::unique_ptr<Platform> Platform::fake()
{
    auto platform = std::make_unique<Platform>();
    platform->tray = std::make_unique<FakeTrayIcon>();
    platform->secrets = std::make_unique<service::MemorySecretStore>();
    platform->notifier = std::make_unique<FakeNotifier>();
    platform->saveDialog = std::make_unique<FakeSaveDialog>();
    platform->shortcuts = std::make_unique<FakeGlobalShortcuts>();
    platform->desktopEntries = std::make_unique<FakeDesktopEntries>();
    return platform;
}

} // namespace parlino::host
