#include "host/platform/Platform.h"

#include "BuildConfig.h"
#include "host/platform/fake/FakeTrayIcon.h"
#include "host/platform/linux/SystemTrayIcon.h"

namespace parlino::host {

std::unique_ptr<Platform> Platform::native()
{
    auto platform = std::make_unique<Platform>();
    platform->tray = std::make_unique<SystemTrayIcon>();
    platform->secrets =
        std::make_unique<service::KeychainSecretStore>(QString::fromLatin1(build::kAppId));
    return platform;
}

std::unique_ptr<Platform> Platform::fake()
{
    auto platform = std::make_unique<Platform>();
    platform->tray = std::make_unique<FakeTrayIcon>();
    platform->secrets = std::make_unique<service::MemorySecretStore>();
    return platform;
}

} // namespace parlino::host
