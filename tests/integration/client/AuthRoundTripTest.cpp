// authApi and legalApi against the service: what a newcomer does from the registration view to
// a renewed session, and a sign-in handed over from another device.

#include "ClientHarness.h"
#include "context/AppContext.h"
#include "service/rest/AuthApi.h"
#include "service/rest/LegalApi.h"

#include <QJsonObject>

namespace parlino::test {
namespace {

using namespace parlino::service;

// Each test gets its own service from ServiceFixture::SetUp, so registering the same username in
// each run does not clash with earlier runs.
class AuthRoundTripTest : public ServiceFixture
{
};

TEST_F(AuthRoundTripTest, RegisterSignInRefreshAndHandOff)
{
    TestClient client;

    // The catalog lists every legal document. Those marked requiredForRegistration are collected
    // as slug and version pairs that a registration must accept.
    const LegalCatalog catalog = PARLINO_OK(sync(legalApi::getCatalog(client.api)));
    ASSERT_EQ(catalog.documents.size(), 3);
    QList<AcceptedLegalDocument> required;
    for (const QJsonObject& document : catalog.documents) {
        EXPECT_FALSE(document.value("title").toString().isEmpty());
        if (document.value("requiredForRegistration").toBool())
            required.append(
                {document.value("slug").toString(), document.value("version").toString()});
    }
    ASSERT_EQ(required.size(), 2);
    EXPECT_EQ(required.first().slug, "terms-of-service");
    EXPECT_EQ(required.first().version, "2026-01-01");

    // The fields are username, display name, email, password and accepted documents. This first
    // attempt accepts only the terms, so the service refuses it and names the missing slug in the
    // error metadata.
    authApi::Registration registration{
        "newcomer", "", "newcomer@example.org", "correct horse battery", {required.first()}};
    const auto missing = sync(authApi::registerAccount(client.api, registration));
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().code, "auth.legal_documents_required");
    EXPECT_EQ(missing.error().metadata.value("slug").toString(), "privacy-policy");
    EXPECT_FALSE(missing.error().signedOut);

    // clearRecorded runs just before the registration that succeeds, so recorded().first() below
    // is that request's body.
    registration.acceptedLegalDocuments = required;
    clearRecorded();
    const SessionResponse registered =
        PARLINO_OK(sync(authApi::registerAccount(client.api, registration)));
    EXPECT_FALSE(registered.accessToken.isEmpty());
    EXPECT_FALSE(registered.refreshToken.isEmpty());
    EXPECT_FALSE(registered.user.id.isEmpty());
    EXPECT_EQ(registered.user.username, "newcomer");
    // The empty display name is left out of the request body, which is checked below, and the
    // service then uses the username as the display name.
    EXPECT_EQ(registered.user.displayName, "newcomer") << "an empty display name is left out";
    EXPECT_EQ(registered.user.email, "newcomer@example.org");
    EXPECT_EQ(registered.user.status, "online");
    EXPECT_FALSE(registered.user.avatarUrl.has_value());
    EXPECT_FALSE(registered.user.isPlatformAdmin);
    EXPECT_TRUE(registered.user.allowDirectMessagesFromNonFriends);
    const QJsonObject sent = recorded().first().toObject().value("body").toObject();
    EXPECT_FALSE(sent.contains("displayName"));
    EXPECT_EQ(sent.value("acceptedLegalDocuments").toArray().size(), 2);

    // The email is given in a different letter case and still signs in to the same user. Each
    // sign-in issues its own access token.
    const SessionResponse byEmail = PARLINO_OK(
        sync(authApi::login(client.api, "Newcomer@Example.org", "correct horse battery")));
    EXPECT_EQ(byEmail.user, registered.user);
    EXPECT_NE(byEmail.accessToken, registered.accessToken);

    // A refresh gives the same user with a new refresh token. The old token is then spent, which
    // the reuse below checks.
    const SessionResponse renewed =
        PARLINO_OK(sync(authApi::refresh(client.api, byEmail.refreshToken)));
    EXPECT_EQ(renewed.user.id, registered.user.id);
    EXPECT_NE(renewed.refreshToken, byEmail.refreshToken);
    // A refresh token is spent once; its copy is refused.
    const auto reused = sync(authApi::refresh(client.api, byEmail.refreshToken));
    ASSERT_FALSE(reused.ok());
    EXPECT_EQ(reused.error().status, 401);
    EXPECT_EQ(reused.error().code, "auth.refresh_token_invalid");

    // The control route creates a handoff code for the user, as another device would. Exchanging
    // it gives a session for that user, and a second exchange of the same code is refused.
    const ControlAnswer handoff =
        service->control("POST", "/control/handoff", QJsonObject{{"userId", registered.user.id}});
    ASSERT_EQ(handoff.status, 200);
    const QString code = handoff.json.toObject().value("code").toString();
    const SessionResponse handedOver = PARLINO_OK(sync(authApi::exchangeHandoff(client.api, code)));
    EXPECT_EQ(handedOver.user, registered.user);
    const auto spent = sync(authApi::exchangeHandoff(client.api, code));
    ASSERT_FALSE(spent.ok());
    EXPECT_EQ(spent.error().code, "auth.handoff_code_invalid");

    // The handed-over session works for the signed-in client.
    client.session.saveSession(
        {handedOver.accessToken, handedOver.refreshToken, handedOver.user.toJson()});
    // The saved handed-over tokens authorise a normal request. The new account belongs to no
    // servers yet, so the list is empty.
    const auto servers = sync(client.api.get("/servers"));
    ASSERT_TRUE(servers.ok());
    EXPECT_TRUE(servers.value().body.toArray().isEmpty());
}

// The keychain as the interface uses it, counting the records written to it.
class CountingSecrets : public MemorySecretStore
{
public:
    // Counts each write and still stores the value, so a later read sees what was written.
    void write(const QString& key, const QByteArray& value) override
    {
        ++writes;
        MemorySecretStore::write(key, value);
    }
    int writes = 0;
};

// A local display name differs from the service's, so the test can show that the refresh replaces
// the signed-in user with the one the service answers.
TEST_F(AuthRoundTripTest, SignedInUserFollowsTheStoredSession)
{
    CountingSecrets secrets;
    context::AppContext app(secrets);
    const SessionResponse login =
        PARLINO_OK(sync(authApi::login(app.api(), "demo", service->demoPassword())));
    CurrentUser local = login.user;
    local.displayName = QStringLiteral("Shown Before The Refresh");

    app.state().auth.setAuth(local, login.accessToken, login.refreshToken);
    // setAuth saves the session, which puts exactly one record in the keychain.
    EXPECT_EQ(secrets.writes, 1) << "a sign-in stores one session record";
    EXPECT_TRUE(app.authenticated());
    EXPECT_EQ(app.state().auth.user(), local);
    EXPECT_EQ(app.session().storedUser(), local.toJson());

    // refreshSession stores the renewed session as a second keychain write. It takes the user from
    // the refresh answer, so the local display name gives way to the service's.
    const auto renewed = sync(app.session().refreshSession());
    ASSERT_TRUE(renewed);
    EXPECT_EQ(secrets.writes, 2);
    EXPECT_EQ(app.state().auth.user(), CurrentUser::fromJson(renewed->user))
        << "the refresh answers the user, and the signed-in user is that one";
    EXPECT_EQ(app.state().auth.user()->displayName, login.user.displayName);
    EXPECT_EQ(app.session().accessToken(), renewed->accessToken);
}

} // namespace
} // namespace parlino::test
