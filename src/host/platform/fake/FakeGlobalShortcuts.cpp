#include "host/platform/fake/FakeGlobalShortcuts.h"

#include <QCoro/QCoroSignal>
#include <QPointer>

namespace parlino::host {

namespace {

// GCC cannot compile Qt's string literals inside coroutines; these helpers build the texts.
QString callText(const char* verb, const QString& shortcut)
{
    return QString::fromLatin1(verb) + QLatin1Char(' ') + shortcut;
}

} // namespace

FakeGlobalShortcuts::FakeGlobalShortcuts(QObject* parent)
    : GlobalShortcuts(parent)
{}

QCoro::Task<bool> FakeGlobalShortcuts::isSupported()
{
    co_return supported;
}

QCoro::Task<bool> FakeGlobalShortcuts::registerShortcuts(QStringList shortcuts,
                                                         ShortcutHandler handler)
{
    for (const QString& shortcut : shortcuts)
        m_calls.append(callText("register", shortcut));
    if (m_hold) {
        QPointer<FakeGlobalShortcuts> self(this);
        ++m_waiting;
        co_await qCoro(this, &FakeGlobalShortcuts::registrationsResumed);
        if (!self)
            co_return false;
        --m_waiting;
    }
    bool ok = true;
    for (const QString& shortcut : shortcuts) {
        if (refused.contains(shortcut)) {
            ok = false;
            continue;
        }
        if (!unconfirmed.contains(shortcut))
            m_handlers.insert(shortcut, handler);
    }
    co_return ok;
}

QCoro::Task<> FakeGlobalShortcuts::unregisterShortcuts(QStringList shortcuts)
{
    for (const QString& shortcut : shortcuts) {
        m_calls.append(callText("unregister", shortcut));
        m_handlers.remove(shortcut);
        m_pressed.remove(shortcut);
    }
    co_return;
}

QCoro::Task<bool> FakeGlobalShortcuts::isRegistered(QString shortcut)
{
    co_return m_handlers.contains(shortcut);
}

QString FakeGlobalShortcuts::boundTrigger(const QString& shortcut) const
{
    return m_handlers.contains(shortcut) ? m_triggers.value(shortcut) : QString();
}

bool FakeGlobalShortcuts::press(const QString& shortcut)
{
    const auto handler = m_handlers.value(shortcut);
    if (!handler)
        return false;
    m_pressed.insert(shortcut);
    handler({shortcut, ShortcutState::Pressed});
    return true;
}

bool FakeGlobalShortcuts::release(const QString& shortcut)
{
    const auto handler = m_handlers.value(shortcut);
    if (!handler)
        return false;
    m_pressed.remove(shortcut);
    handler({shortcut, ShortcutState::Released});
    return true;
}

void FakeGlobalShortcuts::revoke(const QString& shortcut)
{
    const auto handler = m_handlers.take(shortcut);
    if (!handler)
        return;
    if (m_pressed.remove(shortcut))
        handler({shortcut, ShortcutState::Released});
    emit registrationLost(shortcut);
}

void FakeGlobalShortcuts::setBoundTrigger(const QString& shortcut, const QString& trigger)
{
    m_triggers.insert(shortcut, trigger);
    emit boundTriggersChanged();
}

void FakeGlobalShortcuts::resumeRegistrations()
{
    m_hold = false;
    emit registrationsResumed();
}

QStringList FakeGlobalShortcuts::registered() const
{
    QStringList list = m_handlers.keys();
    list.sort();
    return list;
}

} // namespace parlino::host
