// The message list in a window over a channel the store already holds (no service behind it:
// every request fails at once): it opens at the newest message, and rows scrolled away and
// reused for other messages start afresh.

#include "QuickTestUtil.h"
#include "StoreFixtures.h"
#include "TestUtil.h"
#include "context/AppContext.h"
#include "host/HostApp.h"
#include "i18n/Language.h"
#include "service/Endpoints.h"
#include "service/SecretStore.h"
#include "state/AppState.h"
#include "state/settings/SettingsStore.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTcpServer>
#include <QTest>
#include <gtest/gtest.h>

using namespace parlino;
using namespace parlino::test;

namespace {

constexpr char kFrame[] = R"(
import QtQuick
import Parlino

Rectangle {
    width: 800; height: 600
    color: Theme.background
    TimelineModel { id: timeline; channelId: "c1" }
    MessageList {
        anchors.fill: parent
        timeline: timeline
    }
}
)";

const QString kMe = QStringLiteral("me");

class MessageListViewTest : public testing::Test
{
protected:
    void SetUp() override
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        const QString nowhere = QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
        probe.close();
        service::Endpoints::overrideOrigins(nowhere, nowhere);
        i18n::setSystemLanguageSource([] { return std::optional<QString>("en-US"); });
        state::SettingsStore::shared().setLocalePreference(QStringLiteral("en"));
        app = std::make_unique<context::AppContext>(secrets);
        service::CurrentUser me;
        me.id = kMe;
        app->state().auth.setAuth(me, QStringLiteral("access"), QStringLiteral("refresh"));

        // Own messages, one author: every row offers editing and only the first has a header.
        QList<service::ChannelMessage> messages;
        for (int n = 0; n < 400; ++n)
            messages.append(channelMessage(QStringLiteral("m%1").arg(n), "c1", kMe));
        app->state().messages.setMessages("c1", messages, false, std::nullopt);

        engine = host::createEngine();
        app->attach(*engine);
        window = std::make_unique<QQuickWindow>();
        window->resize(800, 600);
        QQmlComponent component(engine.get());
        component.setData(kFrame, QUrl(QStringLiteral("qrc:/test/MessageListFrame.qml")));
        auto* root = qobject_cast<QQuickItem*>(component.create());
        ASSERT_TRUE(root) << component.errorString().toStdString();
        root->setParent(window.get());
        root->setParentItem(window->contentItem());
        window->show();
        ASSERT_TRUE(waitUntil([&] { return window->isExposed(); }));
        list = findItem(window->contentItem(), QStringLiteral("messageList"));
        ASSERT_TRUE(list);
        ASSERT_TRUE(waitUntil([&] { return list->property("count").toInt() == 400; }));
    }
    void TearDown() override
    {
        window.reset();
        engine.reset();
        app.reset();
        i18n::setSystemLanguageSource({});
        // The requests fail on purpose; only the views must not warn.
        const QStringList qml = warnings.warnings().filter(QStringLiteral(".qml"));
        EXPECT_TRUE(qml.isEmpty()) << qml.join('\n').toStdString();
    }

    QQuickItem* row(const QString& id)
    {
        return findItem(window->contentItem(), QStringLiteral("message_") + id);
    }
    bool onScreen(QQuickItem* item) const
    {
        const qreal top = list->property("contentY").toReal();
        return item && item->y() < top + list->height() && item->y() + item->height() > top;
    }
    void scrollBy(qreal dy)
    {
        list->setProperty("contentY", list->property("contentY").toReal() + dy);
        // Lays the rows out now, as a frame would: on a busy machine frames come seldom, and
        // several steps at once would jump past the rows in between.
        list->ensurePolished();
        QCoreApplication::processEvents();
    }

    WarningCollector warnings;
    service::MemorySecretStore secrets;
    std::unique_ptr<context::AppContext> app;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;
    QQuickItem* list = nullptr;
};

TEST_F(MessageListViewTest, AViewOpenedOnAHeldChannelStartsAtItsNewestMessage)
{
    ASSERT_TRUE(waitUntil([&] { return onScreen(row("m399")); }));
    EXPECT_FALSE(row("m0"));
}

TEST_F(MessageListViewTest, PointingAtARowOffersItsActions)
{
    ASSERT_TRUE(waitUntil([&] { return onScreen(row("m399")); }));
    QQuickItem* newest = row("m399");
    EXPECT_FALSE(findItem(newest, "replyAction"));
    const QPointF middle = newest->mapToScene({newest->width() / 2, newest->height() / 2});
    QTest::mouseMove(window.get(), middle.toPoint());
    ASSERT_TRUE(waitUntil([&] { return shown(findItem(newest, "replyAction")); }));
    EXPECT_TRUE(shown(findItem(newest, "editAction")));
    EXPECT_TRUE(shown(findItem(newest, "deleteAction")));
    EXPECT_FALSE(shown(findItem(newest, "reportAction")));
}

TEST_F(MessageListViewTest, ARowReusedForAnotherMessageIsNotEditing)
{
    ASSERT_TRUE(waitUntil([&] { return onScreen(row("m399")); }));
    QPointer<QQuickItem> edited = row("m399");
    edited->setProperty("editing", true);
    ASSERT_TRUE(waitUntil([&] { return findItem(edited, "mentionTextArea") != nullptr; }));

    // Scrolling up, row by row, until that row is taken for an older message.
    for (int step = 0; step < 400 && edited && edited->objectName() == "message_m399"; ++step)
        scrollBy(-40);
    ASSERT_TRUE(edited) << "the row was destroyed instead of reused";
    ASSERT_NE(edited->objectName(), "message_m399") << "the row was never reused";
    EXPECT_FALSE(edited->property("editing").toBool()) << qPrintable(edited->objectName());
    EXPECT_FALSE(findItem(edited, "mentionTextArea"));
}

} // namespace
