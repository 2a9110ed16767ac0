// The push-to-talk controller over the fake shortcut facility.

#include "actions/PushToTalk.h"

#include "TestUtil.h"
#include "host/platform/fake/FakeGlobalShortcuts.h"
#include "i18n/Dictionary.h"
#include "state/settings/SettingsStore.h"
#include "state/storage/LocalStorage.h"

#include <QCoro/QCoroTask>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace parlino::actions {
namespace {

using host::FakeGlobalShortcuts;

// Each test gets its own settings on a LocalStorage built with an empty path, a fake shortcut
// facility, and a controller wired to that facility before any start. The constructor selects
// push-to-talk mode, so tests that want open mic must switch the mode before calling start.
class PushToTalkTest : public testing::Test
{
protected:
    PushToTalkTest()
    {
        controller.setShortcuts(&shortcuts);
        settings.setVoiceActivationMode(QStringLiteral("push-to-talk"));
    }

    // Runs start to completion and checks that it returned a usable release handle; tests keep the
    // handle in a local for the rest of the test.
    PushToTalk::Release start()
    {
        PushToTalk::Release release = QCoro::waitFor(controller.start());
        EXPECT_TRUE(bool(release));
        return release;
    }

    QString status() const { return settings.pushToTalkRegistrationStatus(); }
    std::optional<QString> error() const { return settings.pushToTalkRegistrationError(); }
    static QString text(const char* key) { return i18n::translate(QString::fromLatin1(key)); }
    // The last key state reported; none when nothing was reported.
    std::optional<bool> lastInput() const
    {
        if (input.isEmpty())
            return std::nullopt;
        return input.constLast().at(0).toBool();
    }
    // Waits for the controller's reconcile to finish, so registrations started by a settings
    // change have completed before the assertions run.
    void settle() { QCoro::waitFor(controller.reconcile()); }

    state::LocalStorage storage{QString()};
    state::SettingsStore settings{storage};
    FakeGlobalShortcuts shortcuts;
    PushToTalk controller{settings};
    QSignalSpy input{&controller, &PushToTalk::pushToTalkInputChanged};
};

// Alt+Shift+V is the shortcut registered when none has been set. Clearing the spy drops emissions
// from start, so exactly the press and the release are counted.
TEST_F(PushToTalkTest, RegistersAtStartAndReportsPressesAndReleases)
{
    auto release = start();
    EXPECT_EQ(status(), "registered");
    EXPECT_EQ(error(), std::nullopt);
    EXPECT_EQ(shortcuts.calls(), QStringList{"register Alt+Shift+V"});

    input.clear();
    ASSERT_TRUE(shortcuts.press("Alt+Shift+V"));
    EXPECT_EQ(lastInput(), true);
    ASSERT_TRUE(shortcuts.release("Alt+Shift+V"));
    EXPECT_EQ(lastInput(), false);
    EXPECT_EQ(input.count(), 2);
}

TEST_F(PushToTalkTest, OpenMicRegistersNothing)
{
    settings.setVoiceActivationMode(QStringLiteral("open-mic"));
    auto release = start();
    EXPECT_EQ(status(), "idle");
    EXPECT_TRUE(shortcuts.calls().isEmpty());
}

TEST_F(PushToTalkTest, ChangingTheShortcutUnregistersTheOldOneFirst)
{
    auto release = start();
    shortcuts.clearCalls();
    settings.setPushToTalkShortcut(QStringLiteral("Alt+Shift+B"));
    settle();
    // The old registration is removed before the new one is requested, as the order of the fake's
    // call log shows.
    EXPECT_EQ(shortcuts.calls(), (QStringList{"unregister Alt+Shift+V", "register Alt+Shift+B"}));
    EXPECT_EQ(shortcuts.registered(), QStringList{"Alt+Shift+B"});
    EXPECT_EQ(status(), "registered");
    // The fake refuses presses of shortcuts it does not hold, so a false result confirms the old
    // shortcut is gone.
    EXPECT_FALSE(shortcuts.press("Alt+Shift+V"));
}

TEST_F(PushToTalkTest, TheSameShortcutAgainLeavesTheHostAlone)
{
    auto release = start();
    shortcuts.clearCalls();
    // Setting idle by hand shows that reconcile restores "registered" from its own record while
    // making no host call, even for a value that differs only by spaces.
    settings.setPushToTalkRegistrationState(QStringLiteral("idle"));
    // Surrounding spaces are not part of the shortcut.
    settings.setPushToTalkShortcut(QStringLiteral(" Alt+Shift+V "));
    settle();
    EXPECT_TRUE(shortcuts.calls().isEmpty()) << shortcuts.calls().join(", ").toStdString();
    EXPECT_EQ(status(), "registered");
}

TEST_F(PushToTalkTest, SwitchingToOpenMicWhileHeldReleasesAndUnregisters)
{
    auto release = start();
    ASSERT_TRUE(shortcuts.press("Alt+Shift+V"));
    ASSERT_EQ(lastInput(), true);
    settings.setVoiceActivationMode(QStringLiteral("open-mic"));
    settle();
    // Leaving push-to-talk while the key is held must report the key as released, so the input
    // does not stay down.
    EXPECT_EQ(lastInput(), false);
    EXPECT_TRUE(shortcuts.registered().isEmpty());
    EXPECT_EQ(status(), "idle");
    EXPECT_EQ(error(), std::nullopt);
}

TEST_F(PushToTalkTest, ReleaseUnregistersAndFollowsNoMoreChanges)
{
    auto release = start();
    ASSERT_TRUE(shortcuts.press("Alt+Shift+V"));
    // Calling the handle unregisters the shortcut and reports a release; after that, settings
    // changes make no host calls.
    QCoro::waitFor(release());
    EXPECT_EQ(lastInput(), false);
    EXPECT_TRUE(shortcuts.registered().isEmpty());
    EXPECT_EQ(status(), "idle");

    shortcuts.clearCalls();
    settings.setPushToTalkShortcut(QStringLiteral("Alt+Shift+B"));
    settle();
    EXPECT_TRUE(shortcuts.calls().isEmpty());
    EXPECT_EQ(status(), "idle");
}

TEST_F(PushToTalkTest, ARefusedRegistrationIsAnErrorAndTheNextChangeRetries)
{
    // The fake refuses this shortcut, so start ends in error with no key reported down, and the
    // next settings change tries again.
    shortcuts.refused.insert(QStringLiteral("Alt+Shift+V"));
    auto release = start();
    EXPECT_EQ(status(), "error");
    EXPECT_EQ(error(), text("pushToTalk.registerFailed"));
    EXPECT_EQ(lastInput(), false);
    EXPECT_TRUE(shortcuts.registered().isEmpty());

    settings.setPushToTalkShortcut(QStringLiteral("CommandOrControl+F9"));
    settle();
    EXPECT_EQ(status(), "registered");
    EXPECT_EQ(error(), std::nullopt);
    EXPECT_EQ(shortcuts.registered(), QStringList{"CommandOrControl+F9"});
}

TEST_F(PushToTalkTest, AnUnconfirmedRegistrationCountsAsRefused)
{
    // A registration the host never confirms is handled like a refusal and leaves no registered
    // shortcut.
    shortcuts.unconfirmed.insert(QStringLiteral("Alt+Shift+V"));
    auto release = start();
    EXPECT_EQ(status(), "error");
    EXPECT_EQ(error(), text("pushToTalk.registerFailed"));
    EXPECT_FALSE(controller.registeredShortcut().has_value());
}

TEST_F(PushToTalkTest, AnEmptyShortcutAsksForOne)
{
    auto release = start();
    ASSERT_TRUE(shortcuts.press("Alt+Shift+V"));
    // A shortcut that is blank after trimming unregisters the old one, reports the held key as
    // released, and asks for a shortcut.
    settings.setPushToTalkShortcut(QStringLiteral("  "));
    settle();
    EXPECT_EQ(status(), "error");
    EXPECT_EQ(error(), text("pushToTalk.shortcutRequired"));
    EXPECT_EQ(lastInput(), false);
    EXPECT_TRUE(shortcuts.registered().isEmpty());
}

TEST_F(PushToTalkTest, ChangesDuringARegistrationEndOnTheLatestSettings)
{
    auto release = start();
    shortcuts.clearCalls();
    // Held registrations wait until resumed, so the first change below starts a run that stays
    // inside the host call.
    shortcuts.holdRegistrations();
    settings.setPushToTalkShortcut(QStringLiteral("Alt+Shift+B"));
    ASSERT_EQ(shortcuts.heldRegistrations(), 1);
    // Both arrive while the registration waits on the host; only the last one counts.
    settings.setPushToTalkShortcut(QStringLiteral("Alt+Shift+C"));
    settings.setPushToTalkShortcut(QStringLiteral("Alt+Shift+D"));
    // Only one run is in flight at a time. Later changes wait, and the two queued ones collapse
    // into the latest.
    EXPECT_EQ(shortcuts.heldRegistrations(), 1) << "one run at a time";
    shortcuts.resumeRegistrations();
    settle();
    // The first run finishes with B, then one further run applies the latest value D; C is never
    // sent to the host.
    EXPECT_EQ(shortcuts.calls(), (QStringList{"unregister Alt+Shift+V", "register Alt+Shift+B",
                                              "unregister Alt+Shift+B", "register Alt+Shift+D"}));
    EXPECT_EQ(shortcuts.registered(), QStringList{"Alt+Shift+D"});
    EXPECT_EQ(status(), "registered");
}

TEST_F(PushToTalkTest, ReleasingDuringTheFirstRegistrationLeavesNothingRegistered)
{
    // Releasing right after the first registration completes must still leave the host with
    // nothing registered.
    shortcuts.holdRegistrations();
    auto starting = controller.start();
    ASSERT_EQ(shortcuts.heldRegistrations(), 1);
    shortcuts.resumeRegistrations();
    auto release = QCoro::waitFor(std::move(starting));
    QCoro::waitFor(release());
    EXPECT_TRUE(shortcuts.registered().isEmpty());
    EXPECT_EQ(status(), "idle");
}

TEST_F(PushToTalkTest, ALostRegistrationReleasesTheKeyAndIsAnError)
{
    auto release = start();
    ASSERT_TRUE(shortcuts.press("Alt+Shift+V"));
    // Revoking simulates the host taking the shortcut away: the held key reads as released and the
    // status becomes an error.
    shortcuts.revoke(QStringLiteral("Alt+Shift+V"));
    EXPECT_EQ(lastInput(), false);
    EXPECT_EQ(status(), "error");
    EXPECT_EQ(error(), text("pushToTalk.registerFailed"));
    EXPECT_FALSE(controller.registeredShortcut().has_value());

    // Asking again registers it anew.
    settings.setVoiceActivationMode(QStringLiteral("open-mic"));
    settings.setVoiceActivationMode(QStringLiteral("push-to-talk"));
    settle();
    EXPECT_EQ(shortcuts.registered(), QStringList{"Alt+Shift+V"});
}

TEST_F(PushToTalkTest, ResetToDefaultRegistersTheDefault)
{
    settings.setPushToTalkShortcut(QStringLiteral("F8"));
    auto release = start();
    // Resetting writes the default shortcut into the settings and registers it with the host.
    QCoro::waitFor(controller.resetToDefaultAsync());
    EXPECT_EQ(settings.pushToTalkShortcut(), "Alt+Shift+V");
    EXPECT_EQ(shortcuts.registered(), QStringList{"Alt+Shift+V"});
    EXPECT_EQ(status(), "registered");
}

TEST_F(PushToTalkTest, TheBoundTriggerFollowsTheRegistration)
{
    // The bound trigger is the key the host reports for a shortcut. It updates while registered
    // and reads as empty after release.
    shortcuts.setBoundTrigger(QStringLiteral("Alt+Shift+V"), QStringLiteral("Super+P"));
    auto release = start();
    EXPECT_EQ(controller.boundTrigger(), "Super+P");
    shortcuts.setBoundTrigger(QStringLiteral("Alt+Shift+V"), QStringLiteral("Super+O"));
    EXPECT_EQ(controller.boundTrigger(), "Super+O");
    QCoro::waitFor(release());
    EXPECT_EQ(controller.boundTrigger(), "");
}

TEST_F(PushToTalkTest, WithoutAFacilityItIsUnsupportedUntilReleased)
{
    // With no facility at all, the status is "unsupported" with the desktop-only message, and
    // releasing returns it to idle.
    controller.setShortcuts(nullptr);
    auto release = start();
    EXPECT_EQ(status(), "unsupported");
    EXPECT_EQ(error(), text("pushToTalk.desktopOnly"));
    QCoro::waitFor(release());
    EXPECT_EQ(status(), "idle");
}

TEST_F(PushToTalkTest, ADesktopWithoutGlobalShortcutsSaysSo)
{
    // A facility that reports no support gets a different message than a missing facility, and
    // receives no calls.
    shortcuts.supported = false;
    auto release = start();
    EXPECT_EQ(status(), "unsupported");
    EXPECT_EQ(error(), text("pushToTalk.sessionUnsupported"));
    EXPECT_NE(error(), text("pushToTalk.desktopOnly"));
    EXPECT_TRUE(shortcuts.calls().isEmpty());
    QCoro::waitFor(release());
    EXPECT_EQ(status(), "idle");
}

TEST_F(PushToTalkTest, ADroppedControllerGivesTheShortcutBack)
{
    {
        // Leaving this scope destroys the handle and the controller without calling release; the
        // shortcut must still end up unregistered.
        PushToTalk other(settings);
        other.setShortcuts(&shortcuts);
        auto release = QCoro::waitFor(other.start());
        ASSERT_EQ(shortcuts.registered(), QStringList{"Alt+Shift+V"});
    }
    EXPECT_TRUE(shortcuts.registered().isEmpty());
}

} // namespace
} // namespace parlino::actions
