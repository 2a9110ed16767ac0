#pragma once

// What `parlino:` links do once they reach the interface. Nothing they carry acts by itself: an
// invite is shown for confirmation and joined only on request, and a hand-off that would replace
// the signed-in account asks first. Links and codes are never logged.

#include "actions/Scope.h"

#include <QObject>
#include <QSet>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

namespace parlino::actions {

class AuthActions;
class ServerActions;

class DeepLinkActions : public QObject
{
    Q_OBJECT

public:
    DeepLinkActions(Scope scope, AuthActions& auth, ServerActions& servers,
                    QObject* parent = nullptr);

    // Brings the window up when a link waits for the user.
    void setBringForward(std::function<void()> bringForward);

    // One delivery of links: the codes of the first link that carries any. A code that may not
    // go into a request is refused with a toast and nothing is sent.
    void handleLinks(const std::optional<QStringList>& links);

    // The invite shown for confirmation.
    QCoro::Task<bool> joinPreviewedInvite();
    void cancelInvitePreview();
    // The hand-off waiting for confirmation: the code is exchanged first, the current session
    // ends, then the new one is installed.
    QCoro::Task<bool> confirmHandoff();
    void cancelHandoff();

private:
    QCoro::Task<bool> exchangeHandoff(QString code, std::optional<QString> inviteCode);
    void offerInvite(const QString& code);
    void onAuthenticatedChanged();
    void askUser();

    Scope m_scope;
    AuthActions& m_auth;
    ServerActions& m_servers;
    std::function<void()> m_bringForward;
    // Codes being exchanged or accepted, or done with; a failure forgets its code.
    QSet<QString> m_handledHandoffs;
    QSet<QString> m_handledInvites;
};

} // namespace parlino::actions
