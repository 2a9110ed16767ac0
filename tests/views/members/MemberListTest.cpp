// The member list in the workspace page against the real local service: batches, paging, a tall
// window filling itself, group counts and a failed page.

#include "LocalServiceProcess.h"
#include "QuickServiceTest.h"
#include "QuickTestUtil.h"
#include "TestUtil.h"
#include "actions/Actions.h"
#include "service/ApiClient.h"
#include "service/rest/ServerApi.h"
#include "state/AppState.h"
#include "state/permissions/MemberGroups.h"
#include "views/members/MemberListModel.h"
#include "views/workspace/WorkspaceModel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace parlino;
using parlino::test::findItem;
using parlino::test::shown;
using parlino::test::waitUntil;
using parlino::views::MemberListModel;
using parlino::views::WorkspaceModel;

namespace {

// Each test signs in, may grow the demo's first server, then loads WorkspacePage.qml into a fresh
// window and drives the member list model found inside it.
class MemberListTest : public parlino::test::QuickServiceTest
{
protected:
    // Log lines starting with "[app] " are declared expected to the base fixture's warning check.
    bool expectedWarning(const QString& line) const override { return line.startsWith("[app] "); }

    // The demo's first server, grown to `total` members before the client loads it.
    void growLounge(int total)
    {
        const QString token = tokenOf("demo");
        const auto servers = m_service->service("GET", "/api/servers", {}, token);
        ASSERT_EQ(servers.status, 200);
        // The first server's id is kept in lounge. Only growLounge sets it, and the directory
        // request counting and directory() read it.
        lounge = servers.json.toArray().at(0).toObject().value("id").toString();
        const auto members =
            m_service->service("GET", "/api/servers/" + lounge + "/members", {}, token);
        const int now = int(members.json.toArray().size());
        // Seeding only adds members, so the server must start below total.
        ASSERT_LT(now, total);
        // In steps, so that no single call outlasts the control client's patience on a busy
        // machine.
        for (int grownTo = now; grownTo < total;) {
            // Growth is capped at 500 per call. For example, growing from 10 to 400 takes one call
            // of 390, while growing by 1200 would take calls of 500, 500 and 200.
            const int step = std::min(500, total - grownTo);
            const auto grown = m_service->control(
                "POST", "/control/seed-large", QJsonObject{{"serverId", lounge}, {"count", step}});
            ASSERT_EQ(grown.status, 200);
            grownTo += step;
            // The returned memberCount is cumulative, so it must equal grownTo after each step.
            EXPECT_EQ(grown.json.toObject().value("memberCount").toInt(), grownTo);
        }
    }

    void openPage(QSize size)
    {
        m_window = std::make_unique<QQuickWindow>();
        m_window->resize(size);
        QQmlComponent component(m_engine.get(),
                                QUrl("qrc:/qt/qml/Parlino/qml/shell/WorkspacePage.qml"));
        // Creation is split into beginCreate and completeCreate so the page is parented to the
        // window and sized before completion runs. Its layout therefore starts from the real
        // height.
        QObject* created = component.beginCreate(m_engine->rootContext());
        ASSERT_TRUE(created) << component.errorString().toStdString();
        auto* page = qobject_cast<QQuickItem*>(created);
        page->setParent(m_window.get());
        page->setParentItem(m_window->contentItem());
        page->setSize(QSizeF(size));
        component.completeCreate();
        m_window->show();
        auto* workspace = page->property("model").value<WorkspaceModel*>();
        ASSERT_TRUE(workspace);
        // The test waits up to 10 s at each stage: the workspace finishing loading, then the list
        // item existing, then its first members arriving.
        ASSERT_TRUE(waitUntil([&] { return !workspace->loading(); }, 10000));
        ASSERT_TRUE(waitUntil([&] { return item("memberList") != nullptr; }, 10000));
        list = item("memberList")->property("model").value<MemberListModel*>();
        ASSERT_TRUE(list);
        ASSERT_TRUE(waitUntil([&] { return list->memberCount() > 0; }, 10000));
    }

    QQuickItem* item(const QString& name) { return findItem(m_window->contentItem(), name); }
    QQuickItem* rowsView() { return item("memberRows"); }

    int directoryPagesFetched()
    {
        int pages = 0;
        // Every logged request to this server's directory endpoint counts as one fetched page. The
        // first test clears the log before opening so only this page's fetches are counted.
        for (const auto& entry : m_service->control("GET", "/control/requests").json.toArray()) {
            if (entry.toObject().value("path").toString() ==
                "/api/servers/" + lounge + "/members/directory")
                ++pages;
        }
        return pages;
    }

    // Scrolls the list to its end, as a user dragging the bar down would.
    void scrollToEnd()
    {
        QQuickItem* view = rowsView();
        // The scroll target is end = contentHeight - height + originY, clamped at 0. For example,
        // content 5000 tall in a 760 view with originY 0 scrolls to 4240. processEvents then lets
        // the view react to the new contentY.
        const qreal end = view->property("contentHeight").toReal() - view->height() +
                          view->property("originY").toReal();
        view->setProperty("contentY", std::max<qreal>(0, end));
        QCoreApplication::processEvents();
    }

    const QList<service::Member>& directory() const
    {
        // This reads the directory as held in app state for lounge, the same list the rows are
        // built from.
        return m_app->state().servers.directoryEntries(lounge);
    }

    QString lounge;
    MemberListModel* list = nullptr;
};

TEST_F(MemberListTest, ScrollingRendersEightyMoreAndFetchesTheNextPageOnlyWhenAllAreShown)
{
    signIn();
    growLounge(400);
    m_service->control("DELETE", "/control/requests");
    openPage({1280, 800});
    // Opening fetches one page of 120 members and renders all of them, with more pages left.
    EXPECT_EQ(directoryPagesFetched(), 1);
    EXPECT_EQ(list->memberCount(), 120);
    EXPECT_EQ(list->renderedCount(), 120);
    EXPECT_TRUE(list->hasMorePages());

    // Each reach of the end: render 80 more while some are unrendered, else fetch a page.
    struct Step
    {
        int rendered;
        int loaded;
        int pages;
    };
    // Each entry is the state after one scroll to the end. While loaded exceeds rendered, up to 80
    // more render (240→200→240 steps: 120 to 200, then 40 to 240); once all are rendered, the next
    // page of 120 is fetched. The last page holds only 40, ending at 400 and 4 pages. Since all
    // 120 start rendered, the first scroll fetches.
    const Step steps[] = {{120, 240, 2}, {200, 240, 2}, {240, 240, 2}, {240, 360, 3},
                          {320, 360, 3}, {360, 360, 3}, {360, 400, 4}, {400, 400, 4}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.rendered);
        scrollToEnd();
        // Fetching and rendering land asynchronously, so the test waits until loading is done and
        // both counts match before checking pages.
        ASSERT_TRUE(waitUntil([&] {
            return !list->loading() && list->renderedCount() == step.rendered &&
                   list->memberCount() == step.loaded;
        })) << list->renderedCount()
            << " of " << list->memberCount();
        EXPECT_EQ(directoryPagesFetched(), step.pages);
    }
    EXPECT_FALSE(list->hasMorePages());
    // With no pages left, endButton is empty.
    EXPECT_EQ(list->endButton(), "");
    // The last page read nothing twice, and the rows are the reference grouping's.
    QSet<QString> ids;
    for (const auto& m : directory())
        ids.insert(m.userId);
    // 400 distinct ids across four pages means no member arrived twice.
    EXPECT_EQ(ids.size(), 400);
    // An identity translator makes group titles equal their keys. The expected list is each group
    // key followed by its members' ids, exactly as the rows' keys run.
    const auto groups = state::groupMembers(directory(), m_app->state().servers.roles(lounge),
                                            [](const QString& key) { return key; });
    QStringList expected;
    for (const auto& group : groups) {
        expected << group.key;
        for (const auto& m : group.members)
            expected << m.userId;
    }
    EXPECT_EQ(list->rows()->rowKeys(), expected);
}

TEST_F(MemberListTest, ATallWindowFillsItselfAndCountsComeOnlyAfterTheLastPage)
{
    signIn();
    growLounge(150);
    // At 8000 px the first 120 rows do not fill the view, so the second page must be fetched
    // without any scrolling, reaching all 150.
    openPage({1280, 8000});
    // 120 rows fit, so the second page is fetched and shown without any scrolling.
    // Two pages and 150 rows under a sanitizer on a busy machine: patient waits.
    ASSERT_TRUE(waitUntil([&] { return list->memberCount() == 150 && !list->loading(); }, 30000));
    ASSERT_TRUE(waitUntil([&] { return list->renderedCount() == 150; }, 30000));
    EXPECT_TRUE(list->allLoaded());
    QQuickItem* online = item("memberGroup_online");
    ASSERT_TRUE(online);
    const QString title = findItem(online, "memberGroupTitle")->property("text").toString();
    // The count suffix appears only once allLoaded holds.
    EXPECT_TRUE(title.startsWith("Online — ")) << title.toStdString();
    // The more button either does not exist or is hidden once everything is loaded.
    EXPECT_FALSE(item("memberListMore") && shown(item("memberListMore")));
}

// The demo server ungrown fits in its first page, so it is all loaded at once and its title
// carries the count straight away.
TEST_F(MemberListTest, AServerWhoseFirstPageIsItsLastCountsAtOnce)
{
    signIn();
    openPage({1280, 800});
    EXPECT_TRUE(list->allLoaded());
    QQuickItem* online = item("memberGroup_online");
    ASSERT_TRUE(online);
    const QString title = findItem(online, "memberGroupTitle")->property("text").toString();
    EXPECT_TRUE(title.startsWith("Online — ")) << title.toStdString();
    EXPECT_EQ(list->endButton(), "");
}

TEST_F(MemberListTest, TitlesHaveNoCountWhileMorePagesExist)
{
    signIn();
    growLounge(400);
    openPage({1280, 800});
    QQuickItem* online = item("memberGroup_online");
    ASSERT_TRUE(online);
    // With 400 members and pages left, the title is bare "Online" and the end button offers
    // "fetch".
    EXPECT_EQ(findItem(online, "memberGroupTitle")->property("text").toString(), "Online");
    EXPECT_EQ(list->endButton(), "fetch");
}

TEST_F(MemberListTest, AFailedPageClearsLoadingAndKeepsTheDirectory)
{
    signIn();
    growLounge(400);
    openPage({1280, 800});
    // A single 500 is set on the directory path, and the toast count is taken before scrolling so
    // the new toast can be detected.
    ASSERT_EQ(m_service
                  ->control("POST", "/control/inject",
                            QJsonObject{{"path", "/api/servers/" + lounge + "/members/directory"},
                                        {"status", 500},
                                        {"times", 1}})
                  .status,
              204);
    const auto toastsBefore = m_app->state().toasts.toasts().size();
    scrollToEnd();
    ASSERT_TRUE(waitUntil([&] { return m_app->state().toasts.toasts().size() > toastsBefore; }));
    EXPECT_FALSE(list->loading());
    // The failed page leaves the 120 loaded members in place and hasMorePages still true.
    EXPECT_EQ(list->memberCount(), 120);
    EXPECT_TRUE(list->hasMorePages());
    EXPECT_EQ(m_app->state().toasts.toasts().last().message,
              "The member directory could not be loaded.");
    EXPECT_EQ(list->endButton(), "fetch");

    // The button tries again, and this time the page comes.
    QMetaObject::invokeMethod(item("memberListMore"), "clicked");
    // The injection applied only once, so the retry brings the next 120.
    ASSERT_TRUE(waitUntil([&] { return list->memberCount() == 240 && !list->loading(); }));
}

TEST_F(MemberListTest, ClicksAndRightClicksComeOutOfThePageWithTheirMember)
{
    signIn();
    growLounge(150);
    openPage({1280, 800});
    QQuickItem* page = item("memberList");
    // The signals are on the workspace page, found by climbing the parents from the list.
    while (page && page->objectName() != "workspacePage")
        page = page->parentItem();
    ASSERT_TRUE(page);
    QSignalSpy activated(page, SIGNAL(memberActivated(QString, QQuickItem*)));
    QSignalSpy context(page, SIGNAL(memberContextRequested(QString, QQuickItem*, double, double)));

    const QString userId =
        list->rows()->data(list->rows()->index(1), views::MemberRowsModel::UserIdRole).toString();
    QQuickItem* row = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (row = item("memberRow_" + userId)) && shown(row); }));
    // QTest mouse events take window coordinates, so the row's centre is mapped to the scene.
    const QPoint centre = row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint();
    QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, centre);
    ASSERT_EQ(activated.count(), 1);
    EXPECT_EQ(activated.at(0).at(0).toString(), userId);
    // The click opens that member's card.
    ASSERT_TRUE(waitUntil([&] {
        const auto popout = m_app->state().memberPopout.popout();
        return popout && popout->userId == userId;
    }));
    QTest::keyClick(m_window.get(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !m_app->state().memberPopout.popout(); }));

    QTest::mouseClick(m_window.get(), Qt::RightButton, {}, centre);
    ASSERT_EQ(context.count(), 1);
    EXPECT_EQ(context.at(0).at(0).toString(), userId);
    // Arguments 2 and 3 of the context signal carry the click position, within 1 px.
    EXPECT_NEAR(context.at(0).at(2).toDouble(), centre.x(), 1);
    EXPECT_NEAR(context.at(0).at(3).toDouble(), centre.y(), 1);
    // The owner may act on everyone: the right click opens the member menu under the pointer.
    auto* menu =
        qobject_cast<QQuickItem*>(m_window->findChild<QObject*>(QStringLiteral("memberMenu"))
                                      ->property("contentItem")
                                      .value<QObject*>());
    ASSERT_TRUE(menu);
    ASSERT_TRUE(waitUntil([&] { return shown(menu); }));
    const QPointF menuAt = menu->mapToScene(QPointF(0, 0));
    // The menu's top must sit within 40 px of the click height.
    EXPECT_NEAR(menuAt.y(), centre.y(), 40);
    QTest::keyClick(m_window.get(), Qt::Key_Escape);
    // Keys open the card too.
    row->forceActiveFocus();
    // Space on the focused row activates it like a click, bringing the count to 2.
    QTest::keyClick(m_window.get(), Qt::Key_Space);
    EXPECT_EQ(activated.count(), 2);
}

TEST_F(MemberListTest, VoiceOccupantsWhoAreMembersOpenTheSameCardAndMenu)
{
    signIn();
    openPage({1280, 800});
    QQuickItem* page = item("memberList");
    while (page && page->objectName() != "workspacePage")
        page = page->parentItem();
    ASSERT_TRUE(page);
    // The first voice channel of the active server is picked.
    const QString serverId = *m_app->state().servers.activeServerId();
    QString voiceId;
    for (const auto& channel : m_app->state().servers.channels(serverId)) {
        if (channel.type == "voice" && voiceId.isEmpty())
            voiceId = channel.id;
    }
    ASSERT_FALSE(voiceId.isEmpty());
    const service::Member member = m_app->state().servers.members(serverId).at(0);
    // Two occupants are added: one carrying a real member's userId under the name "In Voice", and
    // one whose id the server does not list.
    m_app->actions().voice().upsertChannelParticipant(
        voiceId, {member.userId, QStringLiteral("In Voice"), std::nullopt, false, false});
    m_app->actions().voice().upsertChannelParticipant(
        voiceId,
        {QStringLiteral("not-a-member"), QStringLiteral("Stranger"), std::nullopt, false, false});
    QSignalSpy activated(page, SIGNAL(memberActivated(QString, QQuickItem*)));
    QSignalSpy context(page, SIGNAL(memberContextRequested(QString, QQuickItem*, double, double)));

    QQuickItem* known = nullptr;
    QQuickItem* stranger = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // Occupant rows are named by their display name.
        known = item("occupantRow_In Voice");
        stranger = item("occupantRow_Stranger");
        return known && stranger && shown(known) && shown(stranger);
    }));
    const auto centreOf = [](QQuickItem* row) {
        return row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint();
    };
    QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, centreOf(known));
    QTest::mouseClick(m_window.get(), Qt::RightButton, {}, centreOf(known));
    ASSERT_EQ(activated.count(), 1);
    EXPECT_EQ(activated.at(0).at(0).toString(), member.userId);
    ASSERT_EQ(context.count(), 1);
    EXPECT_EQ(context.at(0).at(0).toString(), member.userId);
    // Someone the server does not list has no card to open.
    QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, centreOf(stranger));
    QTest::mouseClick(m_window.get(), Qt::RightButton, {}, centreOf(stranger));
    // Clicks on the stranger add nothing, so both counts stay at 1.
    EXPECT_EQ(activated.count(), 1);
    EXPECT_EQ(context.count(), 1);
}

TEST_F(MemberListTest, AMemberListAnswerOverHalfAMebibyteIsReadWhole)
{
    // Answers this large are parsed and read on a worker; what arrives must be the same.
    signIn();
    QJsonArray sent;
    // 1500 members with long avatar URLs and non-ASCII names make the compact JSON large. The
    // ASSERT_GE then checks it really reaches kOffThreadAnswerBytes.
    for (int i = 0; i < 1500; ++i) {
        sent.append(QJsonObject{
            {"userId",
             QStringLiteral("0c9d6b1e-4a7f-4e21-9b3d-%1").arg(i, 12, 10, QLatin1Char('0'))},
            {"username", QStringLiteral("crowd_%1").arg(i)},
            {"displayName", QStringLiteral("Çağla Şen %1 — ünlü").arg(i)},
            {"avatarUrl", QStringLiteral("https://cdn.parlino.invalid/avatars/%1.webp?v=%2")
                              .arg(i)
                              .arg(QString(120, QLatin1Char('x')))},
            {"status", i % 3 ? "online" : "offline"},
            {"roleIds", QJsonArray{"r-crew", "r-guides"}},
            {"joinedAt", "2024-03-01T09:00:00.000Z"},
            {"isBot", i % 100 == 0}});
    }
    ASSERT_GE(QJsonDocument(sent).toJson(QJsonDocument::Compact).size(),
              service::kOffThreadAnswerBytes);
    // The injected body answers GET on s-large, so no such server has to exist in the service.
    ASSERT_EQ(m_service
                  ->control("POST", "/control/inject",
                            QJsonObject{{"path", "/api/servers/s-large/members"},
                                        {"method", "GET"},
                                        {"status", 200},
                                        {"body", sent}})
                  .status,
              204);
    std::optional<service::Result<QList<service::Member>>> answer;
    QCoro::waitFor(
        [](service::ApiClient& api,
           std::optional<service::Result<QList<service::Member>>>& out) -> QCoro::Task<> {
            // getMembers is called straight through ApiClient, bypassing the list views.
            out = co_await service::serverApi::getMembers(api, QStringLiteral("s-large"));
        }(m_app->api(), answer));
    ASSERT_TRUE(answer && answer->ok());
    const QList<service::Member>& members = answer->value();
    ASSERT_EQ(members.size(), 1500);
    // The first, second, a middle and the last member are spot-checked against fromJson applied to
    // what was sent.
    for (int i : {0, 1, 777, 1499}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(members.at(i), service::Member::fromJson(sent.at(i)));
    }
    // Multibyte text must survive the worker path unchanged.
    EXPECT_EQ(members.at(777).displayName, QStringLiteral("Çağla Şen 777 — ünlü"));
}

} // namespace
