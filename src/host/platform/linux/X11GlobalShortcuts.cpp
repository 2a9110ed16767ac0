#include "host/platform/linux/X11GlobalShortcuts.h"

#include "host/platform/ShortcutText.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QSet>
#include <QSocketNotifier>
#include <QTimer>

// After Qt: Xlib's macros (None, Bool, KeyPress, ...) would clash with Qt's names.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

Q_LOGGING_CATEGORY(lcShortcuts, "parlino.shortcuts")

namespace parlino::host {

namespace {

// Xlib reports request errors to one process-wide handler. A trap takes it over around our own
// requests (which end in XSync, so no error of theirs arrives later) and hands everything else
// to the handler it replaced.
struct ErrorTrap
{
    static inline Display* display = nullptr;
    static inline bool failed = false;
    static inline XErrorHandler previous = nullptr;

    static int handle(Display* from, XErrorEvent* error)
    {
        if (from == display) {
            failed = true;
            if (error->error_code != BadAccess)
                qCWarning(lcShortcuts).noquote()
                    << "[shortcuts] X request failed with error" << int(error->error_code);
            return 0;
        }
        return previous ? previous(from, error) : 0;
    }

    explicit ErrorTrap(Display* ours)
    {
        display = ours;
        failed = false;
        previous = XSetErrorHandler(&ErrorTrap::handle);
    }
    ~ErrorTrap()
    {
        XSetErrorHandler(previous);
        display = nullptr;
    }
    // Waits for the server's answer to every request so far; true when none failed.
    bool sync() const
    {
        XSync(display, False);
        return !failed;
    }
};

unsigned int maskOf(Display* display, KeySym keysym, unsigned int fallback)
{
    const unsigned int mask = XkbKeysymToModifiers(display, keysym);
    return mask ? mask : fallback;
}

// Xlib's default handler for a broken connection ends the process. Ours are let go of quietly
// (the exit handler below takes over); others keep the handler that was there.
struct IoErrorTrap
{
    static inline QSet<Display*> ours;
    static inline XIOErrorHandler previous = nullptr;
    static inline bool installed = false;

    static int handle(Display* display)
    {
        if (ours.contains(display))
            return 0;
        return previous ? previous(display) : 0;
    }

    static void add(Display* display)
    {
        if (!installed) {
            previous = XSetIOErrorHandler(&IoErrorTrap::handle);
            installed = true;
        }
        ours.insert(display);
    }
};

// The X connection broke (the server went away).
void connectionBroken(Display*, void* self)
{
    QMetaObject::invokeMethod(static_cast<QObject*>(self), "onConnectionLost",
                              Qt::QueuedConnection);
}

} // namespace

X11GlobalShortcuts::X11GlobalShortcuts(QString displayName, QObject* parent)
    : GlobalShortcuts(parent)
    , m_displayName(std::move(displayName))
{}

X11GlobalShortcuts::~X11GlobalShortcuts()
{
    if (!m_display)
        return;
    m_notifier.reset();
    IoErrorTrap::ours.remove(m_display);
    XCloseDisplay(m_display);
}

bool X11GlobalShortcuts::open()
{
    if (m_display)
        return true;
    if (m_openFailed)
        return false;
    const QByteArray name = m_displayName.toLocal8Bit();
    m_display = XOpenDisplay(name.isEmpty() ? nullptr : name.constData());
    if (!m_display) {
        m_openFailed = true;
        return false;
    }
    IoErrorTrap::add(m_display);
    XSetIOErrorExitHandler(m_display, &connectionBroken, this);
    // Held keys then repeat as presses alone, without a release before each.
    Bool supported = False;
    m_detectableRepeat = XkbSetDetectableAutoRepeat(m_display, True, &supported) && supported;
    m_altMask = maskOf(m_display, XK_Alt_L, Mod1Mask);
    m_numLockMask = maskOf(m_display, XK_Num_Lock, Mod2Mask);
    m_superMask = maskOf(m_display, XK_Super_L, Mod4Mask);
    m_notifier =
        std::make_unique<QSocketNotifier>(ConnectionNumber(m_display), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &X11GlobalShortcuts::readEvents);
    return true;
}

QCoro::Task<bool> X11GlobalShortcuts::isSupported()
{
    co_return open();
}

QCoro::Task<bool> X11GlobalShortcuts::registerShortcuts(QStringList shortcuts,
                                                        ShortcutHandler handler)
{
    if (!open())
        co_return false;
    bool ok = true;
    for (const QString& shortcut : shortcuts)
        ok = grab(shortcut, handler) && ok;
    // Our XSync may have read events into Xlib's queue, where the socket shows none.
    QTimer::singleShot(0, this, &X11GlobalShortcuts::readEvents);
    co_return ok;
}

bool X11GlobalShortcuts::grab(const QString& shortcut, const ShortcutHandler& handler)
{
    if (m_grabs.contains(shortcut)) {
        m_grabs[shortcut].handler = handler;
        return true;
    }
    const std::optional<ShortcutKeys> keys = parseShortcut(shortcut);
    if (!keys)
        return false;
    const KeySym keysym = XStringToKeysym(keys->keysymName.toLatin1().constData());
    const KeyCode keycode = keysym == NoSymbol ? 0 : XKeysymToKeycode(m_display, keysym);
    if (keycode == 0)
        return false;
    Grab grab;
    grab.keycode = keycode;
    grab.modifiers = (keys->control ? ControlMask : 0) | (keys->alt ? m_altMask : 0) |
                     (keys->shift ? ShiftMask : 0);
    grab.handler = handler;
    bool granted = false;
    {
        ErrorTrap trap(m_display);
        const Window root = DefaultRootWindow(m_display);
        for (const unsigned int locks :
             {0u, unsigned(LockMask), m_numLockMask, unsigned(LockMask) | m_numLockMask})
            XGrabKey(m_display, int(keycode), grab.modifiers | locks, root, False, GrabModeAsync,
                     GrabModeAsync);
        granted = trap.sync();
    }
    if (!granted) {
        // Some combinations may have been granted before the refusal: give them back.
        ungrab(grab);
        return false;
    }
    m_grabs.insert(shortcut, std::move(grab));
    return true;
}

void X11GlobalShortcuts::ungrab(const Grab& grab)
{
    ErrorTrap trap(m_display);
    const Window root = DefaultRootWindow(m_display);
    for (const unsigned int locks :
         {0u, unsigned(LockMask), m_numLockMask, unsigned(LockMask) | m_numLockMask})
        XUngrabKey(m_display, int(grab.keycode), grab.modifiers | locks, root);
    trap.sync();
}

QCoro::Task<> X11GlobalShortcuts::unregisterShortcuts(QStringList shortcuts)
{
    for (const QString& shortcut : shortcuts) {
        const auto found = m_grabs.constFind(shortcut);
        if (found == m_grabs.constEnd())
            continue;
        if (m_display)
            ungrab(*found);
        m_grabs.erase(found);
    }
    if (m_display)
        QTimer::singleShot(0, this, &X11GlobalShortcuts::readEvents);
    co_return;
}

QCoro::Task<bool> X11GlobalShortcuts::isRegistered(QString shortcut)
{
    co_return m_display != nullptr&& m_grabs.contains(shortcut);
}

unsigned int X11GlobalShortcuts::shortcutModifiers(unsigned int state) const
{
    return state & (ControlMask | ShiftMask | m_altMask | m_superMask);
}

void X11GlobalShortcuts::readEvents()
{
    if (!m_display)
        return;
    QPointer<X11GlobalShortcuts> self(this);
    while (self && m_display && XPending(m_display) > 0) {
        XEvent event;
        XNextEvent(m_display, &event);
        if (event.type != KeyPress && event.type != KeyRelease)
            continue;
        const XKeyEvent& key = event.xkey;
        if (event.type == KeyRelease && !m_detectableRepeat &&
            XEventsQueued(m_display, QueuedAfterReading) > 0) {
            // Without detectable repeat a held key sends release and press with one timestamp.
            XEvent next;
            XPeekEvent(m_display, &next);
            if (next.type == KeyPress && next.xkey.keycode == key.keycode &&
                next.xkey.time == key.time) {
                XNextEvent(m_display, &next);
                continue;
            }
        }
        for (auto it = m_grabs.begin(); it != m_grabs.end(); ++it) {
            Grab& grab = it.value();
            if (key.keycode != grab.keycode)
                continue;
            // The release counts whatever modifiers were let go of first.
            const bool pressed = event.type == KeyPress;
            if (pressed == grab.pressed ||
                (pressed && shortcutModifiers(key.state) != grab.modifiers))
                continue;
            grab.pressed = pressed;
            const ShortcutHandler handler = grab.handler;
            const QString shortcut = it.key();
            if (handler)
                handler({shortcut, pressed ? ShortcutState::Pressed : ShortcutState::Released});
            break;
        }
    }
}

void X11GlobalShortcuts::onConnectionLost()
{
    if (!m_display)
        return;
    qCWarning(lcShortcuts).noquote() << "[shortcuts] connection to the X server lost";
    m_notifier.reset();
    IoErrorTrap::ours.remove(m_display);
    XCloseDisplay(m_display);
    m_display = nullptr;
    // Nothing is grabbed any more: held keys count as released.
    QPointer<X11GlobalShortcuts> self(this);
    const QHash<QString, Grab> lost = std::exchange(m_grabs, {});
    for (auto it = lost.cbegin(); it != lost.cend(); ++it) {
        if (it->pressed && it->handler)
            it->handler({it.key(), ShortcutState::Released});
        if (!self)
            return;
        emit registrationLost(it.key());
    }
}

} // namespace parlino::host
