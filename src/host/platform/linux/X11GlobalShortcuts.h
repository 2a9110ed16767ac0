#pragma once

#include "host/platform/GlobalShortcuts.h"

#include <QHash>
#include <memory>

class QSocketNotifier;
struct _XDisplay;

namespace parlino::host {

// Global shortcuts on an X server: a passive key grab on the root window for each shortcut,
// in every combination of Caps Lock and Num Lock so those locks do not change what the keys
// mean. The server refuses a grab another client holds (BadAccess). The connection is our own,
// apart from the toolkit's, and is opened on first use.
class X11GlobalShortcuts : public GlobalShortcuts
{
    Q_OBJECT
public:
    // An empty display name means $DISPLAY.
    explicit X11GlobalShortcuts(QString displayName = {}, QObject* parent = nullptr);
    ~X11GlobalShortcuts() override;

    QCoro::Task<bool> isSupported() override;
    QCoro::Task<bool> registerShortcuts(QStringList shortcuts, ShortcutHandler handler) override;
    QCoro::Task<> unregisterShortcuts(QStringList shortcuts) override;
    QCoro::Task<bool> isRegistered(QString shortcut) override;

private slots:
    void onConnectionLost();

private:
    struct Grab
    {
        unsigned int keycode = 0;
        unsigned int modifiers = 0;
        ShortcutHandler handler;
        bool pressed = false;
    };

    bool open();
    bool grab(const QString& shortcut, const ShortcutHandler& handler);
    void ungrab(const Grab& grab);
    void readEvents();
    // The modifier bits of a key state that can make up a shortcut.
    unsigned int shortcutModifiers(unsigned int state) const;

    QString m_displayName;
    _XDisplay* m_display = nullptr;
    bool m_openFailed = false;
    bool m_detectableRepeat = false;
    unsigned int m_altMask = 0;
    unsigned int m_numLockMask = 0;
    unsigned int m_superMask = 0;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QHash<QString, Grab> m_grabs;
};

} // namespace parlino::host
