#pragma once

#include "host/platform/DesktopEntries.h"
#include "host/platform/GlobalShortcuts.h"
#include "host/platform/Notifier.h"
#include "host/platform/SaveDialog.h"
#include "host/platform/TrayIcon.h"
#include "service/SecretStore.h"

#include <memory>

namespace parlino::host {

// The platform facilities the host registers at start, each behind its own interface so tests
// can put fakes in their place. Facilities arrive here as their features are built.
struct Platform
{
    std::unique_ptr<TrayIcon> tray;
    std::unique_ptr<service::SecretStore> secrets;
    std::unique_ptr<Notifier> notifier;
    std::unique_ptr<SaveDialog> saveDialog;
    std::unique_ptr<GlobalShortcuts> shortcuts;
    std::unique_ptr<DesktopEntries> desktopEntries;

    static std::unique_ptr<Platform> native();
    static std::unique_ptr<Platform> fake();
};

} // namespace parlino::host
