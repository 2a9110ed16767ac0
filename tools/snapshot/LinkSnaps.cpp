#include "LinkSnaps.h"

#include "SnapDemoService.h"
#include "SnapRegistry.h"
#include "host/MainWindow.h"
#include "service/rest/ServerApi.h"

#include <QCoro/QCoroTask>
#include <QQuickItem>
#include <cstdio>

namespace parlino::snapshot {

namespace {

// The root view signed in as the demo user, its workspace loaded.
std::unique_ptr<host::MainWindow> signedInRoot(QQmlEngine& engine, AppContext& app)
{
    auto window = std::make_unique<host::MainWindow>();
    if (!signInDemoContext(app, window.get()) || !window->loadRoot(engine))
        return nullptr;
    if (!pumpUntil([&app] { return app.state().servers.activeTextChannelId().has_value(); }, 15000))
        std::fprintf(stderr, "the workspace selected no channel\n");
    return window;
}

// Shown once `name` is on screen (the dialog has finished opening).
std::unique_ptr<QQuickWindow> whenShown(std::unique_ptr<host::MainWindow> window,
                                        const QString& name)
{
    QQuickWindow* raw = window.get();
    if (!pumpUntil(
            [raw, name] {
                QQuickItem* item = findItem(raw->contentItem(), name);
                return item && item->isVisible() && item->opacity() == 1.0;
            },
            10000))
        std::fprintf(stderr, "%s did not appear\n", qPrintable(name));
    pumpUntil([] { return false; }, 400);
    return window;
}

} // namespace

void registerLinkSnaps(SnapRegistry& registry)
{
    registry.add(QStringLiteral("external-link"),
                 QStringLiteral("the confirmation before an external link opens"),
                 [](QQmlEngine& engine, AppContext& app) -> std::unique_ptr<QQuickWindow> {
                     auto window = signedInRoot(engine, app);
                     if (!window)
                         return nullptr;
                     app.actions().links().requestExternalLink(
                         QStringLiteral("https://docs.example.com/guides/getting-started?from="
                                        "parlino&section=voice-rooms"),
                         QStringLiteral("Getting started with voice rooms"));
                     return whenShown(std::move(window), QStringLiteral("externalLinkOpen"));
                 });
    registry.add(QStringLiteral("handoff-confirm"),
                 QStringLiteral("a sign-in link for another account while one is signed in"),
                 [](QQmlEngine& engine, AppContext& app) -> std::unique_ptr<QQuickWindow> {
                     auto window = signedInRoot(engine, app);
                     if (!window)
                         return nullptr;
                     app.actions().deepLinks().handleLinks(
                         QStringList{QStringLiteral("parlino://auth?code=snapshot-handoff")});
                     return whenShown(std::move(window), QStringLiteral("handoffConfirm"));
                 });
    registry.add(
        QStringLiteral("invite-preview"), QStringLiteral("an opened invite link, before Join"),
        [](QQmlEngine& engine, AppContext& app) -> std::unique_ptr<QQuickWindow> {
            auto window = signedInRoot(engine, app);
            if (!window)
                return nullptr;
            const auto serverId = app.state().servers.activeServerId();
            if (!serverId)
                return nullptr;
            QString code;
            QCoro::waitFor([](service::ApiClient& api, QString id, QString& out) -> QCoro::Task<> {
                auto invite = co_await service::serverApi::createInvite(api, id, 24, true);
                if (invite.ok())
                    out = invite.value().code;
            }(app.api(), *serverId, code));
            if (code.isEmpty()) {
                std::fprintf(stderr, "no invite could be made\n");
                return nullptr;
            }
            app.actions().deepLinks().handleLinks(
                QStringList{QStringLiteral("parlino://invite/") + code});
            QQuickWindow* raw = window.get();
            pumpUntil(
                [raw] {
                    QQuickItem* name =
                        findItem(raw->contentItem(), QStringLiteral("invitePreviewServer"));
                    return name && !name->property("text").toString().isEmpty();
                },
                10000);
            return whenShown(std::move(window), QStringLiteral("invitePreviewJoin"));
        });
}

} // namespace parlino::snapshot
