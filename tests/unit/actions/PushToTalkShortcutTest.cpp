// The shortcut's capture from key presses and its display form.

#include "actions/PushToTalkShortcut.h"

#include "TestUtil.h"
#include "i18n/Dictionary.h"

#include <gtest/gtest.h>

namespace parlino::actions {
namespace {

// One key press (a Qt key plus modifiers), the shortcut text or message key it should produce, and
// whether that press ends the capture.
struct CaptureCase
{
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    const char* shortcut; // nullptr: none
    const char* errorKey;
    // Whether capture stops after this press. A lone modifier or an unsupported key keeps
    // listening, while Escape alone ends with a cancel message.
    bool ends;
};

class Capture : public testing::TestWithParam<CaptureCase>
{
};

TEST_P(Capture, TurnsThePressIntoAShortcutOrAMessage)
{
    const CaptureCase& c = GetParam();
    const ShortcutCapture result = shortcutFromKeyEvent(c.key, c.modifiers);
    // With a shortcut expected, the message key must be empty; without one, the shortcut must be
    // absent and the message key must match.
    if (c.shortcut) {
        ASSERT_TRUE(result.shortcut.has_value());
        EXPECT_EQ(*result.shortcut, QString::fromLatin1(c.shortcut));
        EXPECT_TRUE(result.errorKey.isEmpty());
    } else {
        // The streamed text is built only when the check fails, which is exactly when the shortcut
        // has a value to dereference.
        EXPECT_FALSE(result.shortcut.has_value()) << result.shortcut->toStdString();
        EXPECT_EQ(result.errorKey, QString::fromLatin1(c.errorKey));
    }
    EXPECT_EQ(result.ends, c.ends);
}

// Short names keep each case table row on one line.
constexpr Qt::KeyboardModifiers kNone = Qt::NoModifier;
constexpr Qt::KeyboardModifiers kShift = Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers kAlt = Qt::AltModifier;
constexpr Qt::KeyboardModifiers kControl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers kMeta = Qt::MetaModifier;

// The canonical form orders the modifiers CommandOrControl, Alt, Shift before the key, and both
// Control and Meta become CommandOrControl. For example, Shift, Meta, Alt and Control with A give
// "CommandOrControl+Alt+Shift+A". Backtab is written as Tab. A shifted digit arrives as its
// symbol, and that symbol is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, Capture,
    testing::Values(
        CaptureCase{"ShiftAloneAsksForAPrimaryKey", Qt::Key_Shift, kShift, nullptr,
                    "pushToTalk.primaryKeyRequired", false},
        CaptureCase{"ControlAlone", Qt::Key_Control, kControl, nullptr,
                    "pushToTalk.primaryKeyRequired", false},
        CaptureCase{"AltAlone", Qt::Key_Alt, kAlt, nullptr, "pushToTalk.primaryKeyRequired", false},
        CaptureCase{"MetaAlone", Qt::Key_Meta, kMeta, nullptr, "pushToTalk.primaryKeyRequired",
                    false},
        CaptureCase{"ShiftF5", Qt::Key_F5, kShift, "Shift+F5", "", true},
        CaptureCase{"ControlAltK", Qt::Key_K, kControl | kAlt, "CommandOrControl+Alt+K", "", true},
        CaptureCase{"MetaAltK", Qt::Key_K, kMeta | kAlt, "CommandOrControl+Alt+K", "", true},
        CaptureCase{"AllModifiersInOrder", Qt::Key_A, kShift | kMeta | kAlt | kControl,
                    "CommandOrControl+Alt+Shift+A", "", true},
        CaptureCase{"AltSpace", Qt::Key_Space, kAlt, "Alt+Space", "", true},
        CaptureCase{"InsertIsNotSupported", Qt::Key_Insert, kAlt, nullptr,
                    "pushToTalk.unsupportedKey", false},
        CaptureCase{"PunctuationIsNotSupported", Qt::Key_Comma, kControl, nullptr,
                    "pushToTalk.unsupportedKey", false},
        CaptureCase{"ShiftedDigitIsItsSymbol", Qt::Key_Exclam, kShift, nullptr,
                    "pushToTalk.unsupportedKey", false},
        CaptureCase{"EscapeAloneCancels", Qt::Key_Escape, kNone, nullptr,
                    "pushToTalk.captureCancelled", true},
        CaptureCase{"EscapeWithAModifierIsAShortcut", Qt::Key_Escape, kShift, "Shift+Escape", "",
                    true},
        CaptureCase{"LetterAlone", Qt::Key_V, kNone, "V", "", true},
        CaptureCase{"Digit", Qt::Key_7, kAlt, "Alt+7", "", true},
        CaptureCase{"TwoDigitFunctionKey", Qt::Key_F12, kNone, "F12", "", true},
        CaptureCase{"ShiftTabArrivesAsBacktab", Qt::Key_Backtab, kShift, "Shift+Tab", "", true},
        CaptureCase{"KeypadEnter", Qt::Key_Enter, kControl, "CommandOrControl+Enter", "", true},
        CaptureCase{"Arrow", Qt::Key_Up, kAlt, "Alt+Up", "", true},
        CaptureCase{"PageDown", Qt::Key_PageDown, kNone, "PageDown", "", true},
        CaptureCase{"Backspace", Qt::Key_Backspace, kControl, "CommandOrControl+Backspace", "",
                    true},
        CaptureCase{"UnknownKey", Qt::Key_unknown, kNone, nullptr, "pushToTalk.unsupportedKey",
                    false}),
    [](const testing::TestParamInfo<CaptureCase>& param) { return param.param.name; });

// A stored shortcut, a platform name, and the text that should be shown for that pair.
struct DisplayCase
{
    const char* name;
    const char* shortcut;
    const char* platform;
    const char* shown;
};

class Display : public testing::TestWithParam<DisplayCase>
{
};

TEST_P(Display, ShowsTheShortcutForThePlatform)
{
    const DisplayCase& c = GetParam();
    EXPECT_EQ(shortcutDisplayText(QString::fromLatin1(c.shortcut), QString::fromLatin1(c.platform)),
              QString::fromLatin1(c.shown));
}

// Parts are joined with " + ". Platform names like macos or MacOSX, matched without regard to
// case, show Alt as Option and CommandOrControl as Cmd; every other platform shows
// CommandOrControl as Ctrl.
INSTANTIATE_TEST_SUITE_P(
    Cases, Display,
    testing::Values(DisplayCase{"DefaultElsewhere", "Alt+Shift+V", "debian", "Alt + Shift + V"},
                    DisplayCase{"DefaultOnAMac", "Alt+Shift+V", "macos", "Option + Shift + V"},
                    DisplayCase{"MacIsMatchedInAnyCase", "CommandOrControl+K", "MacOSX", "Cmd + K"},
                    DisplayCase{"ControlElsewhere", "CommandOrControl+Alt+K", "windows",
                                "Ctrl + Alt + K"},
                    DisplayCase{"KeyAlone", "F5", "debian", "F5"}),
    [](const testing::TestParamInfo<DisplayCase>& param) { return param.param.name; });

TEST(DisplayText, EmptyShowsTheUnassignedText)
{
    const QString shown = shortcutDisplayText(QString(), QStringLiteral("debian"));
    EXPECT_EQ(shown, i18n::translate(QStringLiteral("pushToTalk.unassigned")));
    // This second check guards against the shown text being the bare translation key rather than a
    // translated text.
    EXPECT_NE(shown, QStringLiteral("pushToTalk.unassigned"));
}

} // namespace
} // namespace parlino::actions
