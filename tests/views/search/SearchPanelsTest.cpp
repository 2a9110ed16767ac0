// The channel header's search field and pins toggle with their panels, in the workspace page
// against the real local service: what is sent and when, what each answer shows, failures, and
// the jump to a found or pinned message.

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
#include "service/rest/MessageApi.h"
#include "state/AppState.h"
#include "state/settings/SettingsStore.h"
#include "views/search/PinnedPanelModel.h"
#include "views/search/SearchPanelModel.h"
#include "views/timeline/TimelineModel.h"
#include "views/workspace/WorkspaceModel.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace parlino;
using parlino::test::findItem;
using parlino::test::LocalServiceProcess;
using parlino::test::shown;
using parlino::test::waitUntil;
using parlino::views::MessageHitsModel;
using parlino::views::PinnedPanelModel;
using parlino::views::SearchPanelModel;
using parlino::views::TimelineModel;
using parlino::views::WorkspaceModel;

namespace {

const QString kSearchSuffix = QStringLiteral("/messages/search");

// Runs a task to its end on the event loop and gives its value.
template <typename T> T finish(QCoro::Task<T>&& task)
{
    std::optional<T> out;
    QCoro::waitFor([](QCoro::Task<T> running, std::optional<T>& into) -> QCoro::Task<> {
        into.emplace(co_await running);
    }(std::move(task), out));
    return std::move(*out);
}

class SearchPanelsTest : public parlino::test::QuickServiceTest
{
protected:
    void SetUp() override
    {
        parlino::test::QuickServiceTest::SetUp();
        if (HasFatalFailure())
            return;
        signIn();
        openPage();
        ASSERT_TRUE(
            waitUntil([&] { return m_app->state().servers.activeChannelId().has_value(); }, 10000));
        general = *m_app->state().servers.activeChannelId();
        ASSERT_TRUE(waitUntil(
            [&] {
                QQuickItem* list = item("messageList");
                return list && list->property("count").toInt() > 0;
            },
            10000));
        ASSERT_TRUE(input() && searchPanel() && pinnedPanel());
        clearRecorded();
    }

    bool expectedWarning(const QString& line) const override { return line.startsWith("[app] "); }

    void openPage()
    {
        m_window = std::make_unique<QQuickWindow>();
        m_window->resize(1280, 800);
        QQmlComponent component(m_engine.get(),
                                QUrl("qrc:/qt/qml/Parlino/qml/shell/WorkspacePage.qml"));
        QObject* created = component.beginCreate(m_engine->rootContext());
        ASSERT_TRUE(created) << component.errorString().toStdString();
        auto* page = qobject_cast<QQuickItem*>(created);
        page->setParent(m_window.get());
        page->setParentItem(m_window->contentItem());
        page->setSize(QSizeF(1280, 800));
        component.completeCreate();
        m_window->show();
        m_model = page->property("model").value<WorkspaceModel*>();
        ASSERT_TRUE(m_model);
        ASSERT_TRUE(waitUntil([&] { return !m_model->loading(); }, 10000));
    }

    QQuickItem* item(const QString& name) { return findItem(m_window->contentItem(), name); }
    // Opens the author filter's list and picks the row of `userId` (empty: all users).
    void chooseAuthor(const QString& userId)
    {
        click(item("authorFilterButton"));
        QQuickItem* choice = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            QQuickItem* list = item("authorChoices");
            if (!list || !shown(list))
                return false;
            for (QQuickItem* row :
                 list->property("contentItem").value<QQuickItem*>()->childItems()) {
                if (row->objectName() == "authorChoice" &&
                    row->property("modelData").toMap().value("userId").toString() == userId)
                    choice = row;
            }
            return choice != nullptr;
        }));
        click(choice);
    }
    QQuickItem* input() { return item("channelSearchInput"); }
    QQuickItem* searchPanel() { return item("searchPanel"); }
    QQuickItem* pinnedPanel() { return item("pinnedPanel"); }
    SearchPanelModel* search()
    {
        return searchPanel()->property("model").value<SearchPanelModel*>();
    }
    PinnedPanelModel* pins() { return pinnedPanel()->property("model").value<PinnedPanelModel*>(); }
    TimelineModel* timeline() { return item("textChannelView")->findChild<TimelineModel*>(); }
    QString text(const QString& name) { return item(name)->property("text").toString(); }
    QString fieldText() { return input()->property("text").toString(); }

    void setQuery(const QString& query) { input()->setProperty("text", query); }
    void type(const char* keys)
    {
        input()->forceActiveFocus();
        for (const char* key = keys; *key; ++key)
            QTest::keyClick(m_window.get(), *key);
    }
    void click(QQuickItem* target)
    {
        ASSERT_TRUE(target);
        const QPoint at =
            target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, at);
    }
    bool searchSettled() { return !search()->loading() && !search()->loadingMore(); }
    bool pinsSettled() { return !pins()->loading(); }

    static QStringList column(const MessageHitsModel& model, QString MessageHitsModel::Row::*field)
    {
        QStringList values;
        for (const MessageHitsModel::Row& row : model.rows())
            values << row.*field;
        return values;
    }
    QStringList resultTexts() { return column(*search()->results(), &MessageHitsModel::Row::text); }
    QStringList pinTexts() { return column(*pins()->entries(), &MessageHitsModel::Row::text); }

    // The search requests the service saw since the last clearRecorded, oldest first.
    QList<QJsonObject> searches()
    {
        QList<QJsonObject> found;
        for (const QJsonValue& entry :
             m_service->control("GET", "/control/requests").json.toArray()) {
            const QJsonObject request = entry.toObject();
            if (request.value("method").toString() == "GET" &&
                request.value("path").toString().endsWith(kSearchSuffix))
                found << request;
        }
        return found;
    }
    int pinLoads()
    {
        int count = 0;
        for (const QJsonValue& entry :
             m_service->control("GET", "/control/requests").json.toArray())
            count +=
                entry.toObject().value("path").toString() == "/api/channels/" + general + "/pins";
        return count;
    }
    static std::optional<QString> parameter(const QJsonObject& request, const QString& name)
    {
        for (const QJsonValue& pair : request.value("queryItems").toArray()) {
            if (pair.toArray().at(0).toString() == name)
                return pair.toArray().at(1).toString();
        }
        return std::nullopt;
    }
    void clearRecorded()
    {
        ASSERT_LT(m_service->control("DELETE", "/control/requests").status, 300);
    }
    void inject(const QString& path, int status, const QJsonValue& body = QJsonValue::Undefined)
    {
        QJsonObject injection{{"path", "/api/channels/" + general + path},
                              {"method", "GET"},
                              {"status", status},
                              {"times", 1}};
        if (!body.isUndefined())
            injection.insert("body", body);
        ASSERT_LT(m_service->control("POST", "/control/inject", injection).status, 300);
    }

    QString userIdOf(const QString& identifier)
    {
        const auto answer = m_service->service(
            "POST", "/api/auth/login",
            QJsonObject{{"identifier", identifier}, {"password", m_service->demoPassword()}});
        return answer.json.toObject().value("user").toObject().value("id").toString();
    }
    // Posts as another demo user; answers the new message's id.
    QString postAs(const QString& identifier, const QString& content)
    {
        const auto answer =
            m_service->service("POST", "/api/channels/" + general + "/messages",
                               QJsonObject{{"content", content}}, tokenOf(identifier));
        EXPECT_LT(answer.status, 300) << content.left(40).toStdString();
        return answer.json.toObject().value("id").toString();
    }
    QString idOfContent(const QString& content)
    {
        for (const auto& message : m_app->state().messages.messages(general)) {
            if (message.content == content)
                return message.id;
        }
        return {};
    }
    static QJsonObject wireMessage(const QString& id, const QString& content)
    {
        return {{"id", id},           {"channelId", "c"},
                {"authorId", "u"},    {"authorDisplayName", "Someone"},
                {"content", content}, {"createdAt", "2025-03-14T12:05:00Z"}};
    }

    WorkspaceModel* m_model = nullptr;
    QString general;
};

TEST_F(SearchPanelsTest, TwoCharactersSendNothingTheThirdSendsOneSearchAndDeletingItClears)
{
    EXPECT_FALSE(shown(searchPanel()));
    type("no");
    ASSERT_TRUE(waitUntil([&] { return shown(searchPanel()); }));
    EXPECT_EQ(text("searchPanelCloseSubtitle"), "Type at least 3 characters.");
    EXPECT_EQ(text("searchNotice"),
              "The search panel is ready. Add a little more detail to see results.");
    EXPECT_TRUE(shown(item("channelSearchClear")));
    QTest::qWait(200);
    EXPECT_TRUE(searches().isEmpty());

    type("t");
    ASSERT_TRUE(waitUntil([&] { return searchSettled() && search()->results()->count() > 0; }));
    const QList<QJsonObject> sent = searches();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(parameter(sent[0], "q"), "not");
    EXPECT_EQ(parameter(sent[0], "authorId"), std::nullopt);
    EXPECT_EQ(parameter(sent[0], "limit"), std::nullopt);
    EXPECT_TRUE(shown(item("searchResults")));
    EXPECT_EQ(text("searchPanelCloseSubtitle"),
              QString("%1 results").arg(search()->results()->count()));

    QTest::keyClick(m_window.get(), Qt::Key_Backspace);
    ASSERT_TRUE(waitUntil([&] { return search()->results()->count() == 0; }));
    EXPECT_EQ(text("searchPanelCloseSubtitle"), "Type at least 3 characters.");
    EXPECT_FALSE(shown(item("searchResults")));
    EXPECT_EQ(fieldText(), "no");
    QTest::qWait(200);
    EXPECT_EQ(searches().size(), 1);

    // The clear button empties the field and closes the panel.
    click(item("channelSearchClear"));
    EXPECT_EQ(fieldText(), "");
    EXPECT_FALSE(shown(searchPanel()));
}

TEST_F(SearchPanelsTest, TheAnswerToAnEarlierSearchIsDropped)
{
    // The first search is answered late, after the second one.
    ASSERT_LT(m_service
                  ->control("POST", "/control/inject",
                            QJsonObject{{"path", "/api/channels/" + general + kSearchSuffix},
                                        {"delayMs", 1500},
                                        {"times", 1}})
                  .status,
              300);
    setQuery("Notes from");
    ASSERT_TRUE(waitUntil([&] { return searches().size() == 1; }));
    setQuery("note 12 from");
    ASSERT_TRUE(waitUntil([&] { return searchSettled() && searches().size() == 2; }));
    EXPECT_EQ(resultTexts(), QStringList{"Earlier note 12 from the archive"});
    QTest::qWait(2000);
    EXPECT_EQ(resultTexts(), QStringList{"Earlier note 12 from the archive"});
    EXPECT_TRUE(searchSettled());
}

TEST_F(SearchPanelsTest, TheAuthorFilterRepeatsTheSearchWithTheAuthor)
{
    const QString ada = userIdOf("ada");
    setQuery("note");
    ASSERT_TRUE(waitUntil([&] { return searchSettled() && search()->results()->count() > 0; }));
    EXPECT_EQ(text("authorFilterLabel"), "All users");
    const QVariantList authors = search()->authors();
    ASSERT_FALSE(authors.isEmpty());
    EXPECT_EQ(authors.first().toMap().value("label").toString(), "Ada Lovelace")
        << "members ordered by display name";

    chooseAuthor(ada);
    ASSERT_TRUE(waitUntil([&] { return searches().size() == 2 && searchSettled(); }));
    EXPECT_EQ(parameter(searches()[1], "q"), "note");
    EXPECT_EQ(parameter(searches()[1], "authorId"), ada);
    EXPECT_EQ(text("authorFilterLabel"), "Ada Lovelace");
    ASSERT_GT(search()->results()->count(), 0);
    for (const QString& author : column(*search()->results(), &MessageHitsModel::Row::author))
        EXPECT_EQ(author, "Ada Lovelace");

    // Back to everyone: the search runs again without the filter.
    chooseAuthor(QString());
    ASSERT_TRUE(waitUntil([&] { return searches().size() == 3 && searchSettled(); }));
    EXPECT_EQ(parameter(searches()[2], "authorId"), std::nullopt);
}

TEST_F(SearchPanelsTest, LoadMoreAsksForTheNextPageAndListsEachMessageOnce)
{
    setQuery("note");
    ASSERT_TRUE(waitUntil([&] { return searchSettled() && search()->results()->count() > 0; }));
    const int first = search()->results()->count();
    ASSERT_TRUE(search()->hasMore()) << "the archive holds more notes than one page";
    QQuickItem* more = item("searchLoadMore");
    ASSERT_TRUE(more);
    EXPECT_EQ(more->property("text").toString(), "Load more results");
    const auto listed = search()->results()->rows();

    // The next page repeats the last listed message and brings one more.
    inject(kSearchSuffix, 200,
           QJsonObject{{"messages", QJsonArray{wireMessage(listed.last().messageId, "again"),
                                               wireMessage("m-extra", "one more note")}},
                       {"beforeMessageId", QJsonValue::Null}});
    QMetaObject::invokeMethod(more, "clicked");
    ASSERT_TRUE(
        waitUntil([&] { return searchSettled() && search()->results()->count() != first; }));
    EXPECT_EQ(search()->results()->count(), first + 1);
    EXPECT_EQ(search()->results()->rows().at(first - 1), listed.last()) << "kept as first listed";
    EXPECT_EQ(resultTexts().last(), "one more note");
    EXPECT_FALSE(search()->hasMore());
    const QList<QJsonObject> sent = searches();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(parameter(sent[1], "q"), "note");
    EXPECT_TRUE(parameter(sent[1], "beforeMessageId").has_value());
    EXPECT_FALSE(parameter(sent[1], "beforeMessageId")->isEmpty());
}

TEST_F(SearchPanelsTest, FailuresOfTheFirstPageAndOfLoadMoreShowTheirTexts)
{
    inject(kSearchSuffix, 500);
    setQuery("note");
    ASSERT_TRUE(waitUntil([&] { return searchSettled() && !search()->errorText().isEmpty(); }));
    QQuickItem* notice = item("searchNotice");
    EXPECT_TRUE(shown(notice));
    EXPECT_EQ(notice->property("title").toString(), "Search could not be opened");
    EXPECT_EQ(notice->property("text").toString(), "Search results could not be loaded.");

    // A failure the service names is said in its own words.
    inject(kSearchSuffix, 403,
           QJsonObject{{"code", "messages.operation_forbidden"}, {"message", "no"}});
    setQuery("notes");
    ASSERT_TRUE(waitUntil([&] { return searchSettled() && searches().size() == 2; }));
    EXPECT_EQ(notice->property("text").toString(), "You do not have permission for this action.");

    setQuery("note");
    ASSERT_TRUE(waitUntil([&] { return searchSettled() && search()->hasMore(); }));
    EXPECT_TRUE(search()->errorText().isEmpty());
    inject(kSearchSuffix, 500);
    search()->loadMore();
    ASSERT_TRUE(waitUntil([&] { return searchSettled() && !search()->errorText().isEmpty(); }));
    EXPECT_EQ(notice->property("title").toString(), "Search could not be opened");
    EXPECT_EQ(notice->property("text").toString(), "More search results could not be loaded.");
    EXPECT_FALSE(shown(item("searchResults"))) << "the error replaces the list";
    EXPECT_EQ(fieldText(), "note");
}

TEST_F(SearchPanelsTest, EveryShapeOfAnswerIsListed)
{
    const QString longText = QString(200, 'L');
    struct Case
    {
        const char* name;
        QJsonValue body;
        QStringList texts;
        bool more;
    };
    const Case cases[] = {
        {"a bare list",
         QJsonArray{wireMessage("a1", "first"), wireMessage("a2", "second")},
         {"first", "second"},
         false},
        {"messages with beforeMessageId",
         QJsonObject{{"messages", QJsonArray{QJsonObject{{"message", wireMessage("b1", "body")},
                                                         {"excerpt", "…matching part…"}}}},
                     {"beforeMessageId", "b1"}},
         {"…matching part…"},
         true},
        {"results with nextCursor",
         QJsonObject{{"results", QJsonArray{wireMessage("c1", longText)}}, {"nextCursor", "c1"}},
         {QString(177, 'L') + "..."},
         true},
        {"items with cursor and a blank excerpt",
         QJsonObject{{"items", QJsonArray{QJsonObject{{"message", wireMessage("d1", " kept ")},
                                                      {"excerpt", "   "}}}},
                     {"cursor", "d1"}},
         {"kept"},
         true},
        {"elements without a string id",
         QJsonObject{
             {"messages", QJsonArray{wireMessage("e1", "listed"), QJsonObject{{"content", "no id"}},
                                     QJsonObject{{"id", 5}, {"content", "number"}},
                                     QJsonObject{{"message", QJsonObject{}}}}}},
         {"listed"},
         false},
        {"an answer of no known shape",
         QJsonObject{{"hits", QJsonArray{wireMessage("f1", "x")}}},
         {},
         false},
    };
    int n = 0;
    for (const Case& c : cases) {
        inject(kSearchSuffix, 200, c.body);
        setQuery(QString("shape %1").arg(++n));
        ASSERT_TRUE(waitUntil([&] { return searchSettled() && searches().size() == n; })) << c.name;
        EXPECT_EQ(resultTexts(), c.texts) << c.name;
        EXPECT_EQ(search()->hasMore(), c.more) << c.name;
        EXPECT_TRUE(search()->errorText().isEmpty()) << c.name;
        if (c.texts.isEmpty())
            EXPECT_EQ(text("searchNotice"), "No messages matched this query.") << c.name;
        else
            EXPECT_TRUE(shown(item("searchResults"))) << c.name;
    }
}

TEST_F(SearchPanelsTest, OddTextGoesOutAsTypedAndTheFieldKeepsIt)
{
    struct Case
    {
        const char* name;
        QString query;
        bool posted; // a message holding the text exists, so the answer lists it
        QString error;
    };
    const Case cases[] = {
        {"10,000 characters", QString(10000, 'x'), false, "The message request is invalid."},
        {"a NUL character", QString("nul") + QChar(0) + "inside", false, {}},
        {"bidi marks", QString::fromUtf8("\u202Eevil\u202C \u200Fmark\u200E"), true, {}},
        {"emoji", QString::fromUtf8("party \U0001F600\U0001F389"), true, {}},
        {"query delimiters", "%+&#=", true, {}},
        {"an escape that is no escape", "%41%2B", true, {}},
    };
    for (const Case& c : cases) {
        if (c.posted)
            postAs("ada", "before " + c.query + " after");
    }
    int n = 0;
    for (const Case& c : cases) {
        setQuery(c.query);
        ++n;
        ASSERT_TRUE(waitUntil([&] { return searchSettled() && searches().size() == n; }, 10000))
            << c.name;
        EXPECT_EQ(parameter(searches().last(), "q"), c.query) << c.name;
        EXPECT_EQ(fieldText(), c.query) << c.name;
        if (!c.error.isEmpty()) {
            EXPECT_EQ(item("searchNotice")->property("title").toString(),
                      "Search could not be opened")
                << c.name;
            EXPECT_EQ(text("searchNotice"), c.error) << c.name;
        } else if (c.posted) {
            EXPECT_EQ(resultTexts(), QStringList{"before " + c.query + " after"}) << c.name;
        } else {
            EXPECT_EQ(text("searchNotice"), "No messages matched this query.") << c.name;
        }
    }
}

TEST_F(SearchPanelsTest, ThePinsPanelListsThePinsAndAnAttachmentOnlyPinShowsItsCount)
{
    click(item("pinsToggle"));
    ASSERT_TRUE(waitUntil([&] { return shown(pinnedPanel()) && pinsSettled(); }));
    EXPECT_EQ(pinTexts(), QStringList({"Ping @Moderator for help.",
                                       "Welcome to the lounge, @Demo User! Try /roll.",
                                       "Earlier note 12 from the archive"}));
    EXPECT_EQ(text("pinnedPanelCloseSubtitle"), "3 pinned messages");
    for (const QString& time : column(*pins()->entries(), &MessageHitsModel::Row::time))
        EXPECT_FALSE(time.isEmpty());

    // A message of two files and no words, sent and pinned here.
    QTemporaryDir folder;
    QList<service::messageApi::OutgoingAttachment> files;
    for (const QString& name : QStringList{"one.txt", "two.txt"}) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("some words");
        file.close();
        const auto session = finish(m_app->actions().messages().uploadAttachment(
            general, file.fileName(), name, "text/plain", file.size()));
        ASSERT_TRUE(session.ok());
        files.append({session.value().objectKey, name});
    }
    service::messageApi::ChannelMessageDraft draft;
    draft.attachments = files;
    ASSERT_TRUE(finish(m_app->actions().messages().send(general, draft)).ok());
    QString filesOnly;
    ASSERT_TRUE(waitUntil([&] {
        for (const auto& message : m_app->state().messages.messages(general)) {
            if (message.content.isEmpty() && message.attachments.size() == 2)
                filesOnly = message.id;
        }
        return !filesOnly.isEmpty();
    }));
    clearRecorded();
    timeline()->togglePin(filesOnly);
    ASSERT_TRUE(waitUntil([&] { return pinsSettled() && pins()->entries()->count() == 4; }));
    EXPECT_EQ(pinTexts().first(), "2 attachment message");
    EXPECT_GE(pinLoads(), 1) << "the pin change reloaded the open panel";
}

TEST_F(SearchPanelsTest, PinChangesHereAndFromTheHubReloadTheOpenPanel)
{
    click(item("pinsToggle"));
    ASSERT_TRUE(waitUntil([&] { return pinsSettled() && pins()->entries()->count() == 3; }));

    // Another moderator pins through the service; the hub tells the timeline.
    const QString notes = idOfContent("Notes from today");
    ASSERT_FALSE(notes.isEmpty());
    ASSERT_LT(m_service
                  ->service("PUT", "/api/channels/" + general + "/messages/" + notes + "/pin", {},
                            tokenOf("linus"))
                  .status,
              300);
    ASSERT_TRUE(waitUntil([&] { return pinsSettled() && pins()->entries()->count() == 4; }));
    EXPECT_EQ(pinTexts().first(), "Notes from today");

    // Unpinning from this timeline's own action.
    timeline()->togglePin(notes);
    ASSERT_TRUE(waitUntil([&] { return pinsSettled() && pins()->entries()->count() == 3; }));
    EXPECT_FALSE(pinTexts().contains("Notes from today"));

    // A failed load says why inside the panel.
    inject("/pins", 500);
    timeline()->togglePin(notes);
    ASSERT_TRUE(waitUntil([&] { return pinsSettled() && !pins()->errorText().isEmpty(); }));
    QQuickItem* notice = item("pinsNotice");
    EXPECT_TRUE(shown(notice));
    EXPECT_EQ(notice->property("title").toString(), "Pins could not be opened");
    EXPECT_EQ(notice->property("text").toString(), "Pinned messages could not be loaded.");

    // Closed, the panel loads nothing when pins change.
    click(item("pinnedPanelClose"));
    ASSERT_FALSE(shown(pinnedPanel()));
    clearRecorded();
    timeline()->togglePin(notes);
    ASSERT_TRUE(waitUntil([&] { return timeline()->pinsInFlight().isEmpty(); }));
    QTest::qWait(200);
    EXPECT_EQ(pinLoads(), 0);
}

TEST_F(SearchPanelsTest, ActivatingAResultOrAPinQueuesTheJumpAndCloses)
{
    std::optional<state::JumpTarget> queued;
    QObject::connect(&m_app->state().messages, &state::MessageStore::pendingJumpTargetChanged,
                     m_window.get(), [&] {
                         if (const auto target = m_app->state().messages.pendingJumpTarget())
                             queued = target;
                     });
    setQuery("note 12 from");
    ASSERT_TRUE(waitUntil([&] { return searchSettled() && search()->results()->count() == 1; }));
    const QString found = search()->results()->rows().first().messageId;
    QQuickItem* list = item("searchResults");
    QQuickItem* entry = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        entry = findItem(list, "searchResult");
        return entry != nullptr;
    }));
    click(entry);
    ASSERT_TRUE(queued.has_value());
    EXPECT_EQ(queued->channelId, general);
    EXPECT_EQ(queued->messageId, found);
    EXPECT_EQ(queued->serverId, *m_app->state().servers.activeServerId());
    EXPECT_EQ(queued->source, state::JumpSource::Reply);
    EXPECT_FALSE(shown(searchPanel()));
    EXPECT_EQ(fieldText(), "");
    EXPECT_TRUE(waitUntil([&] {
        return m_app->state().messages.highlightedMessageId() == std::optional(found);
    })) << "the timeline jumped to it";

    queued.reset();
    click(item("pinsToggle"));
    ASSERT_TRUE(waitUntil([&] { return pinsSettled() && pins()->entries()->count() == 3; }));
    QQuickItem* pinned = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        pinned = findItem(item("pinnedEntries"), "pinnedEntry");
        return pinned != nullptr;
    }));
    const QString first = pins()->entries()->rows().first().messageId;
    click(pinned);
    ASSERT_TRUE(queued.has_value());
    EXPECT_EQ(queued->messageId, first);
    EXPECT_EQ(queued->source, state::JumpSource::Reply);
    EXPECT_FALSE(shown(pinnedPanel()));
}

TEST_F(SearchPanelsTest, SwitchingChannelsPutsTheSearchAndThePinsAway)
{
    setQuery("note");
    ASSERT_TRUE(waitUntil([&] { return searchSettled() && shown(searchPanel()); }));
    // The pins toggle shows the pins over the search; typing again brings the search back.
    click(item("pinsToggle"));
    ASSERT_TRUE(waitUntil([&] { return shown(pinnedPanel()); }));
    EXPECT_FALSE(shown(searchPanel()));
    type("s");
    EXPECT_FALSE(shown(pinnedPanel()));
    EXPECT_TRUE(shown(searchPanel()));
    click(item("pinsToggle"));
    ASSERT_TRUE(waitUntil([&] { return shown(pinnedPanel()); }));

    QString random;
    for (const auto& channel :
         m_app->state().servers.channels(*m_app->state().servers.activeServerId())) {
        if (channel.name == "random")
            random = channel.id;
    }
    clearRecorded();
    m_model->selectChannel(random);
    ASSERT_TRUE(waitUntil([&] { return search()->channelId() == random; }));
    EXPECT_EQ(fieldText(), "");
    EXPECT_FALSE(shown(searchPanel()));
    EXPECT_FALSE(shown(pinnedPanel()));
    QTest::qWait(200);
    EXPECT_TRUE(searches().isEmpty()) << "nothing asked about the new channel with the old text";
}

} // namespace
