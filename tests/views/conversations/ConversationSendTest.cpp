// Writing in conversations against the real local service: a draft's first message, messages
// the hub delivers too, refusals and errors that keep the text, turning a direct conversation
// into a group, renaming, reporting twice and creating a group.

#include "ConversationFixture.h"
#include "views/conversations/ContactsModel.h"

#include <QJsonDocument>

using namespace parlino;
using parlino::test::ConversationFixture;
using parlino::test::findItem;
using parlino::test::shown;
using parlino::test::waitUntil;
using state::ToastKind;

namespace {

class ConversationSendTest : public ConversationFixture
{
protected:
    // The demo account's friend without a conversation, as the draft contact.
    void draftToAlan()
    {
        views::ContactsModel contacts(m_app->views());
        contacts.openDirectMessage({{"userId", userIdOf("alan")},
                                    {"username", "alan"},
                                    {"displayName", "Alan Turing"},
                                    {"status", "idle"}});
        ASSERT_TRUE(
            waitUntil([&] { return view()->mode() == views::ConversationViewModel::Draft; }));
    }
    // Only the requests of the kinds a send makes.
    QStringList sendSteps()
    {
        QStringList steps;
        for (const QString& line : recorded()) {
            if (line.startsWith("POST /api/conversations") || line == "GET /api/friends")
                steps << QString(line).replace(QRegularExpression("/[0-9a-f-]{36}"), "/{id}");
        }
        return steps;
    }
};

TEST_F(ConversationSendTest, ADraftsFirstMessageOpensTheConversationSelectsItAndThenSends)
{
    openFriends();
    draftToAlan();
    EXPECT_EQ(view()->title(), "Alan Turing");
    EXPECT_EQ(view()->placeholder(), "Start a chat with @alan");
    EXPECT_TRUE(shown(item("inboxDraft")));
    EXPECT_EQ(item("inboxDraftName")->property("text").toString(), "Alan Turing");
    EXPECT_TRUE(view()->leadVisible());
    EXPECT_EQ(view()->leadText(), "There is no open conversation with this person yet. Your first "
                                  "message will create a new DM line.");

    clearRecorded();
    type("  Hello Alan  ");
    click("conversationSend");
    ASSERT_TRUE(waitUntil([&] { return !view()->sending() && listed("Hello Alan") == 1; }));
    EXPECT_EQ(sendSteps(), QStringList({"POST /api/conversations/direct/{id}", "GET /api/friends",
                                        "POST /api/conversations/{id}/messages"}));
    const QString created = view()->conversationId();
    ASSERT_FALSE(created.isEmpty());
    EXPECT_EQ(m_app->state().workspace.selectedConversationId(), created);
    EXPECT_EQ(typed(), "");
    // The friend entry now knows the conversation, and the list has it first.
    EXPECT_TRUE(waitUntil([&] {
        for (const auto& entry : m_app->state().friends.friends()) {
            if (entry.username == "alan")
                return entry.directConversationId == created;
        }
        return false;
    }));
    EXPECT_TRUE(waitUntil([&] {
        const auto* rows = inbox()->conversations();
        return rows->rowCount() == 8 &&
               rows->data(rows->index(0), views::ConversationListModel::IdRole) == created &&
               rows->data(rows->index(0), views::ConversationListModel::LastLineRole) ==
                   "Demo User: Hello Alan";
    }));
    EXPECT_FALSE(shown(item("inboxDraft")));
}

TEST_F(ConversationSendTest, AFailedFirstMessageGivesTheTextBack)
{
    openFriends();
    draftToAlan();
    inject({{"path", "/api/conversations/*"}, {"method", "POST"}, {"status", 500}, {"times", 1}});
    type("Are you there?");
    click("conversationSend");
    ASSERT_TRUE(waitUntil([&] { return !view()->sending(); }));
    EXPECT_EQ(typed(), "Are you there?");
    EXPECT_TRUE(toasted(ToastKind::Error, "The message could not be sent"));
    EXPECT_EQ(view()->mode(), views::ConversationViewModel::Draft) << "nothing was opened";

    // The conversation is opened, but the message itself fails: the text still comes back. (Alan
    // opens it on the service meanwhile, so its id is known here.)
    const auto opened = m_service->service("POST", "/api/conversations/direct/" + userIdOf("demo"),
                                           {}, tokenOf("alan"));
    ASSERT_EQ(opened.status, 200);
    const QString line = opened.json.toObject().value("id").toString();
    inject({{"path", "/api/conversations/" + line + "/messages"},
            {"method", "POST"},
            {"status", 503},
            {"times", 1}});
    click("conversationSend");
    ASSERT_TRUE(waitUntil([&] {
        return view()->mode() == views::ConversationViewModel::Conversation && !view()->sending();
    }));
    EXPECT_EQ(view()->conversationId(), line);
    EXPECT_EQ(typed(), "Are you there?");
    EXPECT_EQ(listed("Are you there?"), 0);
}

TEST_F(ConversationSendTest, AMessageBothAnsweredAndDeliveredByTheHubIsListedOnce)
{
    openFriends();
    const QString ada = conversationWith("Ada Lovelace");
    open(ada);
    ASSERT_TRUE(waitUntil([&] { return m_app->hub().groups().joinedConversation() == ada; }));
    const int before = view()->messages()->rowCount();
    type("See you at six");
    click("conversationSend");
    ASSERT_TRUE(waitUntil([&] { return !view()->sending(); }));
    // Give the hub's copy time to arrive too.
    QTest::qWait(500);
    EXPECT_EQ(listed("See you at six"), 1);
    EXPECT_EQ(view()->messages()->rowCount(), before + 1);

    // Ada's answer arrives through the hub alone, at the end of the list.
    const auto answer = m_service->service("POST", "/api/conversations/" + ada + "/messages",
                                           QJsonObject{{"content", "Six is fine"}}, tokenOf("ada"));
    ASSERT_EQ(answer.status, 201);
    EXPECT_TRUE(waitUntil([&] { return listed("Six is fine") == 1; }));
    EXPECT_EQ(view()->messages()->rowCount(), before + 2);
}

TEST_F(ConversationSendTest, ABlocksRefusalReloadsFriendsAndKeepsTheText)
{
    openFriends();
    open(conversationWith("Barbara Liskov"));
    clearRecorded();
    type("Hello again");
    click("conversationSend");
    ASSERT_TRUE(waitUntil([&] { return !view()->sending(); }));
    EXPECT_EQ(typed(), "Hello again");
    EXPECT_TRUE(toasted(ToastKind::Error, "This user is not accepting messages from you."));
    EXPECT_TRUE(waitUntil([&] { return recorded().contains("GET /api/friends"); }))
        << recorded().join('\n').toStdString();
    EXPECT_EQ(listed("Hello again"), 0);
}

TEST_F(ConversationSendTest, ATooLongMessageGetsTheServicesTextAndKeepsTheText)
{
    openFriends();
    open(conversationWith("Katherine Johnson"));
    const QString tooLong(10000, u'x');
    type(tooLong);
    click("conversationSend");
    ASSERT_TRUE(waitUntil([&] { return !view()->sending(); }));
    EXPECT_EQ(typed(), tooLong);
    EXPECT_TRUE(toasted(ToastKind::Error, "The message content is invalid."));
    EXPECT_EQ(view()->messages()->rowCount(), 1);
}

TEST_F(ConversationSendTest, AddingPeopleTurnsADirectConversationIntoAGroup)
{
    openFriends();
    const QString ada = conversationWith("Ada Lovelace");
    open(ada);
    click("addPeopleButton");
    QObject* picker = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        picker = nullptr;
        for (QObject* dialog : m_page->findChildren<QObject*>("groupPickerDialog")) {
            if (dialog->property("visible").toBool())
                picker = dialog;
        }
        return picker != nullptr;
    }));
    EXPECT_EQ(picker->property("title").toString(), "Convert direct chat to a group");
    // Friends who are not members yet, by name.
    QStringList offered;
    for (const QVariant& row : picker->property("contacts").toList())
        offered << row.toMap().value("displayName").toString();
    EXPECT_EQ(offered, QStringList({"Alan Turing", "Hedy Lamarr", "Iris Marlow", "Linus"}));

    // Nobody ticked: nothing to confirm. Hedy ticked: one person selected.
    EXPECT_FALSE(item("groupPickerConfirm")->isEnabled());
    QQuickItem* hedyRow = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (hedyRow = item("groupPickerPerson_1")) != nullptr; }));
    QMetaObject::invokeMethod(findItem(hedyRow, "groupPickerCheck"), "clicked");
    EXPECT_EQ(item("groupPickerSelected")->property("text").toString(), "1 people selected");
    click("groupPickerConfirm");
    ASSERT_TRUE(waitUntil([&] { return !view()->addingPeople() && view()->isGroup(); }));
    EXPECT_TRUE(toasted(ToastKind::Success, "The direct conversation was converted into a group"));
    EXPECT_FALSE(picker->property("visible").toBool());
    EXPECT_TRUE(waitUntil([&] { return view()->isGroup(); }));
    EXPECT_EQ(view()->title(), "Demo User, Ada Lovelace, Hedy Lamarr");
    EXPECT_EQ(listed("Yes, see you there!"), 1) << "the history stays";
}

TEST_F(ConversationSendTest, AfterAddingPeopleTheAnsweredConversationIsTheOneShown)
{
    openFriends();
    // The service answers with another conversation than the one asked about.
    QString study;
    for (const auto& summary : m_app->state().conversations.summaries()) {
        if (summary.type == "group" && !summary.name)
            study = summary.id;
    }
    const auto answered =
        m_service->service("GET", "/api/conversations/" + study, {}, tokenOf("demo"));
    ASSERT_EQ(answered.status, 200);
    const QString weekend = conversationWith("Weekend plans", "group");
    open(weekend);
    inject({{"path", "/api/conversations/" + weekend + "/members"},
            {"method", "POST"},
            {"status", 200},
            {"body", answered.json.toObject()},
            {"times", 1}});
    view()->addPeople({userIdOf("hedy")}, "  ");
    ASSERT_TRUE(waitUntil([&] { return !view()->addingPeople(); }));
    EXPECT_EQ(m_app->state().workspace.selectedConversationId(), study);
    EXPECT_TRUE(waitUntil([&] { return view()->conversationId() == study; }));
    EXPECT_TRUE(toasted(ToastKind::Success, "Members added"));

    // A failure keeps the dialog's work: nothing is selected, the error is shown.
    inject({{"path", "/api/conversations/" + study + "/members"},
            {"method", "POST"},
            {"status", 500},
            {"times", 1}});
    QSignalSpy finished(view(), &views::ConversationViewModel::addPeopleFinished);
    view()->addPeople({userIdOf("grace")}, "");
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_FALSE(finished.at(0).at(0).toBool());
    EXPECT_TRUE(toasted(ToastKind::Error, "The members could not be added."));
}

TEST_F(ConversationSendTest, RenamingAGroupShowsTheNewName)
{
    openFriends();
    open(conversationWith("Weekend plans", "group"));
    QSignalSpy finished(view(), &views::ConversationViewModel::renameFinished);
    view()->rename("  Sunday hike  ");
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_TRUE(finished.at(0).at(0).toBool());
    EXPECT_EQ(view()->title(), "Sunday hike");
    EXPECT_TRUE(toasted(ToastKind::Success, "Group name updated"));
    EXPECT_TRUE(waitUntil([&] {
        const auto* rows = inbox()->conversations();
        for (int row = 0; row < rows->rowCount(); ++row) {
            if (rows->data(rows->index(row), views::ConversationListModel::TitleRole) ==
                "Sunday hike")
                return true;
        }
        return false;
    }));
}

TEST_F(ConversationSendTest, ReportingTheSameMessageTwiceGivesTheInformationNotice)
{
    openFriends();
    open(conversationWith("Ada Lovelace"));
    QString fromAda;
    for (const auto& message : m_app->state().conversations.messages(view()->conversationId())) {
        if (message.authorDisplayName == "Ada Lovelace")
            fromAda = message.id;
    }
    ASSERT_FALSE(fromAda.isEmpty());
    QQuickItem* message = messageItem(fromAda);
    ASSERT_TRUE(message);
    QQuickItem* reportButton = findItem(message, "reportAction");
    ASSERT_TRUE(reportButton);

    QObject* dialog = nullptr;
    for (QObject* found : item("conversationView")->findChildren<QObject*>("reportDialog"))
        dialog = found;
    ASSERT_TRUE(dialog);
    for (int round = 0; round < 2; ++round) {
        QMetaObject::invokeMethod(reportButton, "clicked");
        ASSERT_TRUE(waitUntil([&] { return dialog->property("visible").toBool(); }));
        item("reportReason")->setProperty("text", "spam");
        click("sendReport");
        // It cannot be closed while the report is on its way.
        EXPECT_TRUE(dialog->property("busy").toBool());
        ASSERT_TRUE(waitUntil([&] { return !dialog->property("visible").toBool(); }));
    }
    EXPECT_TRUE(toasted(ToastKind::Success, "Message reported"));
    EXPECT_TRUE(toasted(ToastKind::Info, "You already reported this message"));
    EXPECT_FALSE(std::any_of(m_app->state().toasts.toasts().begin(),
                             m_app->state().toasts.toasts().end(),
                             [](const state::Toast& t) { return t.type == ToastKind::Error; }));
    // Own messages offer no report.
    QString own;
    for (const auto& entry : m_app->state().conversations.messages(view()->conversationId())) {
        if (entry.authorDisplayName == "Demo User")
            own = entry.id;
    }
    QQuickItem* ownMessage = messageItem(own);
    ASSERT_TRUE(ownMessage);
    EXPECT_FALSE(findItem(ownMessage, "reportAction")->isVisible());
    EXPECT_TRUE(findItem(ownMessage, "ownMark")->isVisible());
}

TEST_F(ConversationSendTest, CreatingAGroupOpensIt)
{
    openFriends();
    QMetaObject::invokeMethod(m_page, "openGroupCreation");
    QObject* dialog = m_page->findChild<QObject*>("groupCreationDialog");
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(waitUntil([&] { return dialog->property("visible").toBool(); }));
    EXPECT_EQ(dialog->property("title").toString(), "Create a new group");
    EXPECT_EQ(dialog->property("contacts").toList().size(), 5);
    QMetaObject::invokeMethod(
        dialog, "submitted",
        Q_ARG(QVariant, QVariant(QStringList{userIdOf("hedy"), userIdOf("alan")})),
        Q_ARG(QString, QStringLiteral("  Pixel friends ")));
    ASSERT_TRUE(waitUntil([&] { return !dialog->property("visible").toBool(); }));
    EXPECT_TRUE(toasted(ToastKind::Success, "Group created"));
    EXPECT_TRUE(waitUntil([&] { return view()->title() == "Pixel friends"; }));
    EXPECT_EQ(view()->memberPills(),
              QStringList({"Demo User / owner", "Hedy Lamarr", "Alan Turing"}))
        << "in the order they were picked";
}

} // namespace
