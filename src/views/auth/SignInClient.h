#pragma once

#include "service/ApiClient.h"
#include "service/SecretStore.h"
#include "service/Session.h"

#include <QNetworkAccessManager>

namespace parlino::views {

// The REST client the sign-in view talks through. Sign-in, registration and the legal catalogue
// need no session, so they go out on a client of their own without one: whatever the service
// answers (a rejected password, an account restricted platform-wide) comes back as an error to
// show, and can never sign out or restart the interface the form lives in. Shared by the
// requests in flight so that it outlives a view closed meanwhile.
class SignInClient
{
public:
    SignInClient()
        : m_session(m_secrets, m_network)
        , m_api(m_session, m_network)
    {}
    SignInClient(const SignInClient&) = delete;
    SignInClient& operator=(const SignInClient&) = delete;

    service::ApiClient& api() { return m_api; }

private:
    QNetworkAccessManager m_network;
    service::MemorySecretStore m_secrets;
    service::Session m_session;
    service::ApiClient m_api;
};

} // namespace parlino::views
