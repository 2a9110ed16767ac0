// Global shortcuts on a private Xvfb, with keys pressed through XTest.

#include "host/platform/linux/X11GlobalShortcuts.h"

#include "TestUtil.h"
#include "actions/PushToTalk.h"
#include "i18n/Dictionary.h"
#include "state/settings/SettingsStore.h"
#include "state/storage/LocalStorage.h"

#include <QProcess>
#include <QSignalSpy>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gtest/gtest.h>

namespace parlino::host {
namespace {

// Errors of the other client's requests, seen through its own handler.
bool g_otherRefused = false;
int recordOtherError(Display*, XErrorEvent* error)
{
    g_otherRefused = error->error_code == BadAccess;
    return 0;
}

class X11GlobalShortcutsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // -displayfd picks a free display and writes its number to our end of the pipe.
        server.start(QStringLiteral("Xvfb"),
                     {QStringLiteral("-displayfd"), QStringLiteral("1"),
                      QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-screen"),
                      QStringLiteral("0"), QStringLiteral("640x480x24")});
        ASSERT_TRUE(server.waitForStarted(5000)) << "Xvfb is needed (tools/install-deps.sh)";
        ASSERT_TRUE(test::waitUntil([&] { return server.canReadLine(); }, 10000));
        display = QLatin1Char(':') + QString::fromLatin1(server.readLine()).trimmed();
        other = XOpenDisplay(display.toLatin1().constData());
        ASSERT_NE(other, nullptr);
        int ignored = 0;
        ASSERT_TRUE(XTestQueryExtension(other, &ignored, &ignored, &ignored, &ignored));
    }

    void TearDown() override
    {
        closeOther();
        server.terminate();
        server.waitForFinished(5000);
    }

    void closeOther()
    {
        if (other)
            XCloseDisplay(other);
        other = nullptr;
    }

    void key(KeySym keysym, bool down)
    {
        XTestFakeKeyEvent(other, XKeysymToKeycode(other, keysym), down ? True : False, 0);
        XSync(other, False);
    }

    void tap(KeySym keysym)
    {
        key(keysym, true);
        key(keysym, false);
    }

    // Presses the keys in order and lets them go in reverse.
    void chord(std::initializer_list<KeySym> keys, bool down)
    {
        if (down) {
            for (KeySym k : keys)
                key(k, true);
        } else {
            for (auto it = std::rbegin(keys); it != std::rend(keys); ++it)
                key(*it, false);
        }
    }

    // Whether the other client may grab the combination on the root window now.
    bool otherCanGrab(KeySym keysym, unsigned int modifiers)
    {
        g_otherRefused = false;
        XErrorHandler previous = XSetErrorHandler(&recordOtherError);
        const int keycode = XKeysymToKeycode(other, keysym);
        XGrabKey(other, keycode, modifiers, DefaultRootWindow(other), False, GrabModeAsync,
                 GrabModeAsync);
        XSync(other, False);
        XSetErrorHandler(previous);
        const bool granted = !g_otherRefused;
        if (granted) {
            XUngrabKey(other, keycode, modifiers, DefaultRootWindow(other));
            XSync(other, False);
        }
        return granted;
    }

    ShortcutHandler recorder()
    {
        return [this](const ShortcutEvent& event) {
            events << event.shortcut + (event.state == ShortcutState::Pressed ? " down" : " up");
        };
    }

    QProcess server;
    QString display;
    Display* other = nullptr;
    QStringList events;
};

TEST_F(X11GlobalShortcutsTest, DeliversPressAndReleaseWhateverTheLocks)
{
    X11GlobalShortcuts shortcuts(display);
    ASSERT_TRUE(QCoro::waitFor(shortcuts.isSupported()));
    ASSERT_TRUE(QCoro::waitFor(shortcuts.registerShortcuts({"Alt+Shift+V"}, recorder())));
    EXPECT_TRUE(QCoro::waitFor(shortcuts.isRegistered("Alt+Shift+V")));

    chord({XK_Alt_L, XK_Shift_L, XK_v}, true);
    ASSERT_TRUE(test::waitUntil([&] { return events.size() == 1; }));
    EXPECT_EQ(events, QStringList{"Alt+Shift+V down"});
    // Letting go of a modifier first still ends with the key's release.
    key(XK_Shift_L, false);
    key(XK_v, false);
    key(XK_Alt_L, false);
    ASSERT_TRUE(test::waitUntil([&] { return events.size() == 2; }));
    EXPECT_EQ(events.at(1), "Alt+Shift+V up");

    // The same keys without Alt are not the shortcut.
    chord({XK_Shift_L, XK_v}, true);
    chord({XK_Shift_L, XK_v}, false);

    // With Caps Lock and Num Lock on, the combination is still the shortcut.
    tap(XK_Caps_Lock);
    tap(XK_Num_Lock);
    chord({XK_Alt_L, XK_Shift_L, XK_v}, true);
    chord({XK_Alt_L, XK_Shift_L, XK_v}, false);
    ASSERT_TRUE(test::waitUntil([&] { return events.size() == 4; }));
    EXPECT_EQ(events.mid(2), (QStringList{"Alt+Shift+V down", "Alt+Shift+V up"}));
}

TEST_F(X11GlobalShortcutsTest, ACombinationAnotherClientHoldsIsRefusedAndLeavesNothingGrabbed)
{
    const int keycode = XKeysymToKeycode(other, XK_b);
    XGrabKey(other, keycode, Mod1Mask | ShiftMask, DefaultRootWindow(other), False, GrabModeAsync,
             GrabModeAsync);
    XSync(other, False);

    X11GlobalShortcuts shortcuts(display);
    EXPECT_FALSE(QCoro::waitFor(shortcuts.registerShortcuts({"Alt+Shift+B"}, recorder())));
    EXPECT_FALSE(QCoro::waitFor(shortcuts.isRegistered("Alt+Shift+B")));
    // The lock combinations granted before the refusal were given back.
    EXPECT_TRUE(otherCanGrab(XK_b, Mod1Mask | ShiftMask | LockMask));

    // A free combination still registers.
    EXPECT_TRUE(QCoro::waitFor(shortcuts.registerShortcuts({"CommandOrControl+F5"}, recorder())));
    EXPECT_FALSE(otherCanGrab(XK_F5, ControlMask));
}

TEST_F(X11GlobalShortcutsTest, UnregisteringFreesTheCombination)
{
    X11GlobalShortcuts shortcuts(display);
    ASSERT_TRUE(QCoro::waitFor(shortcuts.registerShortcuts({"Alt+Space"}, recorder())));
    EXPECT_FALSE(otherCanGrab(XK_space, Mod1Mask));
    QCoro::waitFor(shortcuts.unregisterShortcuts({"Alt+Space"}));
    EXPECT_FALSE(QCoro::waitFor(shortcuts.isRegistered("Alt+Space")));
    EXPECT_TRUE(otherCanGrab(XK_space, Mod1Mask));
    EXPECT_TRUE(otherCanGrab(XK_space, Mod1Mask | LockMask));
}

TEST_F(X11GlobalShortcutsTest, TextsThatAreNoShortcutAreRefused)
{
    X11GlobalShortcuts shortcuts(display);
    for (const char* text : {"Shift+Alt+V", "Alt+Insert", "Alt+F0", "", "Alt+"})
        EXPECT_FALSE(QCoro::waitFor(shortcuts.registerShortcuts({text}, recorder()))) << text;
}

TEST_F(X11GlobalShortcutsTest, ALostServerReleasesTheHeldShortcut)
{
    X11GlobalShortcuts shortcuts(display);
    ASSERT_TRUE(QCoro::waitFor(shortcuts.registerShortcuts({"Alt+Shift+V"}, recorder())));
    QSignalSpy lost(&shortcuts, &GlobalShortcuts::registrationLost);
    chord({XK_Alt_L, XK_Shift_L, XK_v}, true);
    ASSERT_TRUE(test::waitUntil([&] { return events.size() == 1; }));

    closeOther();
    server.kill();
    server.waitForFinished(5000);
    ASSERT_TRUE(test::waitUntil([&] { return lost.count() == 1; }));
    EXPECT_EQ(events, (QStringList{"Alt+Shift+V down", "Alt+Shift+V up"}));
    EXPECT_EQ(lost.at(0).at(0).toString(), "Alt+Shift+V");
    EXPECT_FALSE(QCoro::waitFor(shortcuts.isRegistered("Alt+Shift+V")));
}

TEST_F(X11GlobalShortcutsTest, KeysThePushToTalkControllerAndReportsARefusal)
{
    state::LocalStorage storage{QString()};
    state::SettingsStore settings{storage};
    settings.setVoiceActivationMode(QStringLiteral("push-to-talk"));
    X11GlobalShortcuts shortcuts(display);
    actions::PushToTalk controller(settings);
    controller.setShortcuts(&shortcuts);
    QSignalSpy input(&controller, &actions::PushToTalk::pushToTalkInputChanged);
    auto release = QCoro::waitFor(controller.start());
    ASSERT_EQ(settings.pushToTalkRegistrationStatus(), "registered");

    input.clear();
    chord({XK_Alt_L, XK_Shift_L, XK_v}, true);
    ASSERT_TRUE(test::waitUntil([&] { return input.count() == 1; }));
    EXPECT_TRUE(input.at(0).at(0).toBool());
    chord({XK_Alt_L, XK_Shift_L, XK_v}, false);
    ASSERT_TRUE(test::waitUntil([&] { return input.count() == 2; }));
    EXPECT_FALSE(input.at(1).at(0).toBool());

    // Another client holds the next choice: the state says so and nothing stays grabbed.
    XGrabKey(other, XKeysymToKeycode(other, XK_F7), ControlMask, DefaultRootWindow(other), False,
             GrabModeAsync, GrabModeAsync);
    XSync(other, False);
    settings.setPushToTalkShortcut(QStringLiteral("CommandOrControl+F7"));
    QCoro::waitFor(controller.reconcile());
    EXPECT_EQ(settings.pushToTalkRegistrationStatus(), "error");
    EXPECT_EQ(settings.pushToTalkRegistrationError(),
              i18n::translate(QStringLiteral("pushToTalk.registerFailed")));
    EXPECT_TRUE(otherCanGrab(XK_v, Mod1Mask | ShiftMask)) << "the old shortcut was given back";

    QCoro::waitFor(release());
    EXPECT_EQ(settings.pushToTalkRegistrationStatus(), "idle");
}

TEST(X11GlobalShortcutsWithoutServer, IsUnsupported)
{
    X11GlobalShortcuts shortcuts(QStringLiteral(":4321"));
    EXPECT_FALSE(QCoro::waitFor(shortcuts.isSupported()));
    EXPECT_FALSE(QCoro::waitFor(shortcuts.registerShortcuts({"Alt+Shift+V"}, {})));
}

} // namespace
} // namespace parlino::host
