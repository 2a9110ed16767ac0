// Global shortcuts through a stand-in desktop portal on a private session bus.

#include "host/platform/linux/PortalGlobalShortcuts.h"

#include "TestUtil.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QProcess>
#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

namespace parlino::test {

const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");

// Answers like the desktop portal: sessions, bindings, and the Response of each request.
class StandInPortal : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.GlobalShortcuts")
    Q_PROPERTY(uint version READ version)

public:
    explicit StandInPortal(QDBusConnection bus)
        : m_bus(bus)
    {}

    uint version() const { return 1; }

    // The answer code of BindShortcuts: 0 success, 1 the user declined.
    uint bindAnswer = 0;
    QString triggerDescription = QStringLiteral("Press Super+P");
    QList<host::PortalShortcut> bound;
    QString session;
    QStringList closed;

public slots:
    QDBusObjectPath CreateSession(const QVariantMap& options)
    {
        session = kPortalPath + "/session/" + sender() + "/" +
                  options.value("session_handle_token").toString();
        respondLater(options, 0, {{"session_handle", session}});
        return QDBusObjectPath(requestPath(options));
    }

    QDBusObjectPath BindShortcuts(const QDBusObjectPath& sessionHandle,
                                  const QList<parlino::host::PortalShortcut>& shortcuts,
                                  const QString&, const QVariantMap& options)
    {
        bound = shortcuts;
        QList<host::PortalShortcut> answered;
        if (sessionHandle.path() == session)
            for (host::PortalShortcut shortcut : shortcuts) {
                shortcut.options.insert("trigger_description", triggerDescription);
                answered.append(shortcut);
            }
        respondLater(options, bindAnswer, {{"shortcuts", QVariant::fromValue(answered)}});
        return QDBusObjectPath(requestPath(options));
    }

public:
    void emitPortal(const char* name, const QVariantList& arguments)
    {
        QDBusMessage signal =
            QDBusMessage::createSignal(kPortalPath, "org.freedesktop.portal.GlobalShortcuts", name);
        signal.setArguments(arguments);
        m_bus.send(signal);
    }

    void closeSession()
    {
        QDBusMessage signal =
            QDBusMessage::createSignal(session, "org.freedesktop.portal.Session", "Closed");
        signal.setArguments({QVariantMap()});
        m_bus.send(signal);
    }

private:
    QString sender() const
    {
        QString name = message().service().mid(1);
        name.replace('.', '_');
        return name;
    }

    QString requestPath(const QVariantMap& options) const
    {
        return kPortalPath + "/request/" + sender() + "/" +
               options.value("handle_token").toString();
    }

    void respondLater(const QVariantMap& options, uint code, const QVariantMap& results)
    {
        QDBusMessage response = QDBusMessage::createSignal(
            requestPath(options), "org.freedesktop.portal.Request", "Response");
        response.setArguments({code, results});
        QTimer::singleShot(0, this, [this, response] { m_bus.send(response); });
    }

    QDBusConnection m_bus;
};

// The session object, which only records that it was closed.
class StandInSession : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Session")

public:
    explicit StandInSession(QStringList& closed)
        : m_closed(closed)
    {}

public slots:
    void Close() { m_closed << QStringLiteral("closed"); }

private:
    QStringList& m_closed;
};

namespace {

class PortalGlobalShortcutsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host::registerPortalShortcutTypes();
        daemon.start("dbus-daemon", {"--config-file=/usr/share/dbus-1/session.conf", "--nofork",
                                     "--print-address=1"});
        ASSERT_TRUE(daemon.waitForStarted(5000)) << "dbus-daemon is needed for this test";
        ASSERT_TRUE(waitUntil([&] { return daemon.canReadLine(); }));
        address = QString::fromUtf8(daemon.readLine()).trimmed();
        ASSERT_FALSE(address.isEmpty());
    }

    void TearDown() override
    {
        portal.reset();
        QDBusConnection::disconnectFromBus("standin");
        QDBusConnection::disconnectFromBus("client");
        daemon.terminate();
        daemon.waitForFinished(5000);
    }

    void startPortal()
    {
        QDBusConnection bus = QDBusConnection::connectToBus(address, "standin");
        ASSERT_TRUE(bus.isConnected());
        portal = std::make_unique<StandInPortal>(bus);
        ASSERT_TRUE(bus.registerObject(kPortalPath, portal.get(),
                                       QDBusConnection::ExportAllSlots |
                                           QDBusConnection::ExportAllProperties));
        ASSERT_TRUE(bus.registerService("org.freedesktop.portal.Desktop"));
    }

    // Registers one shortcut; the session object exists once the portal made it.
    bool bind(host::PortalGlobalShortcuts& shortcuts, const QString& shortcut)
    {
        auto task = shortcuts.registerShortcuts({shortcut}, recorder());
        const bool ok = QCoro::waitFor(std::move(task));
        if (!portal->session.isEmpty() && !sessionObject) {
            sessionObject = std::make_unique<StandInSession>(portal->closed);
            QDBusConnection::connectToBus(address, "standin")
                .registerObject(portal->session, sessionObject.get(),
                                QDBusConnection::ExportAllSlots);
        }
        return ok;
    }

    host::ShortcutHandler recorder()
    {
        return [this](const host::ShortcutEvent& event) {
            events << event.shortcut +
                          (event.state == host::ShortcutState::Pressed ? " down" : " up");
        };
    }

    QVariantList activation(const QString& session, const QString& id)
    {
        return {QVariant::fromValue(QDBusObjectPath(session)), id, qulonglong(1), QVariantMap()};
    }

    QDBusConnection client() { return QDBusConnection::connectToBus(address, "client"); }

    QProcess daemon;
    QString address;
    std::unique_ptr<StandInPortal> portal;
    std::unique_ptr<StandInSession> sessionObject;
    QStringList events;
};

TEST_F(PortalGlobalShortcutsTest, WithoutAPortalThereAreNoGlobalShortcuts)
{
    host::PortalGlobalShortcuts shortcuts(client());
    EXPECT_FALSE(QCoro::waitFor(shortcuts.isSupported()));
    EXPECT_FALSE(QCoro::waitFor(shortcuts.registerShortcuts({"Alt+Shift+V"}, recorder())));
}

TEST_F(PortalGlobalShortcutsTest, BindsWithThePreferredTriggerAndDeliversActivations)
{
    startPortal();
    host::PortalGlobalShortcuts shortcuts(client());
    ASSERT_TRUE(QCoro::waitFor(shortcuts.isSupported()));
    ASSERT_TRUE(bind(shortcuts, "Alt+Shift+V"));
    EXPECT_TRUE(QCoro::waitFor(shortcuts.isRegistered("Alt+Shift+V")));
    ASSERT_EQ(portal->bound.size(), 1);
    EXPECT_EQ(portal->bound.at(0).id, "Alt+Shift+V");
    EXPECT_EQ(portal->bound.at(0).options.value("preferred_trigger").toString(), "ALT+SHIFT+v");
    EXPECT_FALSE(portal->bound.at(0).options.value("description").toString().isEmpty());
    EXPECT_EQ(shortcuts.boundTrigger("Alt+Shift+V"), "Press Super+P");

    portal->emitPortal("Activated", activation(portal->session, "Alt+Shift+V"));
    ASSERT_TRUE(waitUntil([&] { return events.size() == 1; }));
    // Another session's shortcut of the same id is not ours.
    portal->emitPortal("Deactivated", activation(kPortalPath + "/session/x/y", "Alt+Shift+V"));
    portal->emitPortal("Deactivated", activation(portal->session, "Alt+Shift+V"));
    ASSERT_TRUE(waitUntil([&] { return events.size() == 2; }));
    EXPECT_EQ(events, (QStringList{"Alt+Shift+V down", "Alt+Shift+V up"}));

    QSignalSpy triggers(&shortcuts, &host::GlobalShortcuts::boundTriggersChanged);
    const QList<host::PortalShortcut> rebound{{"Alt+Shift+V", {{"trigger_description", "F13"}}}};
    portal->emitPortal("ShortcutsChanged", {QVariant::fromValue(QDBusObjectPath(portal->session)),
                                            QVariant::fromValue(rebound)});
    ASSERT_TRUE(waitUntil([&] { return triggers.count() == 1; }));
    EXPECT_EQ(shortcuts.boundTrigger("Alt+Shift+V"), "F13");
}

TEST_F(PortalGlobalShortcutsTest, ADeclinedBindingIsRefusedAndItsSessionClosed)
{
    startPortal();
    portal->bindAnswer = 1;
    host::PortalGlobalShortcuts shortcuts(client());
    EXPECT_FALSE(bind(shortcuts, "Alt+Shift+V"));
    EXPECT_FALSE(QCoro::waitFor(shortcuts.isRegistered("Alt+Shift+V")));
}

TEST_F(PortalGlobalShortcutsTest, UnregisteringClosesTheSession)
{
    startPortal();
    host::PortalGlobalShortcuts shortcuts(client());
    ASSERT_TRUE(bind(shortcuts, "Alt+Shift+V"));
    QCoro::waitFor(shortcuts.unregisterShortcuts({"Alt+Shift+V"}));
    EXPECT_FALSE(QCoro::waitFor(shortcuts.isRegistered("Alt+Shift+V")));
    ASSERT_TRUE(waitUntil([&] { return portal->closed.size() == 1; }));
    // Activations of the closed session reach nobody.
    portal->emitPortal("Activated", activation(portal->session, "Alt+Shift+V"));
    QCoro::waitFor(shortcuts.isSupported());
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(PortalGlobalShortcutsTest, AClosedSessionReleasesTheHeldShortcut)
{
    startPortal();
    host::PortalGlobalShortcuts shortcuts(client());
    ASSERT_TRUE(bind(shortcuts, "Alt+Shift+V"));
    QSignalSpy lost(&shortcuts, &host::GlobalShortcuts::registrationLost);
    portal->emitPortal("Activated", activation(portal->session, "Alt+Shift+V"));
    ASSERT_TRUE(waitUntil([&] { return events.size() == 1; }));
    portal->closeSession();
    ASSERT_TRUE(waitUntil([&] { return lost.count() == 1; }));
    EXPECT_EQ(events, (QStringList{"Alt+Shift+V down", "Alt+Shift+V up"}));
    EXPECT_FALSE(QCoro::waitFor(shortcuts.isRegistered("Alt+Shift+V")));
}

} // namespace
} // namespace parlino::test

#include "PortalGlobalShortcutsTest.moc"
