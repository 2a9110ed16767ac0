#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

namespace parlino::host {

enum class ShortcutState { Pressed, Released };

struct ShortcutEvent
{
    QString shortcut;
    ShortcutState state = ShortcutState::Released;
};

using ShortcutHandler = std::function<void(const ShortcutEvent&)>;

// The global-shortcut facility: key combinations in the "CommandOrControl+Alt+Shift+Key" text
// form that reach us while any window has the focus. Events arrive on the GUI thread in order.
// A registration the system takes away (a lost grab, a closed portal session) delivers a
// released event for a held shortcut and then counts as not registered.
class GlobalShortcuts : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~GlobalShortcuts() override = default;

    // Whether this desktop session offers global shortcuts at all.
    virtual QCoro::Task<bool> isSupported() = 0;
    // False when the system refused any of them; those refused are not registered.
    virtual QCoro::Task<bool> registerShortcuts(QStringList shortcuts, ShortcutHandler handler) = 0;
    // Unknown shortcuts are ignored.
    virtual QCoro::Task<> unregisterShortcuts(QStringList shortcuts) = 0;
    virtual QCoro::Task<bool> isRegistered(QString shortcut) = 0;
    // What the system bound the shortcut to when it chooses the keys itself (the desktop portal
    // lets the user pick them); empty when the keys are the shortcut's own.
    virtual QString boundTrigger(const QString& shortcut) const
    {
        Q_UNUSED(shortcut);
        return {};
    }

signals:
    // The bound triggers changed (the user rebound them in the system settings).
    void boundTriggersChanged();
    // The system took a registration away (after the released event of a held shortcut).
    void registrationLost(const QString& shortcut);
};

} // namespace parlino::host
