// The sign-in view model against the real local service.
#include "views/auth/SignInViewModel.h"

#include "ViewTestSupport.h"
#include "context/AppContext.h"
#include "service/SecretStore.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpServer>
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

using namespace parlino;
using namespace parlino::views;
using parlino::test::waitUntil;

namespace {

// Long enough to pass the password rule in every mode.
const QString kPassword = QStringLiteral("correct-horse-battery");

// The restart hook counts how often the context asks for the interface to restart. Tests assert
// the count stays at 0 after rejections, so a failed answer never counts as a lost session.
class SignInViewModelTest : public test::ServiceSuite
{
protected:
    SignInViewModelTest()
        : context(secrets, {.restartInterface = [this] { ++restarts; }})
    {}

    std::unique_ptr<SignInViewModel> makeModel()
    {
        // Each call is a new view, so per-view state such as the loaded catalogue starts over.
        return std::make_unique<SignInViewModel>(context.views());
    }
    static bool settle(SignInViewModel& model)
    {
        // Waits up to 15 seconds for both a submission and a catalogue load to end; returns false
        // on timeout.
        return waitUntil([&] { return !model.submitting() && !model.documentsLoading(); }, 15000);
    }
    static void toRegistration(SignInViewModel& model)
    {
        // Switching into registration starts the catalogue load, so settling waits for the
        // documents as well.
        model.switchMode();
        ASSERT_TRUE(model.registering());
        ASSERT_TRUE(settle(model));
    }
    static void acceptAll(SignInViewModel& model)
    {
        // Accepts exactly the documents the model lists, keyed by slug.
        for (const QVariant& document : model.documents())
            model.setAccepted(document.toMap().value("slug").toString(), true);
    }
    static QString uniqueName(const char* stem)
    {
        // The counter is shared by every test in the process, so names run "newcomer1", "partial2"
        // and so on, and no two registrations in a run reuse a username.
        static int counter = 0;
        return QStringLiteral("%1%2").arg(QLatin1String(stem)).arg(++counter);
    }
    // Requests the service saw for the path since the last clear.
    QList<QJsonObject> recorded(const QString& path)
    {
        // Fetches the whole request log from the service's control endpoint and keeps the entries
        // for one path.
        QList<QJsonObject> matches;
        for (const QJsonValue& entry :
             service().control("GET", "/control/requests").json.toArray()) {
            if (entry.toObject().value("path").toString() == path)
                matches << entry.toObject();
        }
        return matches;
    }
    void clearRecorded() { service().control("DELETE", "/control/requests"); }
    void inject(const QJsonObject& injection)
    {
        // An injection answers requests to its path with the given status, body and delay for the
        // given number of times.
        ASSERT_LT(service().control("POST", "/control/inject", injection).status, 300);
    }
    static QJsonObject document(const char* slug, const char* version, bool required)
    {
        // The requiredForRegistration flag decides whether the model lists the document.
        return QJsonObject{{"slug", slug},
                           {"version", version},
                           {"title", QStringLiteral("Doc %1").arg(QLatin1String(slug))},
                           {"summary", "s"},
                           {"eyebrow", "Legal"},
                           {"updatedAt", "2026-02-01T00:00:00.000Z"},
                           {"requiredForRegistration", required},
                           {"sections", QJsonArray{}}};
    }

    service::MemorySecretStore secrets;
    // Members initialise in declaration order, so secrets exists before the context is built from
    // it.
    context::AppContext context;
    int restarts = 0;
};

TEST_F(SignInViewModelTest, RegisterSignOutAndSignInAgain)
{
    auto model = makeModel();
    toRegistration(*model);
    // Only the documents required for registration are shown.
    QStringList slugs;
    for (const QVariant& document : model->documents())
        slugs << document.toMap().value("slug").toString();
    EXPECT_EQ(slugs, (QStringList{"terms-of-service", "privacy-policy"}));
    EXPECT_TRUE(model->documentsError().isEmpty());

    const QString name = uniqueName("newcomer");
    // The upper-case input comes back lowered, matching the registered username.
    model->setUsername(name.toUpper());
    EXPECT_EQ(model->username(), name);
    // The surrounding spaces here must be trimmed before sending, as the checks on the user and
    // the request body show.
    model->setDisplayName(QStringLiteral("  New Comer "));
    model->setEmail(QStringLiteral(" %1@example.com ").arg(name));
    model->setPassword(kPassword);
    acceptAll(*model);
    clearRecorded();
    QSignalSpy submitting(model.get(), &SignInViewModel::submittingChanged);
    model->submit();
    EXPECT_TRUE(model->submitting());
    ASSERT_TRUE(settle(*model));
    // Two changes: on when submit starts, off when it ends.
    EXPECT_EQ(submitting.count(), 2);
    EXPECT_TRUE(model->error().isEmpty()) << model->error().toStdString();

    ASSERT_TRUE(context.authenticated());
    ASSERT_TRUE(context.state().auth.user());
    EXPECT_EQ(context.state().auth.user()->username, name);
    EXPECT_EQ(context.state().auth.user()->displayName, u"New Comer");
    // The session is kept: tokens and the user record.
    EXPECT_TRUE(context.session().accessToken());
    EXPECT_TRUE(context.session().refreshToken());
    EXPECT_EQ(context.session().storedUser().value_or(QJsonObject()).value("username").toString(),
              name);

    const auto requests = recorded("/api/auth/register");
    ASSERT_EQ(requests.size(), 1);
    const QJsonObject body = requests.first().value("body").toObject();
    EXPECT_EQ(body.value("displayName").toString(), u"New Comer");
    EXPECT_EQ(body.value("email").toString(), QStringLiteral("%1@example.com").arg(name));
    // Each accepted document is sent with the version the catalogue gave it.
    EXPECT_EQ(body.value("acceptedLegalDocuments").toArray(),
              (QJsonArray{QJsonObject{{"slug", "terms-of-service"}, {"version", "2026-01-01"}},
                          QJsonObject{{"slug", "privacy-policy"}, {"version", "2026-01-01"}}}));

    QCoro::waitFor(context.state().auth.logout());
    EXPECT_FALSE(context.authenticated());
    EXPECT_FALSE(context.session().accessToken());

    // A fresh view signs in with the new username as its identifier.
    auto again = makeModel();
    again->setIdentifier(name);
    again->setPassword(kPassword);
    again->submit();
    ASSERT_TRUE(settle(*again));
    EXPECT_TRUE(again->error().isEmpty()) << again->error().toStdString();
    ASSERT_TRUE(context.authenticated());
    EXPECT_EQ(context.state().auth.user()->username, name);
    EXPECT_EQ(restarts, 0);
}

TEST_F(SignInViewModelTest, RejectedPasswordIsShownAndSignsNobodyOut)
{
    auto model = makeModel();
    model->setIdentifier(service().demoIdentifier());
    model->setPassword(QStringLiteral("not-the-password"));
    model->submit();
    ASSERT_TRUE(settle(*model));
    EXPECT_EQ(model->error(), u"The username or password is incorrect.");
    EXPECT_FALSE(context.authenticated());
    // The 401 is an answer to show, not an expired session: the interface stays as it is.
    QCoreApplication::processEvents();
    EXPECT_EQ(restarts, 0);

    // The demo account's own password signs in.
    model->setPassword(service().demoPassword());
    model->submit();
    ASSERT_TRUE(settle(*model));
    EXPECT_TRUE(model->error().isEmpty());
    EXPECT_TRUE(context.authenticated());
}

// A known error code gets its own text, and an unknown one gets the generic text. The banned case
// shows the service's message is not what is displayed. Each injection covers one request, so
// every case meets exactly one rejection.
TEST_F(SignInViewModelTest, ServiceRejectionsAreMappedWithTheGenericFallback)
{
    const struct
    {
        int status;
        QJsonObject body;
        const char* expected;
    } cases[] = {
        {409, QJsonObject{{"code", "auth.username_taken"}, {"message", "x"}},
         "That username is already taken."},
        {500, QJsonObject{{"code", "no.such_code"}, {"message", "x"}}, "Something went wrong."},
        {403,
         QJsonObject{{"code", "auth.platform_banned"}, {"message", "restricted platform-wide"}},
         "This account is restricted across the platform."},
    };
    for (const auto& c : cases) {
        inject(QJsonObject{
            {"path", "/api/auth/login"}, {"status", c.status}, {"body", c.body}, {"times", 1}});
        auto model = makeModel();
        model->setIdentifier(QStringLiteral("someone"));
        model->setPassword(kPassword);
        model->submit();
        ASSERT_TRUE(settle(*model));
        EXPECT_EQ(model->error(), QString::fromUtf8(c.expected)) << c.status;
        EXPECT_FALSE(context.authenticated());
    }
    EXPECT_EQ(restarts, 0);
}

TEST_F(SignInViewModelTest, NoResponseGivesTheNetworkText)
{
    // Listening and then closing leaves a local port where nothing accepts connections, so the
    // request fails without any answer.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString origin = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
    closed.close();
    service::Endpoints::overrideOrigins(origin, origin);
    auto model = makeModel();
    model->setIdentifier(QStringLiteral("alex"));
    model->setPassword(kPassword);
    model->submit();
    const bool settled = settle(*model);
    // Restored before the assertion, so later tests reach the real service even if this one fails.
    service::Endpoints::overrideOrigins(service().origin(), service().origin());
    ASSERT_TRUE(settled);
    EXPECT_EQ(model->error(),
              u"The server could not be reached. Check your connection and try again.");
}

TEST_F(SignInViewModelTest, FieldRulesBlockSubmissionWithoutARequest)
{
    clearRecorded();
    auto model = makeModel();
    QSignalSpy invalid(model.get(), &SignInViewModel::invalidField);
    // An empty sign-in form is refused locally. invalidField fires once, naming the first failing
    // field.
    model->submit();
    EXPECT_FALSE(model->submitting());
    EXPECT_EQ(model->identifierError(), u"errors.api.auth.credential_required");
    EXPECT_EQ(model->passwordError(), u"login.placeholder.passwordRegister");
    ASSERT_EQ(invalid.count(), 1);
    EXPECT_EQ(invalid.first().first().toString(), u"identifier");

    // Once shown, the messages follow the edits.
    model->setIdentifier(QStringLiteral("alex"));
    EXPECT_TRUE(model->identifierError().isEmpty());
    model->setPassword(QStringLiteral("short"));
    EXPECT_FALSE(model->passwordError().isEmpty());

    toRegistration(*model);
    EXPECT_TRUE(model->passwordError().isEmpty()) << "a mode switch starts the form clean";
    // Both the username and the e-mail fail, but the signal still fires once, naming the username
    // field.
    model->setUsername(QStringLiteral("a..b"));
    model->setEmail(QStringLiteral("alex@"));
    model->setPassword(kPassword);
    acceptAll(*model);
    invalid.clear();
    model->submit();
    EXPECT_EQ(model->usernameError(), u"errors.api.auth.username_invalid");
    EXPECT_EQ(model->emailError(), u"errors.api.auth.email_invalid");
    ASSERT_EQ(invalid.count(), 1);
    EXPECT_EQ(invalid.first().first().toString(), u"username");
    EXPECT_TRUE(recorded("/api/auth/register").isEmpty());
    EXPECT_TRUE(recorded("/api/auth/login").isEmpty());
}

TEST_F(SignInViewModelTest, RegistrationNeedsEveryCurrentAgreement)
{
    auto model = makeModel();
    toRegistration(*model);
    model->setUsername(uniqueName("partial"));
    model->setEmail(QStringLiteral("partial@example.com"));
    model->setPassword(kPassword);
    model->setAccepted(QStringLiteral("terms-of-service"), true);
    // Acceptances map each slug to the catalogue version accepted.
    EXPECT_EQ(model->acceptances().value("terms-of-service").toString(), u"2026-01-01");
    // A slug the catalogue does not list cannot be accepted.
    model->setAccepted(QStringLiteral("community-guidelines"), true);
    EXPECT_FALSE(model->acceptances().contains("community-guidelines"));
    clearRecorded();
    model->submit();
    EXPECT_FALSE(model->submitting());
    EXPECT_EQ(model->error(), u"You must accept every current agreement to complete registration.");
    EXPECT_TRUE(recorded("/api/auth/register").isEmpty());

    model->setAccepted(QStringLiteral("privacy-policy"), true);
    // Unchecking removes the entry, so only privacy-policy remains and submit is refused again.
    model->setAccepted(QStringLiteral("terms-of-service"), false);
    EXPECT_FALSE(model->acceptances().contains("terms-of-service"));
    model->submit();
    EXPECT_EQ(model->error(), u"You must accept every current agreement to complete registration.");
    EXPECT_FALSE(context.authenticated());
}

TEST_F(SignInViewModelTest, CatalogueWithoutRequiredDocumentsBlocksRegistration)
{
    // The catalogue lists only an optional document, so the required list is empty and
    // registration cannot proceed.
    inject(QJsonObject{
        {"path", "/api/legal/catalog"},
        {"status", 200},
        {"body", QJsonObject{{"documents", QJsonArray{document("optional", "1", false)}}}},
        {"times", 1}});
    auto model = makeModel();
    toRegistration(*model);
    EXPECT_TRUE(model->documents().isEmpty());
    model->setUsername(uniqueName("blocked"));
    model->setEmail(QStringLiteral("blocked@example.com"));
    model->setPassword(kPassword);
    model->submit();
    EXPECT_EQ(model->error(), u"Please try again while the agreements are loading.");
    EXPECT_FALSE(model->submitting());
}

TEST_F(SignInViewModelTest, FailedCatalogueIsReportedAndFetchedAgainOnRetry)
{
    // Only the first catalogue request fails; the refetch gets the real answer.
    inject(QJsonObject{{"path", "/api/legal/catalog"}, {"status", 500}, {"times", 1}});
    auto model = makeModel();
    toRegistration(*model);
    EXPECT_EQ(model->documentsError(), u"Agreements could not be loaded.");
    model->setUsername(uniqueName("retry"));
    model->setEmail(QStringLiteral("retry@example.com"));
    model->setPassword(kPassword);
    model->submit();
    EXPECT_EQ(model->error(), u"Please try again while the agreements are loading.");
    // The retry the message asks for finds the catalogue this time.
    ASSERT_TRUE(settle(*model));
    EXPECT_EQ(model->documents().size(), 2);
    EXPECT_TRUE(model->documentsError().isEmpty());
}

TEST_F(SignInViewModelTest, CatalogueAnsweredAfterAModeSwitchIsDropped)
{
    // The first catalogue request answers an outdated list after a while; the second one, sent
    // after two mode switches, answers the real list later still.
    inject(
        QJsonObject{{"path", "/api/legal/catalog"},
                    {"status", 200},
                    {"delayMs", 300},
                    {"body", QJsonObject{{"documents", QJsonArray{document("stale", "0", true)}}}},
                    {"times", 1}});
    inject(QJsonObject{{"path", "/api/legal/catalog"}, {"delayMs", 1200}, {"times", 1}});
    // First switch: registration, with a request whose stale answer arrives after 300 ms. Second
    // switch: back to sign-in, not loading. Third switch: registration again, loading, with the
    // 1200 ms request. The stale answer lands first and must be ignored, leaving the real two
    // documents.
    auto model = makeModel();
    model->switchMode();
    EXPECT_TRUE(model->documentsLoading());
    model->switchMode();
    EXPECT_FALSE(model->documentsLoading());
    model->switchMode();
    EXPECT_TRUE(model->documentsLoading());
    ASSERT_TRUE(settle(*model));
    ASSERT_EQ(model->documents().size(), 2);
    EXPECT_EQ(model->documents().first().toMap().value("slug").toString(), u"terms-of-service");
}

TEST_F(SignInViewModelTest, CatalogueIsLoadedOncePerView)
{
    // Three switches end in registration, yet the view asks for the catalogue once.
    auto model = makeModel();
    clearRecorded();
    toRegistration(*model);
    model->switchMode();
    model->switchMode();
    ASSERT_TRUE(settle(*model));
    EXPECT_EQ(recorded("/api/legal/catalog").size(), 1);
}

TEST_F(SignInViewModelTest, ModeSwitchCarriesTheIdentifierAndClearsTheRest)
{
    const struct
    {
        const char* username;
        const char* email;
        const char* identifier;
        const char* expected;
    } cases[] = {
        {"alex", "", "", "alex"},
        {"alex", "alex@example.com", "", "alex@example.com"},
        {"alex", "alex@example.com", "kept", "kept"},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        auto model = makeModel();
        model->setIdentifier(QString::fromUtf8(c.identifier));
        toRegistration(*model);
        model->setUsername(QString::fromUtf8(c.username));
        model->setEmail(QString::fromUtf8(c.email));
        model->setDisplayName(QStringLiteral("Alex"));
        acceptAll(*model);
        model->showDocument(QStringLiteral("privacy-policy"));
        EXPECT_EQ(model->openDocument().value("title").toString(), u"Privacy Policy");
        model->submit(); // blocked by the password rule
        model->switchMode();
        EXPECT_FALSE(model->registering());
        EXPECT_EQ(model->identifier(), QString::fromUtf8(c.expected)) << c.username << c.email;
        EXPECT_TRUE(model->acceptances().isEmpty());
        EXPECT_TRUE(model->openDocumentSlug().isEmpty());
        EXPECT_TRUE(model->openDocument().isEmpty());
        EXPECT_TRUE(model->error().isEmpty());
        EXPECT_TRUE(model->passwordError().isEmpty());
        // The other fields keep their values.
        EXPECT_EQ(model->displayName(), u"Alex");
        EXPECT_EQ(model->username(), QString::fromUtf8(c.username));
    }
}

// A display name of only spaces is left out of the request body entirely.
TEST_F(SignInViewModelTest, BlankDisplayNameIsLeftOut)
{
    auto model = makeModel();
    toRegistration(*model);
    const QString name = uniqueName("blank");
    model->setUsername(name);
    model->setDisplayName(QStringLiteral("    "));
    model->setEmail(name + QStringLiteral("@example.com"));
    model->setPassword(kPassword);
    acceptAll(*model);
    clearRecorded();
    model->submit();
    ASSERT_TRUE(settle(*model));
    ASSERT_TRUE(context.authenticated()) << model->error().toStdString();
    const auto requests = recorded("/api/auth/register");
    ASSERT_EQ(requests.size(), 1);
    EXPECT_FALSE(requests.first().value("body").toObject().contains("displayName"));
}

// The reader exposes the full document, including the eyebrow, date and sections with their
// paragraphs and bullets, and closing it empties the map.
TEST_F(SignInViewModelTest, DocumentReaderShowsTheWholeDocument)
{
    auto model = makeModel();
    toRegistration(*model);
    model->showDocument(QStringLiteral("terms-of-service"));
    const QVariantMap open = model->openDocument();
    EXPECT_EQ(open.value("eyebrow").toString(), u"Legal");
    EXPECT_EQ(open.value("updatedAt").toString(), u"2026-01-01T00:00:00.000Z");
    const QVariantList sections = open.value("sections").toList();
    ASSERT_EQ(sections.size(), 1);
    EXPECT_EQ(sections.first().toMap().value("title").toString(), u"Use of the service");
    EXPECT_EQ(sections.first().toMap().value("paragraphs").toList().size(), 1);
    EXPECT_TRUE(sections.first().toMap().value("bullets").toList().isEmpty());
    model->closeDocument();
    EXPECT_TRUE(model->openDocument().isEmpty());
}

} // namespace
