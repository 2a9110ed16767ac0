#include "realtime/notifications/NotificationBridge.h"

#include "host/platform/fake/FakeNotifier.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QWindow>
#include <gtest/gtest.h>

namespace parlino::test {
namespace {

using namespace parlino::realtime;

ClientNotification mention()
{
    ClientNotification n;
    n.id = "n1";
    n.serverId = "s1";
    n.serverName = "Lounge";
    n.channelId = "c1";
    n.channelName = "general";
    n.messageId = "m1";
    n.actorDisplayName = "Ada";
    n.body = "hi";
    return n;
}

bool run(QCoro::Task<bool> task)
{
    return QCoro::waitFor(std::move(task));
}

class NotificationBridgeTest : public ::testing::Test
{
protected:
    void init() { QCoro::waitFor(bridge.init()); }

    host::FakeNotifier notifier;
    bool background = true;
    int broughtForward = 0;
    NotificationBridge bridge{notifier, [this] { return background; },
                              [this] { ++broughtForward; }};
};

TEST_F(NotificationBridgeTest, ShowsWithTheOpenActionWhileInTheBackground)
{
    init();
    EXPECT_TRUE(bridge.actionsRegistered());
    ASSERT_TRUE(notifier.actionTypes().contains(kNotificationActionType));
    const auto actions = notifier.actionTypes().value(kNotificationActionType);
    ASSERT_EQ(actions.size(), 1);
    EXPECT_EQ(actions.at(0).id, kOpenNotificationAction);
    EXPECT_EQ(actions.at(0).title, QStringLiteral("A\u00e7"));
    EXPECT_TRUE(actions.at(0).foreground);

    EXPECT_TRUE(run(bridge.showSystemNotification(mention())));
    ASSERT_EQ(notifier.shown().size(), 1);
    const host::SystemNotification& shown = notifier.shown().at(0);
    EXPECT_EQ(shown.title, QStringLiteral("Ada \u00b7 Lounge"));
    EXPECT_EQ(shown.body, QStringLiteral("#general: hi"));
    EXPECT_TRUE(shown.autoCancel);
    EXPECT_EQ(shown.actionTypeId, QString(kNotificationActionType));
    EXPECT_EQ(shown.extra.value("notificationId").toString(), "n1");
    EXPECT_EQ(shown.extra.value("kind").toString(), "notification");

    background = false;
    EXPECT_FALSE(run(bridge.showSystemNotification(mention())));
    EXPECT_EQ(notifier.shown().size(), 1);
}

TEST_F(NotificationBridgeTest, PermissionIsRequestedAndOnlyGrantedCounts)
{
    notifier.permissionGranted = false;
    notifier.permissionAnswer = "denied";
    EXPECT_FALSE(run(bridge.showSystemNotification(mention())));
    EXPECT_EQ(notifier.permissionRequests(), 1);
    notifier.permissionAnswer = "granted";
    EXPECT_TRUE(run(bridge.showSystemNotification(mention())));
    EXPECT_EQ(notifier.permissionRequests(), 2);
    EXPECT_TRUE(run(bridge.showSystemNotification(mention())));
    EXPECT_EQ(notifier.permissionRequests(), 2) << "granted once is enough";
}

TEST_F(NotificationBridgeTest, RefusedShowAndMissingActionsAreSilent)
{
    notifier.refuseActions = true;
    init();
    EXPECT_FALSE(bridge.actionsRegistered());
    EXPECT_TRUE(run(bridge.showSystemNotification(mention())));
    EXPECT_EQ(notifier.shown().at(0).actionTypeId, std::nullopt);

    int clicks = 0;
    auto release = bridge.setClickHandler([&](const NotificationTarget&) { ++clicks; });
    notifier.perform(kOpenNotificationAction, notifier.shown().at(0).extra);
    EXPECT_EQ(clicks, 0) << "no subscription without the action type";

    notifier.refuseShow = true;
    EXPECT_FALSE(run(bridge.showSystemNotification(mention())));
}

TEST_F(NotificationBridgeTest, TheMentionReaderRunsOnTheTextBeforeItIsCut)
{
    init();
    ClientNotification n = mention();
    const QString token = QStringLiteral("<@0b9c3f7e-5a41-4d2e-9c61-7a2f0e8d1b11>");
    n.body = QString(160, u'x') + " " + token + " end";
    QList<QString> seen;
    bridge.setMentionReader([&](const ClientNotification& notification, const QString& text) {
        seen << notification.id + ":" + text;
        return QString(text).replace(token, QStringLiteral("@Ana"));
    });
    EXPECT_TRUE(run(bridge.showSystemNotification(n)));
    EXPECT_EQ(seen, QList<QString>{"n1:" + *n.body});
    EXPECT_EQ(notifier.shown().at(0).body, "#general: " + QString(160, u'x') + " @Ana end");
}

TEST_F(NotificationBridgeTest, ClickBringsTheWindowForwardThenOpensTheTarget)
{
    init();
    run(bridge.showSystemNotification(mention()));
    std::vector<std::pair<int, NotificationTarget>> opened;
    auto release = bridge.setClickHandler(
        [&](const NotificationTarget& target) { opened.emplace_back(broughtForward, target); });

    notifier.perform(kOpenNotificationAction, notifier.shown().at(0).extra);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened.at(0).first, 1) << "window forward before the handler";
    EXPECT_EQ(opened.at(0).second.channelId, QStringLiteral("c1"));
    EXPECT_EQ(opened.at(0).second.messageId, QStringLiteral("m1"));

    notifier.perform(kOpenNotificationAction, QJsonObject{{"kind", "other"}});
    EXPECT_EQ(opened.size(), 1u) << "no target, no click";
    EXPECT_EQ(broughtForward, 1);
}

TEST_F(NotificationBridgeTest, ReleaseRemovesOnlyItsOwnHandler)
{
    init();
    run(bridge.showSystemNotification(mention()));
    const QJsonObject extra = notifier.shown().at(0).extra;
    QStringList calls;
    auto releaseFirst = bridge.setClickHandler([&](const NotificationTarget&) { calls << "1"; });
    auto releaseSecond = bridge.setClickHandler([&](const NotificationTarget&) { calls << "2"; });
    releaseFirst();
    notifier.perform(kOpenNotificationAction, extra);
    releaseSecond();
    notifier.perform(kOpenNotificationAction, extra);
    EXPECT_EQ(calls, QStringList{"2"});
}

TEST(WindowBackground, HiddenMinimizedOrInactiveWindowsAreBackground)
{
    EXPECT_TRUE(NotificationBridge::windowInBackground(nullptr));
    QWindow window;
    EXPECT_TRUE(NotificationBridge::windowInBackground(&window));
    window.show();
    window.requestActivate();
    QDeadlineTimer deadline(5000);
    while (!window.isActive() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(window.isActive());
    EXPECT_FALSE(NotificationBridge::windowInBackground(&window));
    window.setWindowStates(Qt::WindowMinimized);
    EXPECT_TRUE(NotificationBridge::windowInBackground(&window));
}

} // namespace
} // namespace parlino::test
