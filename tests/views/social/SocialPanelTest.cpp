// The friends panel in a window against the real local service: the user search (its minimum,
// its wait, stale answers, failures, unusual text), what each relationship offers, the request
// actions with their one busy button, and the selected person.

#include "LocalServiceProcess.h"
#include "QuickServiceTest.h"
#include "QuickTestUtil.h"
#include "TestUtil.h"
#include "context/AppContext.h"
#include "host/HostApp.h"
#include "i18n/Language.h"
#include "service/Endpoints.h"
#include "service/SecretStore.h"
#include "service/rest/AuthApi.h"
#include "state/ToastStore.h"
#include "state/settings/SettingsStore.h"
#include "views/social/SocialPanelModel.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

using namespace parlino;
using parlino::test::findItem;
using parlino::test::LocalServiceProcess;
using parlino::test::shown;
using parlino::test::waitUntil;
using parlino::views::SocialPanelModel;

namespace {

constexpr char kFrame[] = R"(
import QtQuick
import Parlino

Rectangle {
    color: Theme.background
    SocialPanel { x: 0; y: 0; width: 320; height: 1800 }
}
)";

constexpr char kSearchPath[] = "/api/friends/search";

QList<QQuickItem*> findAll(QQuickItem* root, const QString& objectName)
{
    QList<QQuickItem*> found;
    if (!root)
        return found;
    if (root->objectName() == objectName)
        found << root;
    for (QQuickItem* child : root->childItems())
        found << findAll(child, objectName);
    return found;
}

class SocialPanelTest : public parlino::test::QuickServiceTest
{
protected:
    void SetUp() override
    {
        parlino::test::QuickServiceTest::SetUp();
        if (HasFatalFailure())
            return;
        signIn();
        QCoro::waitFor(m_app->actions().workspace().startupLoad());
        m_app->actions().workspace().goHome();
        m_service->control("DELETE", QStringLiteral("/control/requests"));
    }

    void show()
    {
        m_window = std::make_unique<QQuickWindow>();
        m_window->resize(320, 1800);
        QQmlComponent component(m_engine.get());
        component.setData(kFrame, QUrl(QStringLiteral("qrc:/test/SocialFrame.qml")));
        QObject* created = component.beginCreate(m_engine->rootContext());
        ASSERT_TRUE(created) << component.errorString().toStdString();
        auto* frame = qobject_cast<QQuickItem*>(created);
        frame->setParent(m_window.get());
        frame->setParentItem(m_window->contentItem());
        frame->setSize(QSizeF(320, 1800));
        component.completeCreate();
        m_window->show();
        m_window->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
        QQuickItem* panel = item("socialPanel");
        ASSERT_TRUE(panel);
        m_model = panel->property("model").value<SocialPanelModel*>();
        ASSERT_TRUE(m_model);
    }

    QQuickItem* item(const QString& name) { return findItem(m_window->contentItem(), name); }
    QQuickItem* within(QQuickItem* root, const QString& name) { return findItem(root, name); }
    QQuickItem* field() { return item("userSearchField")->property("field").value<QQuickItem*>(); }
    QString fieldText() { return item("userSearchField")->property("text").toString(); }
    QString note() { return item("searchNote")->property("text").toString(); }

    // Keys as the user presses them, one after the other without a pause.
    void typeKeys(const QString& text)
    {
        field()->forceActiveFocus();
        for (const QChar key : text)
            QTest::keyClick(m_window.get(), key.toLatin1());
    }
    // Text as the user pastes it over what the field holds.
    void paste(const QString& text)
    {
        field()->forceActiveFocus();
        QMetaObject::invokeMethod(field(), "selectAll");
        QGuiApplication::clipboard()->setText(text);
        QTest::keySequence(m_window.get(), QKeySequence::Paste);
    }
    void clearField()
    {
        field()->forceActiveFocus();
        QMetaObject::invokeMethod(field(), "selectAll");
        QTest::keyClick(m_window.get(), Qt::Key_Backspace);
    }

    void click(QQuickItem* button)
    {
        ASSERT_TRUE(button);
        QMetaObject::invokeMethod(button, "clicked");
    }

    bool searchSettled()
    {
        return m_model->searchState() != SocialPanelModel::SearchLoading &&
               m_model->searchState() != SocialPanelModel::SearchTooShort;
    }

    // The search requests the service received, each as the decoded items of its query.
    QList<QList<std::pair<QString, QString>>> searches()
    {
        QList<QList<std::pair<QString, QString>>> out;
        const auto answer = m_service->control("GET", QStringLiteral("/control/requests"));
        for (const QJsonValue& entry : answer.json.toArray()) {
            const QJsonObject request = entry.toObject();
            if (request.value("path").toString() != kSearchPath)
                continue;
            QList<std::pair<QString, QString>> items;
            for (const QJsonValue& pair : request.value("queryItems").toArray())
                items.append({pair.toArray().at(0).toString(), pair.toArray().at(1).toString()});
            out.append(items);
        }
        return out;
    }
    int requestCount(const QString& method, const QString& pathStart)
    {
        int count = 0;
        const auto answer = m_service->control("GET", QStringLiteral("/control/requests"));
        for (const QJsonValue& entry : answer.json.toArray()) {
            const QJsonObject request = entry.toObject();
            count += request.value("method").toString() == method &&
                     request.value("path").toString().startsWith(pathStart);
        }
        return count;
    }

    QList<QQuickItem*> rows(const QString& name) { return findAll(m_window->contentItem(), name); }
    QQuickItem* rowOf(const QString& name, const QString& userId)
    {
        for (QQuickItem* row : rows(name)) {
            if (row->property("userId").toString() == userId)
                return row;
        }
        return nullptr;
    }
    QString userIdOf(const QString& username)
    {
        const auto answer = m_service->service(
            "POST", "/api/auth/login",
            QJsonObject{{"identifier", username}, {"password", m_service->demoPassword()}});
        return answer.json.toObject().value("user").toObject().value("id").toString();
    }
    bool toasted(state::ToastKind type, const QString& message)
    {
        const auto& toasts = m_app->state().toasts.toasts();
        return std::any_of(toasts.begin(), toasts.end(), [&](const state::Toast& toast) {
            return toast.type == type && toast.message == message;
        });
    }
    void inject(const QJsonObject& rule)
    {
        ASSERT_EQ(m_service->control("POST", QStringLiteral("/control/inject"), rule).status, 204);
    }

    SocialPanelModel* m_model = nullptr;
};

TEST_F(SocialPanelTest, OneCharacterAsksForMoreAndSendsNothing)
{
    show();
    EXPECT_EQ(note(), "Type at least 2 characters to start searching.");

    typeKeys("a");
    QTest::qWait(3 * actions::SocialActions::kSearchDelayMs);

    EXPECT_EQ(fieldText(), "a");
    EXPECT_EQ(note(), "Type at least 2 characters to start searching.");
    EXPECT_TRUE(searches().isEmpty());
    EXPECT_TRUE(rows("searchResult").isEmpty());
    // Blanks around one character do not make two.
    typeKeys("  ");
    QTest::qWait(3 * actions::SocialActions::kSearchDelayMs);
    EXPECT_TRUE(searches().isEmpty());
}

TEST_F(SocialPanelTest, TwoCharactersTypedQuicklySendOneSearchThatSurvivesThePanel)
{
    show();
    typeKeys("ma");
    // Waiting for the text to rest already reads as searching, not as "nothing matched".
    EXPECT_EQ(note(), "Searching users...");
    ASSERT_TRUE(waitUntil([&] { return searchSettled(); }));
    QTest::qWait(2 * actions::SocialActions::kSearchDelayMs);

    const auto sent = searches();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0], (QList<std::pair<QString, QString>>{{"q", "ma"}}));
    EXPECT_EQ(m_model->searchState(), SocialPanelModel::SearchListed);
    EXPECT_FALSE(shown(item("searchNote")));
    EXPECT_GE(rows("searchResult").size(), 2);

    // The text and the results live in the store: a new panel shows them without asking again.
    const int listed = int(rows("searchResult").size());
    m_window.reset();
    show();
    EXPECT_EQ(fieldText(), "ma");
    EXPECT_EQ(rows("searchResult").size(), listed);
    EXPECT_EQ(searches().size(), 1);
}

TEST_F(SocialPanelTest, ASlowEarlierAnswerNeverReplacesANewerOne)
{
    inject({{"path", kSearchPath}, {"delayMs", 1500}, {"times", 1}});
    show();
    typeKeys("grace");
    ASSERT_TRUE(waitUntil([&] { return searches().size() == 1; }));
    EXPECT_EQ(note(), "Searching users...");

    clearField();
    typeKeys("ada");
    ASSERT_TRUE(waitUntil([&] { return searchSettled(); }));
    ASSERT_EQ(searches().size(), 2);
    ASSERT_EQ(rows("searchResult").size(), 1);
    EXPECT_EQ(rows("searchResult")[0]->property("username").toString(), "ada");

    // Grace's late answer arrives and changes nothing.
    QTest::qWait(1800);
    ASSERT_EQ(rows("searchResult").size(), 1);
    EXPECT_EQ(rows("searchResult")[0]->property("username").toString(), "ada");
    EXPECT_EQ(m_model->searchState(), SocialPanelModel::SearchListed);
    EXPECT_EQ(fieldText(), "ada");
}

TEST_F(SocialPanelTest, EachRelationshipOffersItsOwnActions)
{
    show();
    typeKeys("marlow");
    ASSERT_TRUE(waitUntil([&] { return searchSettled(); }));
    ASSERT_EQ(rows("searchResult").size(), 6);

    const struct
    {
        const char* username;
        const char* relationship;
        QStringList buttons; // what is shown, in its text
        const char* blockedChip;
    } cases[] = {
        {"iris", "friends", {"Start message"}, nullptr},
        {"theo", "incoming", {"Accept", "Reject"}, nullptr},
        {"june", "outgoing", {"Withdraw"}, nullptr},
        {"otto", "rejected", {"Send request"}, nullptr},
        {"rex", "blocked", {}, "Blocked"},
        {"nell", "none", {"Send request"}, nullptr},
    };
    const QStringList names{"resultOpen", "resultSendRequest", "resultAccept", "resultReject",
                            "resultWithdraw"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.username);
        QQuickItem* row = rowOf("searchResult", userIdOf(c.username));
        ASSERT_TRUE(row);
        EXPECT_EQ(row->property("relationshipState").toString(), c.relationship);
        QStringList shownButtons;
        for (const QString& name : names) {
            QQuickItem* button = within(row, name);
            if (shown(button))
                shownButtons << button->property("text").toString();
        }
        EXPECT_EQ(shownButtons, c.buttons);
        QQuickItem* chip = within(row, "resultBlocked");
        EXPECT_EQ(shown(chip), c.blockedChip != nullptr);
        if (c.blockedChip) {
            EXPECT_EQ(chip->property("text").toString(), c.blockedChip);
        }
    }

    // A friend with a direct conversation is opened, not started.
    clearField();
    typeKeys("ada");
    ASSERT_TRUE(waitUntil([&] { return searchSettled(); }));
    QQuickItem* ada = rowOf("searchResult", userIdOf("ada"));
    ASSERT_TRUE(ada);
    EXPECT_EQ(within(ada, "resultOpen")->property("text").toString(), "Open");
    click(within(ada, "resultOpen"));
    const auto& workspace = m_app->state().workspace;
    ASSERT_TRUE(workspace.selectedConversationId());
    EXPECT_EQ(workspace.selectedConversationId(), ada->property("directConversationId"));
}

TEST_F(SocialPanelTest, ARejectedResultSendsARequestAgain)
{
    show();
    typeKeys("otto");
    ASSERT_TRUE(waitUntil([&] { return searchSettled(); }));
    const QString otto = userIdOf("otto");
    QQuickItem* send = within(rowOf("searchResult", otto), "resultSendRequest");
    ASSERT_TRUE(shown(send));

    click(send);
    ASSERT_TRUE(waitUntil([&] { return m_model->busyKey().isEmpty(); }));
    EXPECT_TRUE(toasted(state::ToastKind::Success, "Friend request sent"));
    // The search ran again: Otto now waits for an answer, and the outgoing list holds him.
    ASSERT_TRUE(waitUntil([&] {
        QQuickItem* row = rowOf("searchResult", otto);
        return row && row->property("relationshipState").toString() == "outgoing";
    }));
    EXPECT_TRUE(shown(within(rowOf("searchResult", otto), "resultWithdraw")));
    EXPECT_TRUE(rowOf("outgoingRequest", otto));
    EXPECT_EQ(requestCount("POST", "/api/friends/requests"), 1);
}

TEST_F(SocialPanelTest, AcceptingOpensTheDirectMessageWithTheNewFriend)
{
    show();
    const QString theo = userIdOf("theo");
    QQuickItem* request = rowOf("incomingRequest", theo);
    ASSERT_TRUE(request);
    EXPECT_TRUE(shown(item("incomingSection")));
    EXPECT_EQ(item("incomingSection")->property("title").toString(), "2 pending requests");
    // Day, short month and the time, in the display language.
    EXPECT_TRUE(QRegularExpression(R"(^[A-Z][a-z]{2} \d{1,2}, \d{1,2}:\d{2} [AP]M$)")
                    .match(request->property("requestedAt").toString())
                    .hasMatch())
        << request->property("requestedAt").toString().toStdString();

    click(within(request, "requestAccept"));
    ASSERT_TRUE(waitUntil([&] { return m_model->busyKey().isEmpty(); }));

    EXPECT_TRUE(toasted(state::ToastKind::Success, "Friend request accepted"));
    const auto& workspace = m_app->state().workspace;
    EXPECT_EQ(workspace.activeWorkspace(), state::Workspace::Friends);
    // No conversation with Theo exists yet: he is the draft, and the panel's selected person.
    ASSERT_TRUE(workspace.selectedDirectContact());
    EXPECT_EQ(workspace.selectedDirectContact()->userId, theo);
    EXPECT_TRUE(workspace.selectedDirectContact()->isFriend);
    EXPECT_FALSE(rowOf("incomingRequest", theo));
    EXPECT_TRUE(shown(item("selectedPerson")));
    EXPECT_EQ(m_model->selectedContact().userId, theo);
}

TEST_F(SocialPanelTest, OnlyTheBusyButtonWaitsWhileItsRequestRuns)
{
    inject({{"path", "/api/friends/requests/*"}, {"method", "POST"}, {"delayMs", 1500}});
    show();
    QQuickItem* grace = rowOf("incomingRequest", userIdOf("grace"));
    QQuickItem* theo = rowOf("incomingRequest", userIdOf("theo"));
    QQuickItem* june = rowOf("outgoingRequest", userIdOf("june"));
    ASSERT_TRUE(grace && theo && june);
    // Grace's request also shows in a search, where its own buttons are the same action.
    typeKeys("grace");
    ASSERT_TRUE(waitUntil([&] { return searchSettled(); }));
    QQuickItem* graceResult = rowOf("searchResult", userIdOf("grace"));
    ASSERT_TRUE(graceResult);

    click(within(grace, "requestAccept"));
    ASSERT_FALSE(m_model->busyKey().isEmpty());

    const struct
    {
        QQuickItem* button;
        const char* text;
        bool enabled;
    } cases[] = {
        {within(grace, "requestAccept"), "Accepting...", false},
        {within(graceResult, "resultAccept"), "Accepting...", false},
        {within(grace, "requestReject"), "Reject", true},
        {within(theo, "requestAccept"), "Accept", true},
        {within(theo, "requestReject"), "Reject", true},
        {within(june, "requestWithdraw"), "Withdraw", true},
        {item("createGroupButton"), "Create group", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(c.button);
        EXPECT_EQ(c.button->property("text").toString(), c.text);
        EXPECT_EQ(c.button->isEnabled(), c.enabled);
    }
    // One at a time: a second action waits for the first to end rather than run beside it.
    click(within(theo, "requestAccept"));
    EXPECT_EQ(within(theo, "requestAccept")->property("text").toString(), "Accept");

    ASSERT_TRUE(waitUntil([&] { return m_model->busyKey().isEmpty(); }, 10000));
    EXPECT_EQ(requestCount("POST", "/api/friends/requests/"), 1);
    QQuickItem* theoAfter = rowOf("incomingRequest", userIdOf("theo"));
    ASSERT_TRUE(theoAfter);
    EXPECT_TRUE(within(theoAfter, "requestAccept")->isEnabled());
    EXPECT_EQ(within(theoAfter, "requestAccept")->property("text").toString(), "Accept");
}

TEST_F(SocialPanelTest, AFailedSearchSaysSoInsteadOfListingNoMatches)
{
    show();
    typeKeys("zz");
    ASSERT_TRUE(waitUntil([&] { return searchSettled(); }));
    EXPECT_EQ(m_model->searchState(), SocialPanelModel::SearchEmpty);
    EXPECT_EQ(note(), "No users matched this search.");

    inject({{"path", kSearchPath}, {"status", 500}, {"times", 1}});
    typeKeys("z");
    ASSERT_TRUE(waitUntil([&] { return searchSettled(); }));
    EXPECT_EQ(m_model->searchState(), SocialPanelModel::SearchFailed);
    EXPECT_EQ(note(), "Users could not be searched.");
    EXPECT_EQ(fieldText(), "zzz");

    // The service's own code has its text.
    inject({{"path", kSearchPath},
            {"status", 400},
            {"body",
             QJsonObject{{"code", "messages.search_query_too_short"}, {"message", "not shown"}}},
            {"times", 1}});
    typeKeys("z");
    ASSERT_TRUE(waitUntil([&] { return searchSettled(); }));
    EXPECT_EQ(note(), "Enter a longer search query.");

    // The next answer clears the failure.
    clearField();
    typeKeys("ada");
    ASSERT_TRUE(waitUntil([&] { return searchSettled(); }));
    EXPECT_EQ(m_model->searchState(), SocialPanelModel::SearchListed);
}

TEST_F(SocialPanelTest, UnusualTextIsSentAsTypedAndAnswered)
{
    const struct
    {
        const char* name;
        QString text;
        // Empty: the service answers with results (possibly none).
        QString error;
    } cases[] = {
        {"ten thousand characters", QString(10000, QLatin1Char('x')),
         QStringLiteral("The search text is too long. Shorten it and try again.")},
        {"a NUL character", QStringLiteral("ad") + QChar(0) + QStringLiteral("a"), {}},
        {"bidi marks", QStringLiteral("\u202Eada\u202C\u200F"), {}},
        {"emoji", QStringLiteral("ada 😀🧑‍💻"), {}},
        {"query delimiters", QStringLiteral("a%+&#=b"), {}},
        {"an escape that must stay text", QStringLiteral("%41%2B+x"), {}},
    };
    show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_service->control("DELETE", QStringLiteral("/control/requests"));
        paste(c.text);
        ASSERT_EQ(fieldText(), c.text);
        ASSERT_TRUE(waitUntil([&] { return searchSettled(); }, 10000));
        QTest::qWait(actions::SocialActions::kSearchDelayMs);

        const auto sent = searches();
        ASSERT_EQ(sent.size(), 1);
        EXPECT_EQ(sent[0], (QList<std::pair<QString, QString>>{{"q", c.text.trimmed()}}));
        if (c.error.isEmpty()) {
            EXPECT_NE(m_model->searchState(), SocialPanelModel::SearchFailed)
                << m_model->searchNote().toStdString();
        } else {
            EXPECT_EQ(m_model->searchState(), SocialPanelModel::SearchFailed);
            EXPECT_EQ(note(), c.error);
        }
        EXPECT_EQ(fieldText(), c.text);
    }
}

TEST_F(SocialPanelTest, TheSelectedPersonShowsSharedServersAndCanBeRemoved)
{
    show();
    EXPECT_FALSE(shown(item("selectedPerson")));

    // Ada's direct conversation: she shares the lounge, whose member list the workspace loaded.
    m_app->actions().conversations().openDirectMessage(
        {userIdOf("ada"), "ada", "Ada Lovelace", {}, "online", {}});
    ASSERT_TRUE(waitUntil([&] { return shown(item("selectedPerson")); }));
    ASSERT_TRUE(waitUntil([&] { return !rows("sharedServer").isEmpty(); }));
    EXPECT_FALSE(shown(item("noSharedServer")));
    const QVariantMap lounge = m_model->sharedServers().first().toMap();
    EXPECT_EQ(lounge.value("name").toString(), "Parlino Lounge");
    EXPECT_TRUE(lounge.value("members").toString().endsWith(" people"));

    // Iris is a friend in none of the user's servers.
    const QString iris = userIdOf("iris");
    m_app->actions().conversations().openDirectMessage(
        {iris, "iris", "Iris Marlow", {}, "online", {}});
    ASSERT_TRUE(waitUntil([&] { return m_model->selectedContact().userId == iris; }));
    EXPECT_TRUE(rows("sharedServer").isEmpty());
    EXPECT_EQ(item("noSharedServer")->property("text").toString(),
              "You do not currently have a shared server with this friend.");
    QQuickItem* remove = item("removeFriendButton");
    ASSERT_TRUE(shown(remove));

    click(remove);
    EXPECT_EQ(remove->property("text").toString(), "Removing...");
    EXPECT_FALSE(remove->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return m_model->busyKey().isEmpty(); }));
    EXPECT_TRUE(toasted(state::ToastKind::Info, "Friend removed"));
    ASSERT_TRUE(waitUntil([&] { return !m_model->selectedContact().isFriend; }));
    EXPECT_FALSE(shown(item("removeFriendButton")));
    EXPECT_EQ(item("noSharedServer")->property("text").toString(),
              "You do not currently share a server with this user.");
}

} // namespace
