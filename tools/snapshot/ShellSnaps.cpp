#include "ShellSnaps.h"

#include "SnapRegistry.h"
#include "host/MainWindow.h"
#include "i18n/Dictionary.h"
#include "state/ToastStore.h"

namespace parlino::snapshot {

void registerShellSnaps(SnapRegistry& registry)
{
    registry.add(QStringLiteral("toasts"), QStringLiteral("the toast stack over the root view"),
                 [](QQmlEngine& engine, AppContext& app) -> std::unique_ptr<QQuickWindow> {
                     auto window = std::make_unique<host::MainWindow>();
                     if (!window->loadRoot(engine))
                         return nullptr;
                     state::ToastStore& toasts = app.state().toasts;
                     // Held for the snapshot: nothing expires while it renders.
                     toasts.setScheduler([](int, QObject*, std::function<void()>) {});
                     toasts.success(i18n::translate(QStringLiteral("app.page.groupCreated")));
                     toasts.info(i18n::translate(QStringLiteral("login.legal.loading")));
                     toasts.error(i18n::translate(QStringLiteral("presence.error.updateFailed")));
                     return window;
                 });
}

} // namespace parlino::snapshot
