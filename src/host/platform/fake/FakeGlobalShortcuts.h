#pragma once

#include "host/platform/GlobalShortcuts.h"

#include <QHash>
#include <QSet>

namespace parlino::host {

// Keeps registrations in memory and logs every call ("register X", "unregister X"); tests steer
// refusals, hold registrations mid-call and press or release shortcuts.
class FakeGlobalShortcuts : public GlobalShortcuts
{
    Q_OBJECT
public:
    explicit FakeGlobalShortcuts(QObject* parent = nullptr);

    QCoro::Task<bool> isSupported() override;
    QCoro::Task<bool> registerShortcuts(QStringList shortcuts, ShortcutHandler handler) override;
    QCoro::Task<> unregisterShortcuts(QStringList shortcuts) override;
    QCoro::Task<bool> isRegistered(QString shortcut) override;
    QString boundTrigger(const QString& shortcut) const override;

    // As if the user pressed or released a registered shortcut; false when it is not registered.
    bool press(const QString& shortcut);
    bool release(const QString& shortcut);
    // As if the system took the registration away.
    void revoke(const QString& shortcut);
    void setBoundTrigger(const QString& shortcut, const QString& trigger);
    // Registrations wait in the middle of their call until resumeRegistrations().
    void holdRegistrations() { m_hold = true; }
    void resumeRegistrations();

    QStringList registered() const;
    const QStringList& calls() const { return m_calls; }
    void clearCalls() { m_calls.clear(); }
    int heldRegistrations() const { return m_waiting; }

    bool supported = true;
    // Registering one of these fails outright.
    QSet<QString> refused;
    // Registering one of these seems to succeed, but it never counts as registered.
    QSet<QString> unconfirmed;

signals:
    void registrationsResumed();

private:
    QHash<QString, ShortcutHandler> m_handlers;
    QHash<QString, QString> m_triggers;
    QSet<QString> m_pressed;
    QStringList m_calls;
    bool m_hold = false;
    int m_waiting = 0;
};

} // namespace parlino::host
