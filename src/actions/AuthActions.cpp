#include "actions/AuthActions.h"

#include "service/ApiClient.h"
#include "service/SecretStore.h"
#include "service/Session.h"
#include "service/rest/AuthApi.h"
#include "service/rest/LegalApi.h"
#include "state/AuthStore.h"

#include <QNetworkAccessManager>

namespace parlino::actions {

// Sign-in, registration and the legal catalogue need no session, so they go out on a client of
// their own without one: whatever the service answers (a rejected password, an account
// restricted platform-wide) comes back as an error to show, and can never sign out or restart
// the interface the form lives in.
class AuthActions::Client
{
public:
    Client()
        : m_session(m_secrets, m_network)
        , m_api(m_session, m_network)
    {}

    service::ApiClient& api() { return m_api; }

private:
    QNetworkAccessManager m_network;
    service::MemorySecretStore m_secrets;
    service::Session m_session;
    service::ApiClient m_api;
};

AuthActions::AuthActions(state::AuthStore& auth)
    : m_auth(&auth)
    , m_client(std::make_shared<Client>())
{}

AuthActions::~AuthActions() = default;

QCoro::Task<service::Result<service::LegalCatalog>> AuthActions::legalCatalog()
{
    const std::shared_ptr<Client> client = m_client;
    co_return co_await service::legalApi::getCatalog(client->api());
}

QCoro::Task<service::Result<service::Done>> AuthActions::signIn(QString identifier,
                                                                QString password)
{
    const std::shared_ptr<Client> client = m_client;
    auto answer = co_await service::authApi::login(client->api(), identifier, password);
    co_return keep(answer);
}

QCoro::Task<service::Result<service::Done>> AuthActions::registerAccount(Registration registration)
{
    const std::shared_ptr<Client> client = m_client;
    service::authApi::Registration request;
    request.username = registration.username;
    request.displayName = registration.displayName;
    request.email = registration.email;
    request.password = registration.password;
    request.acceptedLegalDocuments = registration.acceptedLegalDocuments;
    auto answer = co_await service::authApi::registerAccount(client->api(), request);
    co_return keep(answer);
}

QCoro::Task<service::Result<service::SessionResponse>> AuthActions::exchangeHandoff(QString code)
{
    const std::shared_ptr<Client> client = m_client;
    co_return co_await service::authApi::exchangeHandoff(client->api(), code);
}

service::Result<service::Done>
AuthActions::keep(const service::Result<service::SessionResponse>& answer)
{
    if (!answer.ok())
        return answer.error();
    if (!m_auth)
        return service::ApiError::client(QStringLiteral("interface closed"));
    const service::SessionResponse& session = answer.value();
    m_auth->setAuth(session.user, session.accessToken, session.refreshToken);
    return service::Done{};
}

} // namespace parlino::actions
