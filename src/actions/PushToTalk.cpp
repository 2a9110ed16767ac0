#include "actions/PushToTalk.h"

#include "actions/PushToTalkShortcut.h"
#include "host/platform/GlobalShortcuts.h"
#include "i18n/Dictionary.h"
#include "state/settings/SettingsStore.h"

#include <QCoro/QCoroSignal>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcPushToTalk, "parlino.voice.pushtotalk")

namespace parlino::actions {

namespace {

// GCC cannot compile Qt's string literals inside coroutines; the texts live out here.
const QString kPushToTalkMode = QStringLiteral("push-to-talk");
const QString kIdle = QStringLiteral("idle");
const QString kRegistered = QStringLiteral("registered");
const QString kUnsupported = QStringLiteral("unsupported");
const QString kError = QStringLiteral("error");
const QString kDesktopOnly = QStringLiteral("pushToTalk.desktopOnly");
const QString kSessionUnsupported = QStringLiteral("pushToTalk.sessionUnsupported");
const QString kShortcutRequired = QStringLiteral("pushToTalk.shortcutRequired");
const QString kRegisterFailed = QStringLiteral("pushToTalk.registerFailed");

void logRegisterFailed()
{
    qCWarning(lcPushToTalk).noquote() << "[voice] push-to-talk shortcut was not registered";
}

QCoro::Task<> nothing()
{
    co_return;
}

} // namespace

PushToTalk::PushToTalk(state::SettingsStore& settings, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
{}

void PushToTalk::setShortcuts(host::GlobalShortcuts* shortcuts)
{
    if (m_shortcuts)
        disconnect(m_shortcuts, nullptr, this, nullptr);
    m_shortcuts = shortcuts;
    if (!m_shortcuts)
        return;
    connect(m_shortcuts, &host::GlobalShortcuts::boundTriggersChanged, this,
            &PushToTalk::refreshBoundTrigger);
    connect(m_shortcuts, &host::GlobalShortcuts::registrationLost, this,
            &PushToTalk::onRegistrationLost);
}

PushToTalk::~PushToTalk()
{
    // The facility belongs to the process and outlives this interface: the next one registers
    // the shortcut again, so it must not stay taken. Unregistering never waits on the system.
    follow(false);
    if (m_registered && m_shortcuts)
        m_shortcuts->unregisterShortcuts({*m_registered});
}

QCoro::Task<PushToTalk::Release> PushToTalk::start()
{
    const quint64 generation = ++m_generation;
    QPointer<PushToTalk> self(this);
    const auto idleRelease = [self, generation]() -> QCoro::Task<> {
        if (self && self->m_generation == generation)
            self->setState(kIdle);
        return nothing();
    };
    if (!m_shortcuts) {
        setState(kUnsupported, kDesktopOnly);
        co_return Release(idleRelease);
    }
    const bool supported = co_await m_shortcuts->isSupported();
    if (!self || self->m_generation != generation)
        co_return Release([] { return nothing(); });
    if (!supported) {
        setState(kUnsupported, kSessionUnsupported);
        co_return Release(idleRelease);
    }
    follow(true);
    co_await reconcile();
    co_return Release([self, generation]() -> QCoro::Task<> {
        return self ? self->stop(generation) : nothing();
    });
}

void PushToTalk::follow(bool on)
{
    m_following = on;
    disconnect(m_modeConnection);
    disconnect(m_shortcutConnection);
    if (!on)
        return;
    const auto changed = [this] { reconcile(); };
    m_modeConnection =
        connect(&m_settings, &state::SettingsStore::voiceActivationModeChanged, this, changed);
    m_shortcutConnection =
        connect(&m_settings, &state::SettingsStore::pushToTalkShortcutChanged, this, changed);
}

QCoro::Task<> PushToTalk::stop(quint64 generation)
{
    if (generation != m_generation || !m_following)
        co_return;
    QPointer<PushToTalk> self(this);
    follow(false);
    report(false);
    // A run under way sees the controller stopped and ends with nothing registered.
    co_await reconcile();
    if (!self)
        co_return;
    co_await unregister();
    if (!self)
        co_return;
    setState(kIdle);
}

QCoro::Task<> PushToTalk::reconcile()
{
    // Signed out with nothing registered: there is nothing to keep in line.
    if (!m_following && !m_registered && !m_running)
        co_return;
    QPointer<PushToTalk> self(this);
    if (m_running) {
        m_rerun = true;
        co_await qCoro(this, &PushToTalk::reconcileSettled);
        co_return;
    }
    m_running = true;
    do {
        m_rerun = false;
        co_await pass();
        if (!self)
            co_return;
    } while (m_rerun);
    m_running = false;
    emit reconcileSettled();
}

QCoro::Task<> PushToTalk::pass()
{
    QPointer<PushToTalk> self(this);
    const QString shortcut = m_settings.pushToTalkShortcut().trimmed();
    if (!m_following || m_settings.voiceActivationMode() != kPushToTalkMode) {
        co_await unregister();
        if (!self)
            co_return;
        report(false);
        setState(kIdle);
        co_return;
    }
    if (shortcut.isEmpty()) {
        co_await unregister();
        if (!self)
            co_return;
        report(false);
        setState(kError, kShortcutRequired);
        co_return;
    }
    if (m_registered == shortcut) {
        setState(kRegistered);
        co_return;
    }
    co_await unregister();
    if (!self || !m_shortcuts)
        co_return;
    const quint64 token = ++m_token;
    const host::ShortcutHandler handler = [self, token](const host::ShortcutEvent& event) {
        if (self)
            self->onEvent(token, event.state == host::ShortcutState::Pressed);
    };
    QPointer<host::GlobalShortcuts> shortcuts = m_shortcuts;
    bool ok = co_await shortcuts->registerShortcuts(QStringList(shortcut), handler);
    if (ok && shortcuts)
        ok = co_await shortcuts->isRegistered(shortcut);
    if (!self)
        co_return;
    if (ok && shortcuts) {
        m_registered = shortcut;
        setState(kRegistered);
    } else {
        ++m_token;
        logRegisterFailed();
        report(false);
        setState(kError, kRegisterFailed);
    }
    refreshBoundTrigger();
}

QCoro::Task<> PushToTalk::unregister()
{
    if (!m_registered)
        co_return;
    // Forgotten first: the client counts it gone whatever the system answers.
    const QString shortcut = *m_registered;
    m_registered.reset();
    ++m_token;
    refreshBoundTrigger();
    if (QPointer<host::GlobalShortcuts> shortcuts = m_shortcuts)
        co_await shortcuts->unregisterShortcuts(QStringList(shortcut));
}

void PushToTalk::resetToDefault()
{
    resetToDefaultAsync();
}

QCoro::Task<> PushToTalk::resetToDefaultAsync()
{
    m_settings.setPushToTalkShortcut(kDefaultPushToTalkShortcut);
    co_await reconcile();
}

void PushToTalk::report(bool pressed)
{
    emit pushToTalkInputChanged(pressed);
}

void PushToTalk::setState(const QString& status, const QString& errorKey)
{
    m_settings.setPushToTalkRegistrationState(
        status, errorKey.isEmpty() ? QVariant() : QVariant(i18n::translate(errorKey)));
}

void PushToTalk::onEvent(quint64 token, bool pressed)
{
    if (token != m_token)
        return;
    report(pressed);
}

void PushToTalk::onRegistrationLost(const QString& shortcut)
{
    if (m_registered != shortcut)
        return;
    m_registered.reset();
    ++m_token;
    refreshBoundTrigger();
    report(false);
    // The next change of mode or shortcut tries again.
    setState(kError, kRegisterFailed);
}

void PushToTalk::refreshBoundTrigger()
{
    const QString trigger =
        m_registered && m_shortcuts ? m_shortcuts->boundTrigger(*m_registered) : QString();
    if (trigger == m_boundTrigger)
        return;
    m_boundTrigger = trigger;
    emit boundTriggerChanged();
}

} // namespace parlino::actions
