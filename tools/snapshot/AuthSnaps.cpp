#include "AuthSnaps.h"

#include "SnapDemoService.h"
#include "SnapRegistry.h"
#include "host/MainWindow.h"
#include "service/Endpoints.h"
#include "views/auth/SignInViewModel.h"

#include <functional>

namespace parlino::snapshot {

using views::SignInViewModel;

namespace {

// The root view, signed out, against a fresh local service; `prepare` puts the form in the
// state to show.
SnapRegistry::Factory signInSnap(std::function<void(SignInViewModel&)> prepare)
{
    return [prepare](QQmlEngine& engine, AppContext&) -> std::unique_ptr<QQuickWindow> {
        auto window = std::make_unique<host::MainWindow>();
        // Without a service the view still renders, showing its connection error.
        if (const auto service = startDemoService(window.get()))
            service::Endpoints::overrideOrigins(service->origin, service->origin);
        if (!window->loadRoot(engine))
            return nullptr;
        auto* model =
            window->rootObject()->findChild<SignInViewModel*>(QStringLiteral("signInViewModel"));
        if (!model)
            return nullptr;
        prepare(*model);
        pumpUntil([model] { return !model->submitting() && !model->documentsLoading(); }, 10000);
        return window;
    };
}

void toRegistration(SignInViewModel& model)
{
    model.switchMode();
    pumpUntil([&model] { return !model.documentsLoading(); }, 10000);
}

} // namespace

void registerAuthSnaps(SnapRegistry& registry)
{
    registry.add(QStringLiteral("signin"), QStringLiteral("sign-in form"),
                 signInSnap([](SignInViewModel&) {}));
    registry.add(QStringLiteral("signin-error"),
                 QStringLiteral("sign-in form after a rejected password"),
                 signInSnap([](SignInViewModel& model) {
                     model.setIdentifier(QStringLiteral("demo"));
                     model.setPassword(QStringLiteral("not-the-password"));
                     model.submit();
                 }));
    registry.add(
        QStringLiteral("register"), QStringLiteral("registration form with the agreements"),
        signInSnap([](SignInViewModel& model) {
            toRegistration(model);
            model.setUsername(QStringLiteral("alex_playing"));
            model.setDisplayName(QStringLiteral("Alex"));
            const QVariantList documents = model.documents();
            if (!documents.isEmpty())
                model.setAccepted(documents.first().toMap().value("slug").toString(), true);
        }));
    registry.add(QStringLiteral("register-errors"),
                 QStringLiteral("registration form with blocked fields"),
                 signInSnap([](SignInViewModel& model) {
                     toRegistration(model);
                     model.setUsername(QStringLiteral("_ab"));
                     model.setEmail(QStringLiteral("alex@"));
                     model.submit();
                 }));
    registry.add(QStringLiteral("legal-document"),
                 QStringLiteral("registration with an agreement's text open"),
                 signInSnap([](SignInViewModel& model) {
                     toRegistration(model);
                     const QVariantList documents = model.documents();
                     if (!documents.isEmpty())
                         model.showDocument(documents.first().toMap().value("slug").toString());
                 }));
}

} // namespace parlino::snapshot
