#pragma once

#include "host/platform/GlobalShortcuts.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>
#include <QList>
#include <QVariantMap>
#include <optional>

namespace parlino::host {

// One shortcut as the desktop portal sends and takes it: an id and its options.
struct PortalShortcut
{
    QString id;
    QVariantMap options;
};

QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut);
const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut);
// Registers the D-Bus types above; safe to call more than once.
void registerPortalShortcutTypes();

// Waits for the answer of one portal request (its Response signal).
class PortalResponse : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    std::optional<uint> code;
    QVariantMap results;

public slots:
    void onResponse(uint answerCode, const QVariantMap& answerResults)
    {
        code = answerCode;
        results = answerResults;
        emit answered();
    }

signals:
    void answered();
};

// Global shortcuts through the desktop portal's GlobalShortcuts interface, the way a Wayland
// session offers them: each registration is one portal session that binds the shortcuts (the
// desktop may ask the user, and may choose other keys, shown as the bound trigger); pressed and
// released arrive as the portal's Activated and Deactivated. A closed session counts as lost.
class PortalGlobalShortcuts : public GlobalShortcuts
{
    Q_OBJECT
public:
    explicit PortalGlobalShortcuts(QObject* parent = nullptr);
    // Tests pass a connection to a private bus with a stand-in portal on it.
    explicit PortalGlobalShortcuts(const QDBusConnection& bus, QObject* parent = nullptr);
    ~PortalGlobalShortcuts() override;

    QCoro::Task<bool> isSupported() override;
    QCoro::Task<bool> registerShortcuts(QStringList shortcuts, ShortcutHandler handler) override;
    QCoro::Task<> unregisterShortcuts(QStringList shortcuts) override;
    QCoro::Task<bool> isRegistered(QString shortcut) override;
    QString boundTrigger(const QString& shortcut) const override;

    static constexpr int kCallTimeoutMs = 10000;
    // Binding may wait for the user to confirm in a dialog of the desktop.
    static constexpr int kBindTimeoutMs = 120000;

private slots:
    void onActivated(const QDBusMessage& message);
    void onDeactivated(const QDBusMessage& message);
    void onShortcutsChanged(const QDBusMessage& message);
    void onSessionClosed(const QDBusMessage& message);

private:
    struct Binding
    {
        QString session;
        ShortcutHandler handler;
        QString trigger;
        bool pressed = false;
    };
    struct Answer
    {
        uint code = 2;
        QVariantMap results;
    };

    QCoro::Task<std::optional<Answer>> request(QString method, QVariantList arguments,
                                               QVariantMap options, int timeoutMs);
    void deliver(const QDBusMessage& message, bool pressed);
    void closeSession(const QString& session);
    void dropSession(const QString& session);

    QDBusConnection m_bus;
    QHash<QString, Binding> m_bindings;
    quint64 m_requests = 0;
};

} // namespace parlino::host

Q_DECLARE_METATYPE(parlino::host::PortalShortcut)
