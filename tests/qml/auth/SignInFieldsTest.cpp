// The sign-in view's fields as typed into: keys go to the window, the form runs against the real
// local service.

#include "LocalServiceProcess.h"
#include "QuickTestUtil.h"
#include "TestUtil.h"
#include "host/HostApp.h"
#include "host/MainWindow.h"
#include "i18n/Language.h"
#include "service/Endpoints.h"
#include "service/SecretStore.h"
#include "state/SettingsStore.h"
#include "views/AppContext.h"
#include "views/auth/SignInViewModel.h"

#include <QKeyEvent>
#include <QQuickItem>
#include <gtest/gtest.h>
#include <memory>

using namespace parlino;
using parlino::test::findItem;
using parlino::test::LocalServiceProcess;
using parlino::test::waitUntil;
using parlino::views::SignInViewModel;

namespace {

// Each test gets a fresh local service, app context, QML engine and main window from SetUp.
// TearDown drops them again in the reverse order.
class SignInFieldsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Pins the system language the i18n layer sees to en-US and the preference to "en",
        // independent of the host machine.
        i18n::setSystemLanguageSource([] { return std::optional<QString>("en-US"); });
        state::SettingsStore::shared().setLocalePreference(QStringLiteral("en"));
        m_service = std::make_unique<LocalServiceProcess>();
        // An ASSERT failing in SetUp skips the test body. The startup log shows why no port was
        // reported.
        ASSERT_TRUE(m_service->isRunning()) << m_service->startupLog().toStdString();
        // Both origins point at the spawned service, so the client talks only to this process.
        service::Endpoints::overrideOrigins(m_service->origin(), m_service->origin());
        m_app = std::make_unique<views::AppContext>(m_secrets);
        m_engine = host::createEngine();
        m_window = std::make_unique<host::MainWindow>();
        ASSERT_TRUE(m_window->loadRoot(*m_engine));
        m_window->resize(1280, 800);
        m_window->show();
        m_window->requestActivate();
        // Keys are sent straight to this window, so the test waits until it is exposed.
        ASSERT_TRUE(waitUntil([&] { return m_window->isExposed(); }));
    }

    void TearDown() override
    {
        // The root is cleared, then the window, engine, app context and service are released,
        // reversing the order SetUp built them in.
        m_window->clearRoot();
        m_window.reset();
        m_engine.reset();
        m_app.reset();
        m_service.reset();
        // The empty source undoes the en-US override from SetUp for later tests.
        i18n::setSystemLanguageSource({});
        // Any warning collected during the test fails it, and the warnings are listed in the
        // failure.
        EXPECT_TRUE(m_warnings.warnings().isEmpty())
            << m_warnings.warnings().join('\n').toStdString();
    }

    SignInViewModel* form()
    {
        // Returns null when no child named "signInViewModel" exists, so callers assert on the
        // result.
        return m_window->rootObject()->findChild<SignInViewModel*>("signInViewModel");
    }

    // The text input inside a labelled field.
    QQuickItem* input(const QString& fieldName)
    {
        // The labelled field is found by name. Its "field" property holds the actual text input.
        // The result is null if either is missing or the property is not a QQuickItem.
        QQuickItem* field = findItem(m_window->contentItem(), fieldName);
        return field ? qobject_cast<QQuickItem*>(field->property("field").value<QObject*>()) : nullptr;
    }

    // Each character as the key that makes it, upper case with Shift, sent to the window.
    void type(const QString& text)
    {
        for (QChar c : text) {
            const QChar upper = c.toUpper();
            // Letters and digits use the key code of their upper-case form, since Qt::Key_A..Key_Z
            // equal the ASCII capitals. Anything else is sent as Key_Period. For example, 'C'
            // gives Key_C with Shift and text "C", while '.' gives Key_Period with no modifier.
            const Qt::Key code = upper.isLetterOrNumber() ? Qt::Key(upper.unicode())
                                                          : Qt::Key_Period;
            const Qt::KeyboardModifiers modifiers = c.isUpper() ? Qt::ShiftModifier
                                                                : Qt::NoModifier;
            QKeyEvent down(QEvent::KeyPress, code, modifiers, QString(c));
            QCoreApplication::sendEvent(m_window.get(), &down);
            QKeyEvent up(QEvent::KeyRelease, code, modifiers, QString(c));
            QCoreApplication::sendEvent(m_window.get(), &up);
            // Events are processed after each character, so the field handles one key before the
            // next arrives.
            QCoreApplication::processEvents();
        }
    }

    test::WarningCollector m_warnings;
    service::MemorySecretStore m_secrets;
    std::unique_ptr<LocalServiceProcess> m_service;
    std::unique_ptr<views::AppContext> m_app;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<host::MainWindow> m_window;
};

TEST_F(SignInFieldsTest, CapitalsTypedIntoTheUsernameAreLoweredWhereTheCursorIs)
{
    SignInViewModel* model = form();
    ASSERT_TRUE(model);
    model->switchMode();
    QQuickItem* username = input("usernameField");
    ASSERT_TRUE(username);
    // After `switchMode()` the username input is expected to take active focus, which typing
    // needs.
    ASSERT_TRUE(waitUntil([&] { return username->hasActiveFocus(); }));

    // Each case gives the start text, the cursor, what is typed, and the expected text and cursor.
    // For example, "xy" with the cursor at 1 and "abCd" typed gives "xabcdy", with the cursor at
    // 1+4=5.
    const struct
    {
        const char* before;
        int cursor;
        const char* typed;
        const char* after;
        int cursorAfter;
    } cases[] = {
        {"xy", 1, "abCd", "xabcdy", 5},
        {"", 0, "Alex.B", "alex.b", 6},
        {"lounge", 0, "THE", "thelounge", 3},
        {"ab", 2, "Cd", "abcd", 4},
    };
    for (const auto& edit : cases) {
        model->setUsername(QString::fromLatin1(edit.before));
        // The model's text must reach the input before typing, or the cursor would be set on stale
        // text.
        ASSERT_EQ(username->property("text").toString(), QString::fromLatin1(edit.before));
        username->setProperty("cursorPosition", edit.cursor);
        type(QString::fromLatin1(edit.typed));
        EXPECT_EQ(username->property("text").toString(), QString::fromLatin1(edit.after))
            << edit.typed;
        EXPECT_EQ(username->property("cursorPosition").toInt(), edit.cursorAfter) << edit.typed;
        // The typed, lowered text must also flow back into the model.
        EXPECT_EQ(model->username(), QString::fromLatin1(edit.after)) << edit.typed;
    }
}

} // namespace
