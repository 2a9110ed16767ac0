// Links reaching a running client over the real local service: the host is started as the
// process would be, with its arguments, and later starts hand theirs over.

#include "LocalServiceProcess.h"
#include "QuickTestUtil.h"
#include "TestUtil.h"
#include "context/AppContext.h"
#include "context/Client.h"
#include "host/HostApp.h"
#include "host/MainWindow.h"
#include "i18n/Dictionary.h"
#include "i18n/Language.h"
#include "service/Endpoints.h"
#include "state/AppState.h"
#include "state/settings/SettingsStore.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QQuickItem>
#include <gtest/gtest.h>
#include <memory>

using namespace parlino;
using parlino::test::findItem;
using parlino::test::LocalServiceProcess;
using parlino::test::shown;
using parlino::test::waitUntil;

namespace {

// Fixture that starts a fresh local service for every test and points the client at it. Hosts are
// built on demand through start. TearDown fails the test on any Qt warning except the one known
// offscreen message.
class LinkFlowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The system language and the locale preference are pinned to English, so the
        // i18n::translate strings that tests compare against toasts and labels do not depend on
        // the machine running the tests.
        i18n::setSystemLanguageSource([] { return std::optional<QString>("en-US"); });
        state::SettingsStore::shared().setLocalePreference(QStringLiteral("en"));
        m_service = std::make_unique<LocalServiceProcess>();
        // A service that failed to start prints its startup log, and the ASSERT ends SetUp, so no
        // test body runs against a dead service.
        ASSERT_TRUE(m_service->isRunning()) << m_service->startupLog().toStdString();
        // Both endpoint origins go to the single local service origin.
        service::Endpoints::overrideOrigins(m_service->origin(), m_service->origin());
    }

    void TearDown() override
    {
        // The host is destroyed first, while the service it talks to is still running. The service
        // is stopped after it, and only then is the language source reset to its default.
        m_host.reset();
        m_service.reset();
        i18n::setSystemLanguageSource({});
        // Warnings are read only after host and service are gone, so anything raised during
        // shutdown is counted as well.
        QStringList warnings = m_warnings.warnings();
        // The offscreen platform's answer to bringing the window forward.
        warnings.removeAll("This plugin does not support raise()");
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
    }

    void start(const QStringList& arguments)
    {
        // Each call builds a new HostApp on the fake platform. Calling start a second time
        // replaces, and so destroys, the previous host.
        m_host =
            std::make_unique<host::HostApp>(host::Platform::fake(), context::interfaceFactory());
        const auto error = m_host->start(arguments);
        // start returns an optional error, and a present value fails with its text. An ASSERT in
        // this helper returns only from start, not from the calling test.
        ASSERT_FALSE(error) << error->toStdString();
        // A fixed size keeps the layout the same from run to run.
        m_host->window()->resize(1280, 800);
        // A "--hidden" start never exposes the window, so waiting for exposure would only time
        // out. Only visible starts wait.
        if (!arguments.contains("--hidden")) {
            ASSERT_TRUE(waitUntil([&] { return m_host->window()->isExposed(); }));
        }
    }

    // Dereferences without a check, so it is only valid after start has created m_host.
    context::AppContext& app() { return *context::currentContext(*m_host); }
    state::AppState& state() { return app().state(); }
    QQuickItem* item(const QString& name)
    {
        // Looks up by object name from the window's content item and may return null. showing
        // passes that possibly null item straight to shown.
        return findItem(m_host->window()->contentItem(), name);
    }
    bool showing(const QString& name) { return shown(item(name)); }

    void click(const QString& name)
    {
        QQuickItem* button = item(name);
        ASSERT_TRUE(button) << name.toStdString();
        ASSERT_TRUE(button->isEnabled()) << name.toStdString();
        // The item's clicked signal is invoked by name through the meta-object system instead of
        // synthesizing a mouse press, so the item's position and any overlap do not matter.
        QMetaObject::invokeMethod(button, "clicked");
    }

    // A later start of the client with these arguments.
    void launchAgain(const QStringList& arguments) { m_host->deepLinks().deliver(arguments); }

    QJsonObject login(const QString& identifier)
    {
        // Logs in directly against the service with the demo password, bypassing the client
        // entirely. A wrong status is only an EXPECT, so the test continues with whatever object
        // came back.
        const auto answer = m_service->service(
            "POST", "/api/auth/login",
            QJsonObject{{"identifier", identifier}, {"password", m_service->demoPassword()}});
        EXPECT_EQ(answer.status, 200);
        return answer.json.toObject();
    }

    void signIn(const QString& identifier)
    {
        const QJsonObject session = login(identifier);
        // The session is installed straight into the client's auth state instead of going through
        // the sign-in view. settle then waits for the workspace to load.
        state().auth.setAuth(service::CurrentUser::fromJson(session.value("user").toObject()),
                             session.value("accessToken").toString(),
                             session.value("refreshToken").toString());
        settle();
    }

    // The workspace's start-up load is over once the first server's channel is open.
    void settle()
    {
        // Both conditions must hold at once: an active text channel and a "connected" realtime
        // status. The wait allows up to 10000 ms.
        ASSERT_TRUE(waitUntil(
            [&] {
                return state().servers.activeTextChannelId().has_value() &&
                       state().realtime.status() == "connected";
            },
            10000));
        // A predicate that is never true turns waitUntil into a fixed 300 ms pause, giving late
        // updates time to land after the connection is up.
        waitUntil([] { return false; }, 300);
    }

    // A server of grace's that demo is not in, and an invite to it.
    std::pair<QString, QString> graceServerWithInvite()
    {
        // Works with the grace account's own token, so the client's signed-in user is not
        // involved. The server and the invite are both expected to answer 201.
        const QString grace = login("grace").value("accessToken").toString();
        const auto server =
            m_service->service("POST", "/api/servers", QJsonObject{{"name", "Night Shift"}}, grace);
        EXPECT_EQ(server.status, 201);
        const QString serverId = server.json.toObject().value("id").toString();
        const auto invite =
            m_service->service("POST", "/api/servers/" + serverId + "/invites",
                               QJsonObject{{"expiresInHours", 24}, {"isUnlimited", true}}, grace);
        EXPECT_EQ(invite.status, 201);
        // Returns {server id, invite code}. Because the checks are EXPECTs only, a failed request
        // leaves empty strings here and the test goes on.
        return {serverId, invite.json.toObject().value("code").toString()};
    }

    // A server counts as joined as soon as the client's state holds it.
    bool hasServer(const QString& id) { return state().servers.server(id) != nullptr; }

    // Paths of the requests the service saw, from the last clear on.
    QStringList requestPaths()
    {
        QStringList paths;
        // Reads the service's request log through its control endpoint. Tests clear the log with
        // DELETE /control/requests right before the step they check.
        for (const QJsonValue& entry :
             m_service->control("GET", "/control/requests").json.toArray())
            paths << entry.toObject().value("path").toString();
        return paths;
    }

    QStringList toastTexts()
    {
        QStringList texts;
        // Messages are collected in the state's order. Tests look for translated keys among them.
        for (const auto& toast : state().toasts.toasts())
            texts << toast.message;
        return texts;
    }

    // Declared before the service and the host, so it is constructed before them and outlives
    // them, including through the explicit resets in TearDown.
    test::WarningCollector m_warnings;
    std::unique_ptr<LocalServiceProcess> m_service;
    std::unique_ptr<host::HostApp> m_host;
};

TEST_F(LinkFlowTest, AnInviteTheProcessStartedWithIsPreviewedAndJoinedOnlyOnJoin)
{
    const auto [serverId, code] = graceServerWithInvite();
    // The invite rides in the process arguments together with "--hidden", so start does not wait
    // for the window to be exposed.
    start({"parlino", "--hidden", "parlino://invite/" + code});
    // Nobody is signed in yet: the invite waits.
    waitUntil([] { return false; }, 200);
    // Written as item(...) && showing(...) so that a dialog that does not exist at all also
    // passes.
    EXPECT_FALSE(item("invitePreviewDialog") && showing("invitePreviewJoin"));
    // While nobody is signed in, the code is held as the pending invite.
    EXPECT_EQ(state().deepLinks.pendingInvite(), code);

    signIn("demo");
    ASSERT_TRUE(waitUntil([&] { return showing("invitePreviewJoin"); }));
    // A link waiting for the user brings the hidden window up.
    EXPECT_TRUE(m_host->window()->isVisible());
    ASSERT_TRUE(waitUntil(
        [&] { return item("invitePreviewServer")->property("text").toString() == "Night Shift"; }));

    // The log is cleared here, so the join check below only sees requests made after Cancel.
    m_service->control("DELETE", "/control/requests");
    click("invitePreviewCancel");
    ASSERT_TRUE(waitUntil([&] { return !showing("invitePreviewJoin"); }));
    waitUntil([] { return false; }, 200);
    EXPECT_FALSE(hasServer(serverId));
    EXPECT_FALSE(requestPaths().contains("/api/invites/" + code + "/join"));

    // The same link again, from a later start: asked again, joined on Join.
    launchAgain({"parlino", "parlino://invite/" + code});
    // The wait also covers Join being enabled, because click asserts that.
    ASSERT_TRUE(waitUntil(
        [&] { return showing("invitePreviewJoin") && item("invitePreviewJoin")->isEnabled(); }));
    click("invitePreviewJoin");
    ASSERT_TRUE(waitUntil([&] { return hasServer(serverId); }, 10000));
    ASSERT_TRUE(waitUntil([&] { return !showing("invitePreviewJoin"); }));
    EXPECT_EQ(state().servers.activeServerId(), serverId);
    EXPECT_TRUE(toastTexts().contains(i18n::translate("app.invite.accepted")));
    // The active text channel must be one of the joined server's channels. Comparing the optional
    // with c.id is false while no channel is active.
    ASSERT_TRUE(waitUntil([&] {
        const auto channel = state().servers.activeTextChannelId();
        for (const auto& c : state().servers.channels(serverId)) {
            if (channel == c.id)
                return true;
        }
        return false;
    }));

    // A delivery of the joined code does nothing more.
    launchAgain({"parlino", "parlino://invite/" + code});
    // A fixed pause, so that a dialog appearing late would still be caught by the check below.
    waitUntil([] { return false; }, 200);
    EXPECT_FALSE(showing("invitePreviewJoin"));
}

TEST_F(LinkFlowTest, AHandOffForAnotherAccountAsksFirstAndLeavesNothingOfTheFirst)
{
    start({"parlino"});
    signIn("demo");
    // The demo account's id is taken from the client after sign-in, for the comparison after
    // Cancel.
    const QString demoId = state().auth.user()->id;
    const QString graceId = login("grace").value("user").toObject().value("id").toString();
    // The control endpoint mints a hand-off code for the grace account. An empty code stops the
    // test here.
    const QString code =
        m_service->control("POST", "/control/handoff", QJsonObject{{"userId", graceId}})
            .json.toObject()
            .value("code")
            .toString();
    ASSERT_FALSE(code.isEmpty());
    // The demo account's server ids are recorded before the switch, to check afterwards that none
    // of them linger.
    QStringList demoServers;
    for (const auto& server : state().servers.servers())
        demoServers << server.id;

    m_service->control("DELETE", "/control/requests");
    // The auth link arrives while the demo account is signed in, so a confirmation naming that
    // account ("@demo") is expected first.
    launchAgain({"parlino", "parlino://auth?code=" + code});
    ASSERT_TRUE(waitUntil([&] { return showing("handoffConfirm"); }));
    EXPECT_TRUE(item("handoffAccount")->property("text").toString().contains("@demo"));
    // Nothing was exchanged while the question is open.
    EXPECT_FALSE(requestPaths().contains("/api/auth/handoff/exchange"));

    click("handoffCancel");
    ASSERT_TRUE(waitUntil([&] { return !showing("handoffConfirm"); }));
    waitUntil([] { return false; }, 200);
    // Cancel leaves the current user untouched.
    EXPECT_EQ(state().auth.user()->id, demoId);
    EXPECT_FALSE(requestPaths().contains("/api/auth/handoff/exchange"));

    // The code was not used: the same link asks again, and this time the switch goes ahead.
    launchAgain({"parlino", "parlino://auth?code=" + code});
    ASSERT_TRUE(waitUntil([&] { return showing("handoffConfirm"); }));
    click("handoffConfirm");
    // The switch is given up to 10000 ms before the current user must be the grace account.
    ASSERT_TRUE(waitUntil([&] { return state().auth.user() && state().auth.user()->id == graceId; },
                          10000));
    ASSERT_TRUE(waitUntil([&] { return !showing("handoffConfirm"); }));
    // Waits for the new account's workspace to finish its start-up load.
    settle();

    // Only grace's servers, as the service lists them for grace.
    const QString graceToken = login("grace").value("accessToken").toString();
    QStringList graceServers;
    for (const QJsonValue& server :
         m_service->service("GET", "/api/servers", {}, graceToken).json.toArray())
        graceServers << server.toObject().value("id").toString();
    QStringList shownServers;
    for (const auto& server : state().servers.servers())
        shownServers << server.id;
    // Both lists are sorted, so the comparison ignores the order in which the client and the
    // service list servers.
    std::sort(graceServers.begin(), graceServers.end());
    std::sort(shownServers.begin(), shownServers.end());
    EXPECT_EQ(shownServers, graceServers);
    // Servers shared by both accounts may stay. Only those of the demo account alone must be gone.
    for (const QString& id : demoServers) {
        if (!graceServers.contains(id)) {
            EXPECT_FALSE(hasServer(id));
        }
    }
    // The log was cleared before the first delivery and Cancel sent no exchange, so this request
    // came from the confirmed delivery.
    EXPECT_TRUE(requestPaths().contains("/api/auth/handoff/exchange"));
    // What the views show of the signed-in user is grace's too.
    EXPECT_EQ(state().auth.user()->username, "grace");
}

TEST_F(LinkFlowTest, AHandOffWhileSignedOutSignsInAndItsInviteIsThenPreviewed)
{
    // The invite and the demo account's id are prepared through the service before any client
    // exists.
    const auto [serverId, invite] = graceServerWithInvite();
    const QString demoId = login("demo").value("user").toObject().value("id").toString();
    start({"parlino"});
    // A plain start with no session, so the link arrives signed out.
    ASSERT_FALSE(state().auth.isAuthenticated());

    // A code the service does not know: the service's reason as a toast, nobody signed in.
    launchAgain({"parlino", "parlino://auth?code=unknown-code"});
    ASSERT_TRUE(waitUntil([&] {
        // The toast shows the translation of the service's error key for an invalid hand-off code.
        return toastTexts().contains(i18n::translate("errors.api.auth.handoff_code_invalid"));
    }));
    EXPECT_FALSE(state().auth.isAuthenticated());

    const QString code =
        m_service->control("POST", "/control/handoff", QJsonObject{{"userId", demoId}})
            .json.toObject()
            .value("code")
            .toString();
    // The hand-off code and the invite travel together as two query parameters of one auth link.
    launchAgain({"parlino", "parlino://auth?code=" + code + "&invite=" + invite});
    ASSERT_TRUE(waitUntil([&] { return state().auth.isAuthenticated(); }, 10000));
    EXPECT_EQ(state().auth.user()->id, demoId);
    // Nobody was signed in, so nothing was asked; the invite still waits for Join.
    EXPECT_FALSE(showing("handoffConfirm"));
    ASSERT_TRUE(waitUntil([&] { return showing("invitePreviewJoin"); }));
    // Signing in through the link previews the invite but does not join it.
    EXPECT_FALSE(hasServer(serverId));
    click("invitePreviewCancel");
    ASSERT_TRUE(waitUntil([&] { return !showing("invitePreviewJoin"); }));
    // settle runs after the dialog closes, and the check repeats, so a late join during the
    // workspace load would still be caught.
    settle();
    EXPECT_FALSE(hasServer(serverId));
}

TEST_F(LinkFlowTest, HostileLinksAreRefusedWithAToastAndSendNothing)
{
    start({"parlino"});
    signIn("demo");
    const QString invalid = i18n::translate("app.deepLink.invalid");
    // Each link breaks one rule: an overlong value (4096 or 200 characters), a path traversal
    // either encoded or literal, an encoded NUL or newline, or an encoded slash inside the invite
    // or the code.
    const QStringList hostile = {
        "parlino://invite/" + QString(4096, u'a'),
        "parlino://invite/%2e%2e",
        "parlino://invite/../../x",
        "parlino://invite/a%00b",
        "parlino://invite/a%0Ab",
        "parlino://auth?code=" + QString(200, u'x'),
        "parlino://auth?code=ok&invite=..%2F..%2Fjoin",
        "parlino://auth?code=a%2Fb",
    };
    for (const QString& link : hostile) {
        m_service->control("DELETE", "/control/requests");
        // Toasts accumulate, so the new refusal is recognised by the count of the same text rising
        // above the count taken before the delivery.
        const qsizetype toastsBefore = toastTexts().count(invalid);
        launchAgain({"parlino", link});
        ASSERT_TRUE(waitUntil([&] { return toastTexts().count(invalid) > toastsBefore; }))
            << link.left(80).toStdString();
        // A short pause lets any request that would follow the toast reach the service log before
        // it is read.
        waitUntil([] { return false; }, 100);
        // Other requests may happen; only paths under /api/invites or /api/auth count as sent by
        // the link.
        for (const QString& path : requestPaths()) {
            EXPECT_FALSE(path.startsWith("/api/invites") || path.startsWith("/api/auth"))
                << path.toStdString();
        }
        EXPECT_FALSE(showing("invitePreviewJoin"));
        EXPECT_FALSE(showing("handoffConfirm"));
    }
    // Links that are not ours to read are ignored without a word.
    const qsizetype toasts = state().toasts.toasts().size();
    // A single delivery carries two links: a settings path and an invite with an empty code.
    // Neither may add a toast.
    launchAgain({"parlino", "parlino://settings/x", "parlino://invite/"});
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(state().toasts.toasts().size(), toasts);
}

TEST_F(LinkFlowTest, AnExternalLinkOpensOnlyAfterConfirmation)
{
    start({"parlino"});
    signIn("demo");
    QList<QStringList> opened;
    bool launcherWorks = true;
    // The launcher is replaced by a recorder that captures by reference. Its return value stands
    // for whether the browser started, and flipping launcherWorks changes the outcome of the next
    // open.
    app().actions().links().setLauncher([&](const QString& program, const QStringList& arguments) {
        opened << (QStringList{program} + arguments);
        return launcherWorks;
    });

    ASSERT_TRUE(
        app().actions().links().requestExternalLink("HTTPS://WWW.Example.COM/a b", std::nullopt));
    ASSERT_TRUE(waitUntil([&] { return showing("externalLinkOpen"); }));
    EXPECT_EQ(item("externalLinkHeading")->property("text").toString(), "example.com");
    EXPECT_EQ(item("externalLinkUrl")->property("text").toString(), "HTTPS://WWW.Example.COM/a b");
    EXPECT_TRUE(opened.isEmpty());

    click("externalLinkCancel");
    ASSERT_TRUE(waitUntil([&] { return !showing("externalLinkOpen"); }));
    EXPECT_FALSE(state().linkOpen.pendingLink());
    EXPECT_TRUE(opened.isEmpty());

    // A browser that cannot be started keeps the dialog up with the dialog's own text.
    app().actions().links().requestExternalLink("https://example.com/x", QString("  Docs "));
    ASSERT_TRUE(waitUntil([&] { return showing("externalLinkOpen"); }));
    EXPECT_EQ(item("externalLinkHeading")->property("text").toString(), "Docs");
    launcherWorks = false;
    // The recorder returns false this time. The result is an error toast, and the dialog stays
    // open for another try.
    click("externalLinkOpen");
    ASSERT_TRUE(waitUntil(
        [&] { return toastTexts().contains(i18n::translate("externalLink.error.openFailed")); }));
    EXPECT_TRUE(showing("externalLinkOpen"));

    launcherWorks = true;
    click("externalLinkOpen");
    ASSERT_TRUE(waitUntil([&] { return !showing("externalLinkOpen"); }));
    // Two launcher calls in total: the failed one and the successful one. The last call is
    // xdg-open with the address.
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened.last(), (QStringList{"xdg-open", "https://example.com/x"}));
    EXPECT_FALSE(state().linkOpen.pendingLink());

    // Nothing but web addresses gets as far as the dialog.
    EXPECT_FALSE(app().actions().links().requestExternalLink("file:///etc/passwd", std::nullopt));
    EXPECT_FALSE(app().actions().links().requestExternalLink("javascript:alert(1)", std::nullopt));
    EXPECT_FALSE(state().linkOpen.pendingLink());
    EXPECT_EQ(app().actions().links().openExternalLink("file:///etc/passwd"),
              QString("Yalnızca http veya https bağlantıları açılabilir."));
    EXPECT_EQ(opened.size(), 2);
}

} // namespace
