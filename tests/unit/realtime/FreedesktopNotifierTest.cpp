// The freedesktop layer against a stand-in notification service on a private session bus.

#include "host/platform/linux/FreedesktopNotifier.h"

#include "TestUtil.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QSignalSpy>
#include <QVariantMap>
#include <gtest/gtest.h>

namespace parlino::test {

// Answers like a notification daemon and remembers what it was asked to show.
class StandInNotifications : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // One Notify call as received; the replaces id, icon and timeout are not kept.
    struct Shown
    {
        QString app;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
    };

    // Tests change this before startService() to alter what GetCapabilities reports.
    QStringList capabilities = QStringList{QStringLiteral("body"), QStringLiteral("actions")};
    QList<Shown> shown;

public slots:
    // Callable over D-Bus because the class info binds the exported slots to the
    // org.freedesktop.Notifications interface.
    QStringList GetCapabilities() { return capabilities; }
    uint Notify(const QString& app, uint, const QString&, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int)
    {
        shown.append({app, summary, body, actions, hints});
        // The first notification gets id 41, the number the click test then sends in
        // ActionInvoked.
        return uint(shown.size()) + 40;
    }
};

namespace {

class FreedesktopNotifierTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A private bus keeps the test off the user's session; --print-address=1 writes the bus
        // address to stdout.
        daemon.start("dbus-daemon", {"--config-file=/usr/share/dbus-1/session.conf", "--nofork",
                                     "--print-address=1"});
        ASSERT_TRUE(daemon.waitForStarted(5000)) << "dbus-daemon is needed for this test";
        // The process can be running before it has printed the address line.
        ASSERT_TRUE(waitUntil([&] { return daemon.canReadLine(); }));
        address = QString::fromUtf8(daemon.readLine()).trimmed();
        ASSERT_FALSE(address.isEmpty());
    }

    void TearDown() override
    {
        // Qt caches connections by name, so dropping them lets the next test reach its own daemon
        // under the same names.
        QDBusConnection::disconnectFromBus("standin");
        QDBusConnection::disconnectFromBus("client");
        daemon.terminate();
        daemon.waitForFinished(5000);
    }

    void startService()
    {
        QDBusConnection bus = QDBusConnection::connectToBus(address, "standin");
        ASSERT_TRUE(bus.isConnected());
        ASSERT_TRUE(bus.registerObject("/org/freedesktop/Notifications", &standIn,
                                       QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(bus.registerService("org.freedesktop.Notifications"));
    }

    void emitSignal(const char* name, const QVariantList& arguments)
    {
        QDBusMessage signal = QDBusMessage::createSignal("/org/freedesktop/Notifications",
                                                         "org.freedesktop.Notifications", name);
        signal.setArguments(arguments);
        // Sent over the standin connection, the one owning the service name, as a real daemon's
        // signals would be.
        QDBusConnection::connectToBus(address, "standin").send(signal);
    }

    QDBusConnection client() { return QDBusConnection::connectToBus(address, "client"); }

    QProcess daemon;
    QString address;
    StandInNotifications standIn;
};

host::SystemNotification sample()
{
    host::SystemNotification n;
    // The middle dot and the body's <, > and & test text encoding and markup escaping.
    n.title = "Ada · Lounge";
    n.body = "#general: <b>hi</b> & bye";
    n.extra = QJsonObject{{"kind", "notification"}, {"notificationId", "n1"}};
    n.actionTypeId = QStringLiteral("parlino-notification-actions");
    return n;
}

TEST_F(FreedesktopNotifierTest, WithoutAServiceThereIsNoPermissionAndNothingIsShown)
{
    // No one owns the service name on this bus, so every query fails.
    host::FreedesktopNotifier notifier(client());
    EXPECT_FALSE(QCoro::waitFor(notifier.isPermissionGranted()));
    EXPECT_EQ(QCoro::waitFor(notifier.requestPermission()), "denied");
    EXPECT_FALSE(QCoro::waitFor(notifier.show(sample())));
}

TEST_F(FreedesktopNotifierTest, ShowsWithActionsAndReportsTheClick)
{
    startService();
    host::FreedesktopNotifier notifier(client());
    EXPECT_TRUE(QCoro::waitFor(notifier.isPermissionGranted()));
    EXPECT_EQ(QCoro::waitFor(notifier.requestPermission()), "granted");
    ASSERT_TRUE(QCoro::waitFor(notifier.registerActionType("parlino-notification-actions",
                                                           {{"open-notification", "Aç", true}})));

    ASSERT_TRUE(QCoro::waitFor(notifier.show(sample())));
    ASSERT_EQ(standIn.shown.size(), 1);
    const auto& shown = standIn.shown.at(0);
    EXPECT_EQ(shown.app, "Parlino");
    EXPECT_EQ(shown.summary, "Ada · Lounge");
    EXPECT_EQ(shown.body, "#general: <b>hi</b> & bye") << "plain bodies stay as they are";
    // The action goes out twice: under the key default with its label, so a click on the
    // notification triggers it, and under its own id.
    EXPECT_EQ(shown.actions, (QStringList{"default", "Aç", "open-notification", "Aç"}));
    EXPECT_FALSE(shown.hints.value("resident").toBool());

    QSignalSpy performed(&notifier, &host::Notifier::actionPerformed);
    // 41 is the id Notify returned; the default key comes back as the action's own id along with
    // the notification's extra.
    emitSignal("ActionInvoked", {uint(41), QString("default")});
    ASSERT_TRUE(waitUntil([&] { return performed.count() == 1; }));
    EXPECT_EQ(performed.at(0).at(0).toString(), "open-notification");
    EXPECT_EQ(performed.at(0).at(1).toJsonObject().value("notificationId").toString(), "n1");

    // Other applications' notifications and closed ones report nothing.
    emitSignal("ActionInvoked", {uint(7), QString("default")});
    emitSignal("NotificationClosed", {uint(41), uint(2)});
    emitSignal("ActionInvoked", {uint(41), QString("open-notification")});
    QDBusMessage ping = QDBusMessage::createMethodCall(
        "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
        "org.freedesktop.Notifications", "GetCapabilities");
    client().call(ping); // a round trip so the signals above have arrived
    // Delivers the queued signals before counting.
    QCoreApplication::processEvents();
    EXPECT_EQ(performed.count(), 1);
}

TEST_F(FreedesktopNotifierTest, MarkupServicesGetEscapedBodiesAndNoActionsWithoutTheCapability)
{
    // No actions capability, while body-markup asks for escaped bodies.
    standIn.capabilities = QStringList{QStringLiteral("body"), QStringLiteral("body-markup")};
    startService();
    host::FreedesktopNotifier notifier(client());
    EXPECT_FALSE(QCoro::waitFor(notifier.registerActionType("parlino-notification-actions",
                                                            {{"open-notification", "Aç", true}})));
    ASSERT_TRUE(QCoro::waitFor(notifier.show(sample())));
    ASSERT_EQ(standIn.shown.size(), 1);
    // With body-markup, <, > and & arrive as entities.
    EXPECT_EQ(standIn.shown.at(0).body, "#general: &lt;b&gt;hi&lt;/b&gt; &amp; bye");
    EXPECT_TRUE(standIn.shown.at(0).actions.isEmpty());
}

} // namespace
} // namespace parlino::test

#include "FreedesktopNotifierTest.moc"
