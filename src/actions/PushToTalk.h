#pragma once

// Keeps the host's global push-to-talk registration in line with the settings while the user is
// signed in, reports the key as pressed or released, and writes the registration state.

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

namespace parlino::host {
class GlobalShortcuts;
}
namespace parlino::state {
class SettingsStore;
}

namespace parlino::actions {

class PushToTalk : public QObject
{
    Q_OBJECT
    // What the desktop bound the shortcut to when it picked the keys itself; empty otherwise.
    Q_PROPERTY(QString boundTrigger READ boundTrigger NOTIFY boundTriggerChanged)

public:
    using Release = std::function<QCoro::Task<>()>;

    explicit PushToTalk(state::SettingsStore& settings, QObject* parent = nullptr);
    ~PushToTalk() override;

    // The host's facility, set before the first start. Without one there is no global shortcut,
    // as outside the desktop app.
    void setShortcuts(host::GlobalShortcuts* shortcuts);

    // Follows the settings from now on; answers once the first reconcile has run. The release
    // reports the key released, drops the registration and leaves the state idle.
    QCoro::Task<Release> start();
    // Single-flight: a call while a run is under way asks it for one more pass and waits for it.
    QCoro::Task<> reconcile();
    // The settings' "Use default".
    Q_INVOKABLE void resetToDefault();
    QCoro::Task<> resetToDefaultAsync();

    QString boundTrigger() const { return m_boundTrigger; }
    std::optional<QString> registeredShortcut() const { return m_registered; }

signals:
    // The one output: the key went down or up (released is reported again whenever the
    // registration goes away, so the microphone never stays keyed).
    void pushToTalkInputChanged(bool pressed);
    void boundTriggerChanged();
    void reconcileSettled();

private:
    QCoro::Task<> pass();
    QCoro::Task<> unregister();
    QCoro::Task<> stop(quint64 generation);
    void report(bool pressed);
    void setState(const QString& status, const QString& errorKey = {});
    void onEvent(quint64 token, bool pressed);
    void onRegistrationLost(const QString& shortcut);
    void refreshBoundTrigger();
    void follow(bool on);

    state::SettingsStore& m_settings;
    QPointer<host::GlobalShortcuts> m_shortcuts;
    std::optional<QString> m_registered;
    QString m_boundTrigger;
    bool m_running = false;
    bool m_rerun = false;
    bool m_following = false;
    // Which start a release belongs to; a stale release does nothing.
    quint64 m_generation = 0;
    // Which registration an event belongs to; events of a dropped one are ignored.
    quint64 m_token = 0;
    QMetaObject::Connection m_modeConnection;
    QMetaObject::Connection m_shortcutConnection;
};

} // namespace parlino::actions
