#pragma once

// Sign-in, registration and the legal catalogue shown at registration.

#include "service/Result.h"
#include "service/records/MiscRecords.h"
#include "service/records/UserRecords.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <memory>

namespace parlino::state {
class AuthStore;
}

namespace parlino::actions {

struct Registration
{
    QString username;
    QString displayName; // left out when empty
    QString email;
    QString password;
    QList<service::AcceptedLegalDocument> acceptedLegalDocuments;
};

class AuthActions
{
public:
    explicit AuthActions(state::AuthStore& auth);
    ~AuthActions();

    QCoro::Task<service::Result<service::LegalCatalog>> legalCatalog();
    // On success the session goes into the auth store, which then reads signed in.
    QCoro::Task<service::Result<service::Done>> signIn(QString identifier, QString password);
    QCoro::Task<service::Result<service::Done>> registerAccount(Registration registration);
    // The session a sign-in hand-off code stands for; nothing is stored, so the caller decides
    // what happens to the session already there.
    QCoro::Task<service::Result<service::SessionResponse>> exchangeHandoff(QString code);

private:
    class Client;
    service::Result<service::Done> keep(const service::Result<service::SessionResponse>& answer);

    QPointer<state::AuthStore> m_auth;
    // Shared with the requests in flight, so that it outlives an interface dropped meanwhile.
    std::shared_ptr<Client> m_client;
};

} // namespace parlino::actions
