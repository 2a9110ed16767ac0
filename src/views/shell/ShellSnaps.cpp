#include "views/shell/ShellSnaps.h"

#include "host/MainWindow.h"
#include "i18n/Dictionary.h"
#include "views/AppContext.h"
#include "views/SnapRegistry.h"
#include "views/shell/ToastStore.h"

namespace parlino::views {

void registerShellSnaps(SnapRegistry& registry)
{
    registry.add(QStringLiteral("toasts"), QStringLiteral("the toast stack over the root view"),
                 [](QQmlEngine& engine) -> std::unique_ptr<QQuickWindow> {
                     auto window = std::make_unique<host::MainWindow>();
                     if (!window->loadRoot(engine))
                         return nullptr;
                     ToastStore& toasts = ToastStore::of(*AppContext::create(&engine, nullptr));
                     // Held for the snapshot: nothing expires while it renders.
                     toasts.setScheduler([](int, QObject*, std::function<void()>) {});
                     toasts.success(i18n::translate(QStringLiteral("app.page.groupCreated")));
                     toasts.info(i18n::translate(QStringLiteral("login.legal.loading")));
                     toasts.error(i18n::translate(QStringLiteral("presence.error.updateFailed")));
                     return window;
                 });
}

} // namespace parlino::views
