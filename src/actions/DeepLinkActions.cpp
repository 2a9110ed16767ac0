/*
 * Turns delivered links into state on the deep-link store instead of acting on them at once.
 * handleLinks picks the codes. A hand-off that arrives while someone is signed in is parked for
 * confirmHandoff; one that arrives while signed out is exchanged straight away. An invite is
 * parked until sign-in, then shown as a preview for joinPreviewedInvite. The store's busy flag
 * blocks cancels and second attempts while an exchange or join runs, and the two handled sets stop
 * a code from being processed twice; a failure removes its code so the same link can be tried
 * again.
 */
#include "actions/DeepLinkActions.h"

#include "actions/AuthActions.h"
#include "actions/ServerActions.h"
#include "i18n/Dictionary.h"
#include "service/DeepLink.h"
#include "service/ErrorMessage.h"
#include "state/AppState.h"

#include <QPointer>

namespace parlino::actions {

namespace {

// The label in the hand-off confirmation. With display name " Ann " and username "ann" it gives
// "Ann (@ann)"; a blank name, or one equal to the username, gives "@ann". There is no label when
// nobody is signed in.
QString accountName(const state::AuthStore& auth)
{
    const auto& user = auth.user();
    if (!user)
        return {};
    if (!user->displayName.trimmed().isEmpty() && user->displayName != user->username)
        return QStringLiteral("%1 (@%2)").arg(user->displayName.trimmed(), user->username);
    return QStringLiteral("@") + user->username;
}

} // namespace

DeepLinkActions::DeepLinkActions(Scope scope, AuthActions& auth, ServerActions& servers,
                                 QObject* parent)
    : QObject(parent)
    , m_scope(scope)
    , m_auth(auth)
    , m_servers(servers)
{
    // Signing in releases a parked invite, and signing out drops a shown preview.
    connect(&m_scope.state.auth, &state::AuthStore::isAuthenticatedChanged, this,
            &DeepLinkActions::onAuthenticatedChanged);
}

void DeepLinkActions::setBringForward(std::function<void()> bringForward)
{
    m_bringForward = std::move(bringForward);
}

void DeepLinkActions::askUser()
{
    if (m_bringForward)
        m_bringForward();
}

void DeepLinkActions::handleLinks(const std::optional<QStringList>& links)
{
    const service::DeepLinkCodes codes = service::pickDeepLinkCodes(links);
    if (codes.empty())
        return;
    if (!service::hasValidCodes(codes)) {
        m_scope.state.toasts.error(i18n::translate(QStringLiteral("app.deepLink.invalid")));
        return;
    }
    auto& deepLinks = m_scope.state.deepLinks;
    // A hand-off code wins over an invite code in the same link: the invite travels with the
    // hand-off and is offered only after the exchange succeeds.
    if (codes.handoffCode) {
        // A repeated delivery of a code that is in flight or already exchanged is dropped
        // silently.
        if (m_handledHandoffs.contains(*codes.handoffCode))
            return;
        // Exchanging now would replace the signed-in account, so the hand-off waits for
        // confirmation and shows which account would be replaced.
        if (m_scope.state.auth.isAuthenticated()) {
            deepLinks.setPendingHandoff(state::PendingHandoff{*codes.handoffCode, codes.inviteCode,
                                                              accountName(m_scope.state.auth)});
            askUser();
            return;
        }
        exchangeHandoff(*codes.handoffCode, codes.inviteCode);
        return;
    }
    offerInvite(*codes.inviteCode);
}

void DeepLinkActions::offerInvite(const QString& code)
{
    if (m_handledInvites.contains(code))
        return;
    auto& deepLinks = m_scope.state.deepLinks;
    // Kept until onAuthenticatedChanged sees a sign-in.
    if (!m_scope.state.auth.isAuthenticated()) {
        deepLinks.setPendingInvite(code);
        return;
    }
    deepLinks.setInvitePreview(code);
    askUser();
}

void DeepLinkActions::onAuthenticatedChanged()
{
    auto& deepLinks = m_scope.state.deepLinks;
    if (!m_scope.state.auth.isAuthenticated()) {
        // What was shown belonged to the account that left.
        deepLinks.setInvitePreview(std::nullopt);
        return;
    }
    if (const std::optional<QString> pending = deepLinks.pendingInvite()) {
        deepLinks.setPendingInvite(std::nullopt);
        offerInvite(*pending);
    }
}

QCoro::Task<bool> DeepLinkActions::joinPreviewedInvite()
{
    auto& deepLinks = m_scope.state.deepLinks;
    const std::optional<QString> code = deepLinks.invitePreview();
    if (!code || deepLinks.busy() || m_handledInvites.contains(*code))
        co_return false;
    QPointer<DeepLinkActions> self = this;
    // The code is marked before the await, so a second call during the join returns false; a
    // failed join forgets it so it can be retried.
    m_handledInvites.insert(*code);
    deepLinks.setBusy(true);
    const bool joined = co_await m_servers.joinInvite(*code);
    // The object was destroyed during the join, so no member is touched.
    if (!self)
        co_return false;
    deepLinks.setBusy(false);
    if (!joined)
        m_handledInvites.remove(*code);
    // Cleared only if it still shows this code; an invite previewed in the meantime stays.
    if (deepLinks.invitePreview() == code)
        deepLinks.setInvitePreview(std::nullopt);
    co_return joined;
}

void DeepLinkActions::cancelInvitePreview()
{
    auto& deepLinks = m_scope.state.deepLinks;
    // Ignored while busy, so the running operation keeps its preview.
    if (!deepLinks.busy())
        deepLinks.setInvitePreview(std::nullopt);
}

QCoro::Task<bool> DeepLinkActions::confirmHandoff()
{
    auto& deepLinks = m_scope.state.deepLinks;
    const std::optional<state::PendingHandoff> handoff = deepLinks.pendingHandoff();
    if (!handoff || deepLinks.busy())
        co_return false;
    QPointer<DeepLinkActions> self = this;
    const bool done = co_await exchangeHandoff(handoff->code, handoff->inviteCode);
    if (self && deepLinks.pendingHandoff() == handoff)
        deepLinks.setPendingHandoff(std::nullopt);
    co_return done;
}

void DeepLinkActions::cancelHandoff()
{
    auto& deepLinks = m_scope.state.deepLinks;
    if (!deepLinks.busy())
        deepLinks.setPendingHandoff(std::nullopt);
}

QCoro::Task<bool> DeepLinkActions::exchangeHandoff(QString code, std::optional<QString> inviteCode)
{
    if (m_handledHandoffs.contains(code))
        co_return false;
    // The code is marked before the request, so a concurrent delivery or confirmation of the same
    // code returns false.
    m_handledHandoffs.insert(code);
    QPointer<DeepLinkActions> self = this;
    auto& deepLinks = m_scope.state.deepLinks;
    deepLinks.setBusy(true);
    auto answer = co_await m_auth.exchangeHandoff(code);
    if (!self)
        co_return false;
    auto& auth = m_scope.state.auth;
    // The code is forgotten so the same link can be tried again, and the error toast falls back to
    // the generic hand-off text.
    if (!answer.ok()) {
        deepLinks.setBusy(false);
        m_handledHandoffs.remove(code);
        m_scope.state.toasts.error(
            service::errorMessage(answer.error(), QStringLiteral("app.handoff.failed")));
        co_return false;
    }
    // Installing a session over a live one would keep the old account's stores, hub group and
    // voice room: that session ends first.
    if (auth.isAuthenticated()) {
        // Busy stays set through the logout, so the pending hand-off cannot be cancelled halfway.
        co_await auth.logout();
        if (!self)
            co_return false;
    }
    const service::SessionResponse& session = answer.value();
    auth.setAuth(session.user, session.accessToken, session.refreshToken);
    deepLinks.setBusy(false);
    // Now signed in, the invite goes straight to the preview unless it was already handled.
    if (inviteCode)
        offerInvite(*inviteCode);
    co_return true;
}

} // namespace parlino::actions
