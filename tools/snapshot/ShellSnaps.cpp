#include "ShellSnaps.h"

#include "SnapRegistry.h"
#include "host/MainWindow.h"
#include "i18n/Dictionary.h"
#include "state/ToastStore.h"
#include "state/UpdateGateStore.h"

namespace parlino::snapshot {

namespace {

// The root view with the startup update gate held in one state.
SnapRegistry::Factory gateView(state::UpdateGate gate)
{
    return [gate](QQmlEngine& engine, AppContext& app) -> std::unique_ptr<QQuickWindow> {
        app.state().updateGate.setGate(gate);
        auto window = std::make_unique<host::MainWindow>();
        if (!window->loadRoot(engine))
            return nullptr;
        return window;
    };
}

} // namespace

void registerShellSnaps(SnapRegistry& registry)
{
    using Phase = state::UpdateGate::Phase;
    registry.add(QStringLiteral("startup-update"),
                 QStringLiteral("the startup update gate while it checks for a release"),
                 gateView({Phase::Checking, std::nullopt,
                           i18n::translate(QStringLiteral("app.updater.startupChecking")),
                           std::nullopt, 0, std::nullopt}));
    registry.add(
        QStringLiteral("startup-update-downloading"),
        QStringLiteral("the startup update gate downloading a release"),
        gateView({Phase::Downloading, QStringLiteral("0.2.0"),
                  i18n::translate(QStringLiteral("app.updater.downloadProgressWithTotal"),
                                  {{QStringLiteral("downloaded"), QStringLiteral("14.2 MB")},
                                   {QStringLiteral("total"), QStringLiteral("38.5 MB")}}),
                  0.37, 14889779, 40370176}));
    registry.add(QStringLiteral("startup-update-error"),
                 QStringLiteral("the startup update gate after a failed installation"),
                 gateView({Phase::Error, QStringLiteral("0.2.0"),
                           i18n::translate(QStringLiteral("app.updater.downloadFailed")), 0.37,
                           14889779, 40370176}));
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
