// The timeline as the user meets it in the workspace page, against the real local service:
// paging near the top without moving what the reader sees, very large messages, markup in names
// and text, and a notification's jump into the channel.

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
#include "state/AppState.h"
#include "state/settings/SettingsStore.h"
#include "views/timeline/TimelineModel.h"
#include "views/workspace/WorkspaceModel.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTcpServer>
#include <QTest>
#include <QTextDocument>
#include <QUuid>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <memory>

using namespace parlino;
using parlino::test::findItem;
using parlino::test::LocalServiceProcess;
using parlino::test::shown;
using parlino::test::waitUntil;
using parlino::views::MessageListModel;
using parlino::views::TimelineModel;
using parlino::views::WorkspaceModel;

namespace {

// Walks the item tree depth first and collects every item with the given object name, the root
// included and parents ahead of their children. A null root gives an empty list. Unlike findItem,
// it keeps all matches rather than one.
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

// The characters a message text item puts on screen: its plain text, or what its rich text reads
// as once the markup is taken as markup.
QString shownText(QQuickItem* messageText)
{
    // Plain text wins when its item is visible. The rich item is read only when the plain one is
    // missing or hidden, and an empty string means neither is visible.
    QQuickItem* plain = findItem(messageText, QStringLiteral("mentionTextPlain"));
    QQuickItem* rich = findItem(messageText, QStringLiteral("mentionTextRich"));
    if (plain && plain->isVisible()) {
        // A visible plain item must really be in plain format; otherwise markup in the text could
        // still be taken as markup.
        EXPECT_EQ(plain->property("textFormat").toInt(), int(Qt::PlainText));
        return plain->property("text").toString();
    }
    if (!rich || !rich->isVisible())
        return {};
    // Parsing the rich text as HTML and reading it back as plain text gives what the reader sees.
    // For example, "&lt;b&gt;" reads as "<b>", and a bare "<b>x</b>" reads as "x".
    QTextDocument document;
    document.setHtml(rich->property("text").toString());
    return document.toPlainText();
}

// Fixture on top of QuickServiceTest, which supplies the service process, engine, app context,
// window and the signIn and tokenOf helpers used here. Each test starts from the service's seeded
// state with ada's token and the ids of two channels in the same server.
class TimelineViewTest : public parlino::test::QuickServiceTest
{
protected:
    void SetUp() override
    {
        parlino::test::QuickServiceTest::SetUp();
        // A fatal failure in the base setup leaves no service to query, so the lookups below are
        // skipped.
        if (HasFatalFailure())
            return;
        // Ada's token is used both for looking things up and for posting as a member other than
        // the signed-in demo user.
        m_ada = tokenOf("ada");
        // serverIdNamed and channelIdNamed give an empty string when no name matches; the two
        // asserts below stop the test in that case.
        const QString lounge = serverIdNamed("Parlino Lounge", m_ada);
        m_general = channelIdNamed(lounge, "general", m_ada);
        m_random = channelIdNamed(lounge, "random", m_ada);
        ASSERT_FALSE(m_general.isEmpty());
        ASSERT_FALSE(m_random.isEmpty());
    }

    QString userIdOf(const QString& identifier)
    {
        // Logs in with the demo password and reads user.id from the answer. A failed login or a
        // missing field yields an empty string, because absent JSON values convert to empty.
        const auto answer = m_service->service(
            "POST", "/api/auth/login",
            QJsonObject{{"identifier", identifier}, {"password", m_service->demoPassword()}});
        return answer.json.toObject().value("user").toObject().value("id").toString();
    }
    QString serverIdNamed(const QString& name, const QString& bearer)
    {
        // The first server whose name matches is taken, so with duplicate names the earlier one in
        // the service's list wins.
        for (const QJsonValue& server :
             m_service->service("GET", "/api/servers", {}, bearer).json.toArray()) {
            if (server.toObject().value("name").toString() == name)
                return server.toObject().value("id").toString();
        }
        return {};
    }
    QString channelIdNamed(const QString& serverId, const QString& name, const QString& bearer)
    {
        const auto answer =
            m_service->service("GET", "/api/servers/" + serverId + "/channels", {}, bearer);
        // Same scan as for servers, over one server's channels; the first match wins.
        for (const QJsonValue& channel : answer.json.toArray()) {
            if (channel.toObject().value("name").toString() == name)
                return channel.toObject().value("id").toString();
        }
        return {};
    }

    // Posts through the service as another member; the client hears of it through the hub.
    QJsonObject post(const QString& bearer, const QString& channelId, const QString& content,
                     const QString& replyTo = {})
    {
        QJsonObject body{{"content", content}};
        // The reply field is sent only when a target is given, so a plain post carries just the
        // content.
        if (!replyTo.isEmpty())
            body.insert("replyToMessageId", replyTo);
        const auto answer =
            m_service->service("POST", "/api/channels/" + channelId + "/messages", body, bearer);
        // An EXPECT, not an ASSERT, so a failed post lets the test go on. The returned object then
        // has no id, and later lookups by that id find nothing.
        EXPECT_EQ(answer.status, 201)
            << answer.json.toObject().value("code").toString().toStdString();
        return answer.json.toObject();
    }

    // Signs the demo user in and shows the workspace page, on #general's newest messages.
    void openPage()
    {
        signIn("demo");
        m_window = std::make_unique<QQuickWindow>();
        m_window->resize(1280, 800);
        // beginCreate, then placing and sizing the page, then completeCreate: completion handlers
        // run with the page already in the window at 1280 by 800.
        QQmlComponent component(m_engine.get(),
                                QUrl("qrc:/qt/qml/Parlino/qml/shell/WorkspacePage.qml"));
        QObject* created = component.beginCreate(m_engine->rootContext());
        ASSERT_TRUE(created) << component.errorString().toStdString();
        m_page = qobject_cast<QQuickItem*>(created);
        m_page->setParent(m_window.get());
        m_page->setParentItem(m_window->contentItem());
        m_page->setSize(QSizeF(1280, 800));
        component.completeCreate();
        m_window->show();
        ASSERT_TRUE(waitUntil([&] { return m_window->isExposed(); }));
        m_model = m_page->property("model").value<WorkspaceModel*>();
        ASSERT_TRUE(m_model);
        // Up to 10 s each. The workspace finishes loading, then the stage channel becomes
        // #general, then its timeline has rows and the list reports settled, and finally the list
        // rests within a pixel of its bottom.
        ASSERT_TRUE(waitUntil([&] { return !m_model->loading(); }, 10000));
        ASSERT_TRUE(waitUntil([&] { return m_model->stageChannel().id == m_general; }, 10000));
        ASSERT_TRUE(waitUntil([&] { return settledOn(m_general); }, 10000));
        ASSERT_TRUE(waitUntil([&] { return distanceFromBottom() < 1; }));
    }

    QQuickItem* item(const QString& name) { return findItem(m_window->contentItem(), name); }
    QQuickItem* list() { return item(QStringLiteral("messageList")); }
    TimelineModel* timeline()
    {
        QQuickItem* view = list();
        // The list's parent item holds the timeline model; a null list gives a null model, which
        // settledOn treats as not settled.
        return view ? view->parentItem()->property("timeline").value<TimelineModel*>() : nullptr;
    }
    // The list shows the channel's loaded messages and has taken its place in them.
    bool settledOn(const QString& channelId)
    {
        TimelineModel* model = timeline();
        // All four must hold: the model is on this channel, not loading, has rows, and the list's
        // parent says it has settled.
        return model && model->channelId() == channelId && !model->loading() &&
               model->messages()->rowCount() > 0 &&
               list()->parentItem()->property("settled").toBool();
    }
    QString idAt(int row)
    {
        const MessageListModel* rows = timeline()->messages();
        // Row order is the model's, oldest first, as the anchor search and the newest-row check
        // rely on.
        return rows->data(rows->index(row), MessageListModel::IdRole).toString();
    }
    // A negative row means the message is not among the loaded messages, which the tests use to
    // tell whether a page holds it.
    int rowOf(const QString& messageId) { return timeline()->messages()->rowOfMessage(messageId); }
    QQuickItem* messageItem(const QString& messageId)
    {
        // Only visible rows are searched, so a pooled row still named after an earlier message is
        // never returned.
        for (QQuickItem* message : messageItems()) {
            if (message->objectName() == "message_" + messageId)
                return message;
        }
        return nullptr;
    }
    // The rows the list shows (pooled rows waiting for reuse are hidden).
    QList<QQuickItem*> messageItems()
    {
        QList<QQuickItem*> found;
        // Only direct children of the list's content item are rows; nested items named message_
        // deeper down are not collected.
        for (QQuickItem* child :
             list()->property("contentItem").value<QQuickItem*>()->childItems()) {
            if (child->isVisible() && child->objectName().startsWith(QStringLiteral("message_")))
                found << child;
        }
        return found;
    }
    qreal distanceFromTop()
    {
        // contentY is measured against originY, because the list's origin moves when rows are
        // inserted above. For example, contentY -3000 with originY -3100 is 100 px from the top.
        return list()->property("contentY").toReal() - list()->property("originY").toReal();
    }
    qreal distanceFromBottom()
    {
        QQuickItem* view = list();
        // Remaining scroll below the viewport. For example, contentHeight 5000, 4200 px from the
        // top and a 800 px tall list give 0, the list's bottom.
        return view->property("contentHeight").toReal() - distanceFromTop() - view->height();
    }
    // The part of the item that lies inside the list's viewport, in the list's coordinates.
    bool onScreen(QQuickItem* target)
    {
        if (!target || !shown(target))
            return false;
        // Vertical overlap with the viewport only: a row partly in view counts, and horizontal
        // position is not checked.
        const QRectF inList = target->mapRectToItem(list(), target->boundingRect());
        return inList.bottom() > 0 && inList.top() < list()->height();
    }
    qreal sceneY(QQuickItem* target) { return target->mapToScene(QPointF(0, 0)).y(); }

    // The reader drags the list down by `pixels`, pointer held still before letting go so the
    // list does not fling on.
    void press(QPoint& at)
    {
        // Grabs the list at 40% of its width, 40 px below its top, so the pointer lands on rows
        // rather than on an edge.
        at = list()->mapToScene(QPointF(list()->width() * 0.4, 40)).toPoint();
        QTest::mousePress(m_window.get(), Qt::LeftButton, {}, at);
        // Past the drag threshold, then the list follows the pointer.
        for (int i = 0; i < 3; ++i) {
            // Three 6 px steps, 16 ms apart, carry the pointer 18 px past the press point.
            at.ry() += 6;
            QTest::mouseMove(m_window.get(), at, 16);
        }
    }
    void moveBy(QPoint& at, int pixels)
    {
        at.ry() += pixels;
        QTest::mouseMove(m_window.get(), at, 16);
    }
    void release(const QPoint& at)
    {
        // Holding still for 400 ms before and at release lets the drag velocity drop to nothing.
        // The wait for the list to stop moving is capped at 2 s and its result ignored.
        QTest::mouseMove(m_window.get(), at, 400);
        QTest::mouseRelease(m_window.get(), Qt::LeftButton, {}, at, 400);
        waitUntil([&] { return !list()->property("moving").toBool(); }, 2000);
    }

    QString notificationFor(const QString& messageId)
    {
        // The first notification for the message wins; an empty id means the client has none for
        // it yet.
        for (const auto& entry : m_app->state().notifications.notifications()) {
            if (entry.messageId == messageId)
                return entry.id;
        }
        return {};
    }
    bool centerOpen() { return item("notificationLauncher")->property("panelOpen").toBool(); }
    // From another channel, through the notification center as the reader clicks the entry.
    void openFromCenter(const QString& notificationId)
    {
        ASSERT_FALSE(notificationId.isEmpty());
        // Switching to #random first makes the click a real jump between channels rather than a
        // scroll within the open one.
        m_model->selectChannel(m_random);
        ASSERT_TRUE(waitUntil([&] { return settledOn(m_random); }, 10000));
        // Emits the toggle's clicked signal directly instead of clicking with the mouse.
        QMetaObject::invokeMethod(item("notificationToggle"), "clicked");
        ASSERT_TRUE(waitUntil([&] { return centerOpen(); }));
        QQuickItem* entry = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            // Rescanned on every poll, since entries can appear after the panel opens; the last
            // match in tree order is kept.
            for (QQuickItem* candidate : findAll(m_window->contentItem(), "notificationEntry")) {
                if (candidate->property("notificationId").toString() == notificationId)
                    entry = candidate;
            }
            return entry && shown(entry);
        }));
        // The entry itself gets a real mouse click at its centre, as the reader would give it.
        QTest::mouseClick(
            m_window.get(), Qt::LeftButton, {},
            entry->mapToScene(QPointF(entry->width() / 2, entry->height() / 2)).toPoint());
        // Choosing an entry closes the center, which marks the click as taken.
        ASSERT_TRUE(waitUntil([&] { return !centerOpen(); }));
    }

    int olderPagesRequested()
    {
        // Counts GETs of #general's messages whose query carries before=, that is, requests for an
        // older page. The log only holds requests since it was last cleared.
        int count = 0;
        for (const QJsonValue& entry :
             m_service->control("GET", "/control/requests").json.toArray()) {
            const QJsonObject request = entry.toObject();
            if (request.value("method").toString() == "GET" &&
                request.value("path").toString() == "/api/channels/" + m_general + "/messages" &&
                request.value("query").toString().contains("before="))
                ++count;
        }
        return count;
    }

    QQuickItem* m_page = nullptr;
    WorkspaceModel* m_model = nullptr;
    QString m_ada;
    QString m_general;
    QString m_random;
};

TEST_F(TimelineViewTest, ScrollingNearTheTopLoadsOneOlderPageAndKeepsTheReadersPlace)
{
    // Enough history for three older pages.
    for (int i = 1; i <= 60; ++i)
        post(m_ada, m_general, QStringLiteral("Catching up, part %1").arg(i));
    openPage();
    // The newest page holds 50 rows, and the 60 posts make sure more history exists.
    ASSERT_EQ(timeline()->messages()->rowCount(), 50);
    ASSERT_TRUE(timeline()->hasMore());
    // Clears the service's request log, so olderPagesRequested counts only the loads caused by
    // scrolling from here on.
    ASSERT_LT(m_service->control("DELETE", "/control/requests").status, 300);
    // The page takes a while, so the place can be read before it lands.
    ASSERT_LT(m_service
                  ->control("POST", "/control/inject",
                            QJsonObject{{"path", "/api/channels/" + m_general + "/messages"},
                                        {"method", "GET"},
                                        {"delayMs", 2500},
                                        {"times", 1}})
                  .status,
              300);

    // Up the list in drags, then pixel by pixel until the top is under 100 px away.
    QPoint at;
    // Each drag aims to stop about 130 px from the top and never moves more than the list's height
    // less 120. The 100 px load threshold is therefore never crossed here. For example, 3000 px
    // from the top with a 700 px list moves 580.
    for (int drags = 0; distanceFromTop() > 140; ++drags) {
        ASSERT_LT(drags, 40) << "the list does not follow the pointer";
        press(at);
        moveBy(at, int(std::min(distanceFromTop() - 130, list()->height() - 120)));
        release(at);
    }
    // No older page may be requested while the reader stays more than 100 px from the top.
    ASSERT_EQ(olderPagesRequested(), 0);
    ASSERT_EQ(timeline()->messages()->rowCount(), 50);
    press(at);
    // One pixel at a time with the button held, so the load starts at the threshold itself and the
    // loop stops there.
    while (distanceFromTop() >= 100 && !timeline()->loading())
        moveBy(at, 1);
    // The load begins within about a pixel of 100 px from the top, not earlier and not later.
    EXPECT_NEAR(distanceFromTop(), 99, 1);
    ASSERT_TRUE(timeline()->loading()) << "nothing was loaded at " << distanceFromTop();
    release(at);

    // The first message fully in view is the reader's anchor.
    QString anchorId;
    int anchorRow = -1;
    qreal anchorY = 0;
    // The first row in model order whose top lies at or below the list's top edge. Its scene
    // position is what must not move when the page lands.
    for (int row = 0; row < timeline()->messages()->rowCount() && anchorId.isEmpty(); ++row) {
        QQuickItem* message = messageItem(idAt(row));
        if (message && message->mapToItem(list(), QPointF(0, 0)).y() >= 0) {
            anchorId = idAt(row);
            anchorRow = row;
            anchorY = sceneY(message);
        }
    }
    ASSERT_FALSE(anchorId.isEmpty());
    // Still 50 rows shows the delayed page had not arrived yet, so the place was read before the
    // insertion.
    ASSERT_EQ(timeline()->messages()->rowCount(), 50) << "the page came before the place was read";

    // The single delayed page adds exactly 50 rows.
    ASSERT_TRUE(waitUntil(
        [&] { return !timeline()->loading() && timeline()->messages()->rowCount() == 100; },
        10000));
    // Let the list lay out the new rows and settle.
    QTest::qWait(500);
    EXPECT_EQ(olderPagesRequested(), 1);
    EXPECT_EQ(timeline()->messages()->rowCount(), 100);
    EXPECT_TRUE(timeline()->hasMore());
    // Fifty rows inserted above push the anchor's row index up by exactly 50.
    EXPECT_EQ(rowOf(anchorId), anchorRow + 50);
    QQuickItem* anchor = messageItem(anchorId);
    ASSERT_TRUE(anchor && shown(anchor));
    // The anchor stays within 2 px of where it was on screen, so the insertion above it is
    // compensated.
    EXPECT_NEAR(sceneY(anchor), anchorY, 2);
    // After the insertion the reader sits well below the threshold, so no second load follows at
    // once.
    EXPECT_GT(distanceFromTop(), 100);

    // The wheel is the reader's too: turned up to the top, it brings the next page.
    const QPointF over = list()->mapToScene(QPointF(list()->width() * 0.4, list()->height() / 2));
    // One notch up (120 units of positive y) per event, sent straight to the window over the list,
    // with 30 ms between turns and at most 300 turns.
    for (int turns = 0; timeline()->messages()->rowCount() == 100; ++turns) {
        ASSERT_LT(turns, 300) << "the wheel never reached the top";
        QWheelEvent wheel(over, over, QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(m_window.get(), &wheel);
        QTest::qWait(30);
    }
    ASSERT_TRUE(waitUntil(
        [&] { return !timeline()->loading() && timeline()->messages()->rowCount() == 150; },
        10000));
    // The wheel brought exactly one more page, two in all.
    EXPECT_EQ(olderPagesRequested(), 2);
}

TEST_F(TimelineViewTest, TheLargestMessageTheHubCarriesAndAnEndlessWordStayInsideTheList)
{
    openPage();
    // The longest text the service takes from a member, as one word.
    const QString word = QStringLiteral("Pneumonoultramicroscopic").repeated(170).left(4000);
    const QJsonObject posted = post(m_ada, m_general, word);
    ASSERT_EQ(posted.value("content").toString(), word);

    // The client's hub takes records up to 1 MiB, the service's event route bodies up to 1 MiB:
    // a record of that message grown until the request is exactly 1 MiB, opening with a word
    // longer than any member may send.
    QJsonObject large = posted;
    // A fresh id makes the record a second message rather than an update of the posted one.
    large.insert("id", QUuid::createUuid().toString(QUuid::WithoutBraces));
    QJsonObject event{{"event", "NewMessage"}, {"group", "channel:" + m_general}};
    // Puts the content into the record and the record into the event, both captured by reference,
    // and gives the compact JSON size in bytes.
    const auto bodyWith = [&](const QString& content) {
        large.insert("content", content);
        event.insert("arguments", QJsonArray{large});
        return QJsonDocument(event).toJson(QJsonDocument::Compact).size();
    };
    // The event's size with empty content is the fixed overhead. With ASCII content that needs no
    // escaping, each added character adds exactly one byte.
    const qsizetype frame = bodyWith({});
    const QString sentence = QStringLiteral(" All work and no play makes a long message.");
    QString content = QString(5000, QChar('w'));
    // 5000 w's first, then as many whole copies of the 43-character sentence as fit. The z's that
    // follow fill the rest, less than one sentence, so the body comes to exactly 1048576 bytes.
    content += sentence.repeated(int((1024 * 1024 - frame - content.size()) / sentence.size()));
    content += QString(1024 * 1024 - frame - content.size(), QChar('z'));
    ASSERT_EQ(bodyWith(content), 1024 * 1024);
    // The service's control route pushes the event to the hub, which delivers it to the client.
    ASSERT_LT(m_service->control("POST", "/control/hub/events", event).status, 300);
    const QString largeId = large.value("id").toString();

    ASSERT_TRUE(waitUntil([&] { return rowOf(largeId) >= 0; }, 20000));
    // The hub took it as one record and stays up.
    EXPECT_EQ(m_app->state().realtime.status(), "connected");
    ASSERT_TRUE(waitUntil([&] { return messageItem(largeId) && distanceFromBottom() < 1; }, 20000));
    // The window draws it.
    EXPECT_FALSE(m_window->grabWindow().isNull());

    // Both messages, the posted word and the hub's record, go through the same checks.
    const struct
    {
        const char* what;
        QString id;
        QString content;
    } cases[] = {
        {"the 4000-character word", posted.value("id").toString(), word},
        {"the 1 MiB record", largeId, content},
    };
    for (const auto& c : cases) {
        QQuickItem* message = messageItem(c.id);
        ASSERT_TRUE(message) << c.what;
        QQuickItem* text = findItem(message, QStringLiteral("messageText"));
        ASSERT_TRUE(text) << c.what;
        const QString onScreen = shownText(text);
        // Sizes first, then equality as a bare boolean, so a mismatch does not print megabyte-long
        // strings.
        EXPECT_EQ(onScreen.size(), c.content.size()) << c.what;
        EXPECT_TRUE(onScreen == c.content) << c.what;
        QQuickItem* plain = findItem(text, QStringLiteral("mentionTextPlain"));
        ASSERT_TRUE(plain && shown(plain)) << c.what;
        // More than ten lines shows the text was wrapped, even where it has no spaces.
        EXPECT_GT(plain->property("lineCount").toInt(), 10) << c.what;
        // Wrapped to the list: nothing reaches past its right edge, nothing scrolls sideways.
        EXPECT_LE(message->width(), list()->width()) << c.what;
        EXPECT_LE(message->childrenRect().right(), list()->width()) << c.what;
        // Half a pixel of slack for rounding of the painted width.
        EXPECT_LE(plain->property("paintedWidth").toReal(), plain->width() + 0.5) << c.what;
        const QRectF inList =
            plain->mapRectToItem(list(), QRectF(0, 0, plain->property("paintedWidth").toReal(), 1));
        EXPECT_GE(inList.left(), 0) << c.what;
        EXPECT_LE(inList.right(), list()->width()) << c.what;
        // contentX still at originX means the list has not scrolled sideways.
        EXPECT_EQ(list()->property("contentX").toReal(), list()->property("originX").toReal())
            << c.what;
    }
}

TEST_F(TimelineViewTest, MarkupInNamesAndTextIsShownAsWrittenAndLoadsNothing)
{
    // Taken as markup, this would be a bold x and a picture fetched from here.
    QTcpServer pictureHost;
    // Port 0 takes any free local port, which then goes into the image address.
    ASSERT_TRUE(pictureHost.listen(QHostAddress::LocalHost, 0));
    int connections = 0;
    // Every connection is counted and dropped at once, so a fetch attempt is seen without anything
    // being served.
    QObject::connect(&pictureHost, &QTcpServer::newConnection, &pictureHost, [&] {
        while (QTcpSocket* socket = pictureHost.nextPendingConnection()) {
            ++connections;
            socket->abort();
            socket->deleteLater();
        }
    });
    const QString markup = QStringLiteral("<b>x</b><img src=\"http://127.0.0.1:%1/x.png\">")
                               .arg(pictureHost.serverPort());
    // Ada's display name is set before the page opens, so the client loads it along with the
    // members.
    ASSERT_EQ(
        m_service->service("PATCH", "/api/users/me", QJsonObject{{"displayName", markup}}, m_ada)
            .status,
        200);
    openPage();

    const QString id = post(m_ada, m_general, markup).value("id").toString();
    // A reply from demo puts the same name and text into the reply snippet and reply author of a
    // second row.
    const QString reply =
        post(tokenOf("demo"), m_general, "Answering it", id).value("id").toString();
    ASSERT_TRUE(waitUntil([&] { return messageItem(id) && messageItem(reply); }, 10000));
    ASSERT_TRUE(waitUntil([&] { return distanceFromBottom() < 1; }));
    QQuickItem* message = messageItem(id);
    ASSERT_TRUE(onScreen(message));
    // Drawn, and hovered as a reader would.
    const QPoint over = message->mapToScene(QPointF(300, message->height() / 2)).toPoint();
    QTest::mouseMove(m_window.get(), over);
    EXPECT_FALSE(m_window->grabWindow().isNull());

    QQuickItem* author = findItem(message, QStringLiteral("messageAuthor"));
    ASSERT_TRUE(author && shown(author));
    EXPECT_EQ(author->property("text").toString(), markup);
    EXPECT_EQ(author->property("textFormat").toInt(), int(Qt::PlainText));
    // The name, tags included, stays on one line.
    EXPECT_EQ(author->property("lineCount").toInt(), 1);
    EXPECT_EQ(shownText(findItem(message, QStringLiteral("messageText"))), markup);

    QQuickItem* answer = messageItem(reply);
    QQuickItem* snippet = findItem(answer, QStringLiteral("replySnippet"));
    ASSERT_TRUE(snippet && shown(snippet));
    EXPECT_EQ(snippet->property("text").toString(), markup);
    EXPECT_EQ(snippet->property("textFormat").toInt(), int(Qt::PlainText));
    QQuickItem* replyAuthor = findItem(answer, QStringLiteral("replyAuthor"));
    ASSERT_TRUE(replyAuthor && shown(replyAuthor));
    EXPECT_EQ(replyAuthor->property("text").toString(), markup);
    EXPECT_EQ(replyAuthor->property("textFormat").toInt(), int(Qt::PlainText));

    // Long enough for any picture load to have reached the host.
    QTest::qWait(1500);
    EXPECT_EQ(connections, 0);
    EXPECT_FALSE(pictureHost.hasPendingConnections());
}

TEST_F(TimelineViewTest, TheAuthorsNameOpensTheirPopoutAndARightClickTheirMenu)
{
    openPage();
    const QString id = post(m_ada, m_general, "Who wrote this?").value("id").toString();
    ASSERT_TRUE(waitUntil([&] { return messageItem(id); }, 10000));
    ASSERT_TRUE(waitUntil([&] { return distanceFromBottom() < 1; }));
    QQuickItem* author = findItem(messageItem(id), QStringLiteral("messageAuthor"));
    ASSERT_TRUE(author && shown(author));
    // The click point, in scene coordinates, is also what the popout's anchor must contain.
    const QPoint centre = author->mapToScene({author->width() / 2, author->height() / 2}).toPoint();

    QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, centre);
    // The popout is opened through app state, so the state is checked before the card itself.
    ASSERT_TRUE(waitUntil([&] { return m_app->state().memberPopout.popout().has_value(); }));
    const state::MemberPopout popout = *m_app->state().memberPopout.popout();
    EXPECT_EQ(popout.userId, userIdOf("ada"));
    EXPECT_EQ(popout.source, state::PopoutSource::MessageAuthor);
    EXPECT_TRUE(popout.anchorRect.contains(centre));
    QObject* card = m_window->findChild<QObject*>(QStringLiteral("memberPopout"));
    ASSERT_TRUE(card);
    EXPECT_TRUE(waitUntil([&] { return card->property("opened").toBool(); }));
    // Closing the card clears the popout from the state.
    QMetaObject::invokeMethod(card, "close");
    ASSERT_TRUE(waitUntil([&] { return !m_app->state().memberPopout.popout().has_value(); }));

    QQuickItem* avatar = findItem(messageItem(id), QStringLiteral("messageAvatar"));
    ASSERT_TRUE(avatar && shown(avatar));
    // A right click on the avatar of the same row.
    QTest::mouseClick(m_window.get(), Qt::RightButton, {},
                      avatar->mapToScene({avatar->width() / 2, avatar->height() / 2}).toPoint());
    QObject* menu = m_window->findChild<QObject*>(QStringLiteral("memberMenu"));
    ASSERT_TRUE(menu);
    ASSERT_TRUE(waitUntil([&] { return menu->property("opened").toBool(); }));
    // The menu's member is ada's, by user id and by display name.
    QObject* member = menu->property("member").value<QObject*>();
    EXPECT_EQ(member->property("userId").toString(), userIdOf("ada"));
    EXPECT_EQ(member->property("name").toString(), "Ada Lovelace");
    EXPECT_FALSE(m_app->state().memberPopout.popout().has_value())
        << "a right click opens no popout";
}

TEST_F(TimelineViewTest, ANotificationJumpsToItsMessageAndAGoneMessageShowsTheNewestPage)
{
    const QString demo = userIdOf("demo");
    // The "<@id>" form mentions the demo user, which gives demo a notification for each of the two
    // messages.
    const QString target =
        post(m_ada, m_general, "<@" + demo + "> the numbers you asked for").value("id").toString();
    const QString gone =
        post(m_ada, m_general, "<@" + demo + "> ignore this one").value("id").toString();
    // The mentions sink below the newest page.
    QString newest;
    // Sixty later posts push both mentions below the newest 50 rows.
    for (int i = 1; i <= 60; ++i)
        newest =
            post(m_ada, m_general, QStringLiteral("Later talk %1").arg(i)).value("id").toString();
    // The second message goes away for good; its notification stays.
    QJsonObject state = m_service->control("GET", "/control/state").json.toObject();
    QJsonObject messages = state.value("messages").toObject();
    ASSERT_TRUE(messages.contains(gone));
    messages.remove(gone);
    state.insert("messages", messages);
    ASSERT_EQ(m_service->control("POST", "/control/seed", QJsonObject{{"fixture", state}}).status,
              200);

    openPage();
    ASSERT_LT(rowOf(target), 0) << "the mention is on the newest page";
    // Waiting for the gone message's notification also shows the client holds the target's, posted
    // just before it.
    ASSERT_TRUE(waitUntil([&] { return !notificationFor(gone).isEmpty(); }));

    ASSERT_NO_FATAL_FAILURE(openFromCenter(notificationFor(target)));
    // The jump is done once the timeline highlights the target, within 10 s.
    ASSERT_TRUE(waitUntil([&] { return timeline()->highlightedId() == target; }, 10000));
    EXPECT_EQ(m_model->stageChannel().id, m_general);
    EXPECT_EQ(item("stageChannelName")->property("text").toString(), "general");
    ASSERT_TRUE(waitUntil([&] { return onScreen(messageItem(target)); }, 5000));
    QQuickItem* highlighted = messageItem(target);
    EXPECT_TRUE(highlighted->property("highlighted").toBool());
    // Near the middle of the list, with the window's other messages around it.
    const qreal middle = highlighted->mapToItem(list(), QPointF(0, highlighted->height() / 2)).y();
    // The target's centre lies within a quarter of the list's height of the list's middle.
    EXPECT_NEAR(middle, list()->height() / 2, list()->height() / 4);
    // The jump loaded rows around the target, not the newest page.
    EXPECT_LT(rowOf(newest), 0);
    EXPECT_FALSE(timeline()->jumpLoading());
    // The highlight fades on its own.
    EXPECT_TRUE(waitUntil([&] { return !highlighted->property("highlighted").toBool(); }, 5000));

    ASSERT_NO_FATAL_FAILURE(openFromCenter(notificationFor(gone)));
    // A notification whose message is gone falls back to #general's newest page.
    ASSERT_TRUE(waitUntil([&] { return settledOn(m_general) && rowOf(newest) >= 0; }, 10000));
    EXPECT_TRUE(timeline()->highlightedId().isEmpty());
    EXPECT_EQ(idAt(timeline()->messages()->rowCount() - 1), newest);
    // The newest page again has 50 rows, ending with the last post.
    EXPECT_EQ(timeline()->messages()->rowCount(), 50);
    // At the newest message, nothing highlighted.
    ASSERT_TRUE(waitUntil([&] { return onScreen(messageItem(newest)); }, 5000));
    // Within 120 px of the bottom, near the newest message.
    EXPECT_LT(distanceFromBottom(), 120);
    // No visible row keeps a highlight.
    for (QQuickItem* message : messageItems())
        EXPECT_FALSE(message->property("highlighted").toBool())
            << message->objectName().toStdString();
    EXPECT_FALSE(timeline()->jumpLoading());
}

} // namespace
