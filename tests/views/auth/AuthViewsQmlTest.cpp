// The root, sign-in and toast views as QML: they load without warnings, switch with the session,
// and answer the keyboard.
#include "ViewTestSupport.h"
#include "context/AppContext.h"
#include "host/HostApp.h"
#include "host/MainWindow.h"
#include "service/SecretStore.h"
#include "state/ToastStore.h"
#include "views/auth/SignInViewModel.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QQuickItem>
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

using namespace parlino;
using namespace parlino::views;
using parlino::test::waitUntil;

namespace {

// Delegates of repeaters are reached through the item tree, not through QObject children.
QQuickItem* findItem(QQuickItem* root, const QString& name)
{
    // Depth-first over the visual item tree in child order. It returns the first item whose
    // objectName matches, the root itself included, or null when the root is null or nothing
    // matches.
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QQuickItem* child : root->childItems()) {
        if (QQuickItem* found = findItem(child, name))
            return found;
    }
    return nullptr;
}

// Each test gets a fresh app context over an in-memory secret store, a QML engine attached to that
// context, and a main window. load() has to run before any lookup, because every finder walks the
// window's content item or root object.
class AuthViewsQml : public test::ServiceSuite
{
protected:
    // The context exists before the engine so attach() has something to expose. The window is
    // built last and holds no root until load() calls loadRoot.
    void SetUp() override
    {
        context = std::make_unique<context::AppContext>(secrets);
        engine = host::createEngine();
        context->attach(*engine);
        window = std::make_unique<host::MainWindow>();
    }
    // Tears down in the reverse order of SetUp. The root is cleared while the engine and context
    // still exist, and the service suite's own teardown runs only after everything built here is
    // gone.
    void TearDown() override
    {
        window->clearRoot();
        window.reset();
        engine.reset();
        context.reset();
        test::ServiceSuite::TearDown();
    }
    // The 1280x800 size is wide enough for the hero panel, as the first test checks. Waiting for
    // exposure means key, pointer and layout work acts on a shown window.
    void load()
    {
        ASSERT_TRUE(window->loadRoot(*engine));
        window->resize(1280, 800);
        window->show();
        window->requestActivate();
        ASSERT_TRUE(waitUntil([&] { return window->isExposed(); }));
    }
    // Walks the visual tree from the content item, so it reaches repeater delegates; it returns
    // null once an item has left the scene.
    QQuickItem* find(const QString& name) const { return findItem(window->contentItem(), name); }
    QQuickItem* find(const char* name) const { return find(QString::fromLatin1(name)); }
    QObject* findObject(const char* name) const
    {
        // Searches QObject descendants of the root object, which finds non-visual objects such as
        // the document dialog that findItem cannot reach.
        return window->rootObject()->findChild<QObject*>(QLatin1String(name));
    }
    // The text input inside a labelled field.
    QQuickItem* input(const char* fieldName) const
    {
        QQuickItem* field = find(fieldName);
        // Null when the field is missing or its "field" property does not hold a QQuickItem.
        return field ? qobject_cast<QQuickItem*>(field->property("field").value<QObject*>())
                     : nullptr;
    }
    SignInViewModel* viewModel() const
    {
        // Looked up by objectName under the current root. Once the sign-in view has been replaced,
        // this yields null, or the new view's model after a sign-out.
        return window->rootObject()->findChild<SignInViewModel*>("signInViewModel");
    }
    // The labelled field the keyboard is in, by its objectName.
    QString focusedField() const
    {
        // Climbs from the active focus item to the first ancestor with an objectName, so focus
        // inside a field's inner input reports the field. Returns an empty string when nothing has
        // focus.
        for (QQuickItem* item = window->activeFocusItem(); item; item = item->parentItem()) {
            if (!item->objectName().isEmpty())
                return item->objectName();
        }
        return {};
    }
    // Key and pointer events go to the window directly: QTest's window helpers treat the
    // application as a widget one, which this test's is not.
    void key(Qt::Key code, const QString& text = {},
             Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Press and release are delivered synchronously. processEvents then lets queued reactions
        // run before the caller reads any state.
        QKeyEvent down(QEvent::KeyPress, code, modifiers, text);
        QCoreApplication::sendEvent(window.get(), &down);
        QKeyEvent up(QEvent::KeyRelease, code, modifiers, text);
        QCoreApplication::sendEvent(window.get(), &up);
        QCoreApplication::processEvents();
    }
    void type(const QString& text)
    {
        // Letters and digits map to the key code of their upper-case form; everything else is
        // Key_unknown, and the character itself is always the event text. For example, 'b' sends
        // Key_B with text "b", 'B' sends Key_B with Shift and text "B", and '.' sends Key_unknown
        // with text ".".
        for (QChar c : text) {
            const QChar upper = c.toUpper();
            // Capitals come with Shift, as a keyboard sends them.
            key(upper.isLetterOrNumber() ? Qt::Key(upper.unicode()) : Qt::Key_unknown, QString(c),
                c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier);
        }
    }
    void press(Qt::Key code) { key(code); }
    void click(const QPointF& scenePos)
    {
        // Positions are scene coordinates; the global position is derived from the window so both
        // agree.
        const QPointF global = window->mapToGlobal(scenePos);
        // On press the left button is both the cause and the held button. On release it is the
        // cause while no buttons remain held, matching a real click.
        QMouseEvent down(QEvent::MouseButtonPress, scenePos, scenePos, global, Qt::LeftButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &down);
        QMouseEvent up(QEvent::MouseButtonRelease, scenePos, scenePos, global, Qt::LeftButton,
                       Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &up);
        QCoreApplication::processEvents();
    }

    // Declared before the context, which is built from it in SetUp.
    service::MemorySecretStore secrets;
    std::unique_ptr<context::AppContext> context;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<host::MainWindow> window;
};

// Walks the root through one session: sign-in form, registration with its document dialog, the
// narrow layout, a workspace after an account signs in, and a fresh sign-in view after sign-out,
// all without QML warnings.
TEST_F(AuthViewsQml, RootFollowsTheSessionWithoutWarnings)
{
    test::WarningCollector warnings;
    load();
    EXPECT_TRUE(find("titleBar"));
    ASSERT_TRUE(find("signInView"));
    EXPECT_TRUE(find("loginStage"));
    EXPECT_FALSE(find("workspacePage"));
    EXPECT_TRUE(find("heroPanel")->isVisible()) << "wide windows show the product beside the form";

    QPointer<SignInViewModel> model = viewModel();
    ASSERT_TRUE(model);
    model->switchMode();
    // The catalogue load can take up to 15 seconds; the agreement checkbox only exists once it has
    // arrived.
    ASSERT_TRUE(waitUntil([&] { return !model->documentsLoading(); }, 15000));
    ASSERT_TRUE(find("agreement_terms-of-service"));
    EXPECT_TRUE(find("usernameField")->isVisible());
    EXPECT_FALSE(find("identifierField")->isVisible());
    model->showDocument(QStringLiteral("terms-of-service"));
    QObject* dialog = findObject("legalDocumentDialog");
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(waitUntil([&] { return dialog->property("opened").toBool(); }));
    model->closeDocument();
    EXPECT_TRUE(waitUntil([&] { return !dialog->property("visible").toBool(); }));

    // At 900 px the layout drops the hero panel.
    window->resize(900, 600);
    QCoreApplication::processEvents();
    EXPECT_FALSE(find("heroPanel")->isVisible()) << "narrow windows show the form alone";

    // A real account (with no servers yet), so that the workspace's start-up load succeeds and
    // ends before the sign-out.
    const auto answer = service().service(
        "POST", QStringLiteral("/api/auth/register"),
        QJsonObject{
            {"username", "rootview"},
            {"email", "rootview@example.com"},
            {"password", "correct-horse-battery"},
            {"acceptedLegalDocuments",
             QJsonArray{QJsonObject{{"slug", "terms-of-service"}, {"version", "2026-01-01"}},
                        QJsonObject{{"slug", "privacy-policy"}, {"version", "2026-01-01"}}}}});
    // On failure, the service's error code is printed next to the status.
    ASSERT_EQ(answer.status, 200) << answer.json.toObject().value("code").toString().toStdString();
    const auto session = service::SessionResponse::fromJson(answer.json);
    // The session is set directly in the auth state, not through the view model; that state change
    // alone must swap the root to the workspace.
    context->state().auth.setAuth(session.user, session.accessToken, session.refreshToken);
    ASSERT_TRUE(waitUntil([&] { return find("workspacePage") != nullptr; }));
    ASSERT_TRUE(waitUntil(
        [&] {
            // The workspace's start-up load is over once its loading card exists but is hidden.
            QQuickItem* loading = findItem(find("workspacePage"), QStringLiteral("loadingCard"));
            return loading && !loading->isVisible();
        },
        15000));
    EXPECT_TRUE(find("appStage"));
    EXPECT_TRUE(find("titleBar"));
    // Outside a running event loop the old view's deferred deletion needs a push.
    EXPECT_TRUE(waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // model is a QPointer, so it becomes null when the old view model is deleted along with
        // its view.
        return find("signInView") == nullptr && !model;
    }));

    QCoro::waitFor(context->state().auth.logout());
    EXPECT_TRUE(waitUntil([&] { return find("signInView") != nullptr; }));
    // This is the new view's model, so registering() being false shows it did not inherit the old
    // view's mode.
    EXPECT_FALSE(viewModel()->registering()) << "a new sign-in view starts from the beginning";

    EXPECT_TRUE(warnings.warnings().isEmpty()) << warnings.warnings().join('\n').toStdString();
}

// Focus starts in the identifier field. Tab moves through password, submit and the mode switch in
// that order, and Return submits or activates whatever has focus.
TEST_F(AuthViewsQml, KeyboardFillsAndSubmitsTheForm)
{
    test::WarningCollector warnings;
    load();
    ASSERT_TRUE(waitUntil([&] { return focusedField() == u"identifierField"; }))
        << focusedField().toStdString();
    type(service().demoIdentifier());
    press(Qt::Key_Tab);
    EXPECT_EQ(focusedField(), u"passwordField");
    type(QStringLiteral("wrong-password"));
    EXPECT_EQ(viewModel()->identifier(), service().demoIdentifier());
    EXPECT_EQ(viewModel()->password(), u"wrong-password");
    press(Qt::Key_Return);
    // The rejected sign-in travels to the service and back, hence the long wait.
    ASSERT_TRUE(waitUntil([&] { return !viewModel()->submitting(); }, 15000));
    auto* error = find("formError");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->property("text").toString(), u"The username or password is incorrect.");
    EXPECT_TRUE(error->isVisible());

    // Submit, then the mode switch, in Tab order; Enter on the switch opens registration.
    press(Qt::Key_Tab);
    EXPECT_EQ(focusedField(), u"submitButton");
    press(Qt::Key_Tab);
    EXPECT_EQ(focusedField(), u"modeSwitchButton");
    press(Qt::Key_Return);
    EXPECT_TRUE(viewModel()->registering());
    EXPECT_TRUE(waitUntil([&] { return focusedField() == u"usernameField"; }))
        << focusedField().toStdString();
    type(QStringLiteral("Alex.B"));
    // "Alex.B" is typed with Shift on the A and the B, yet both the model and the field end up
    // lower-case.
    EXPECT_EQ(viewModel()->username(), u"alex.b");
    EXPECT_EQ(find("usernameField")->property("text").toString(), u"alex.b");

    // Enter with a broken e-mail keeps the form and moves to the field to fix.
    press(Qt::Key_Return);
    // The username is valid, so focus skips it and lands on the e-mail field, the first field with
    // an error.
    EXPECT_EQ(focusedField(), u"emailField");
    EXPECT_FALSE(viewModel()->emailError().isEmpty());
    EXPECT_TRUE(warnings.warnings().isEmpty()) << warnings.warnings().join('\n').toStdString();
}

// Each case sets the text through the model, places the cursor and types. For example, "xy" with
// the cursor at 1 and "abCd" typed gives "xabcdy" with the cursor at 5: the lowering must not move
// the cursor to the end.
TEST_F(AuthViewsQml, CapitalsTypedIntoTheUsernameAreLoweredWhereTheCursorIs)
{
    load();
    SignInViewModel* model = viewModel();
    ASSERT_TRUE(model);
    model->switchMode();
    QQuickItem* username = input("usernameField");
    ASSERT_TRUE(username);
    ASSERT_TRUE(waitUntil([&] { return username->hasActiveFocus(); }));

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
        SCOPED_TRACE(edit.typed);
        model->setUsername(QString::fromLatin1(edit.before));
        // Confirms the model's value has reached the input before the cursor is placed in it.
        ASSERT_EQ(username->property("text").toString(), QString::fromLatin1(edit.before));
        username->setProperty("cursorPosition", edit.cursor);
        type(QString::fromLatin1(edit.typed));
        EXPECT_EQ(username->property("text").toString(), QString::fromLatin1(edit.after));
        EXPECT_EQ(username->property("cursorPosition").toInt(), edit.cursorAfter);
        EXPECT_EQ(model->username(), QString::fromLatin1(edit.after));
    }
}

TEST_F(AuthViewsQml, EscapeClosesTheDocumentReader)
{
    load();
    SignInViewModel* model = viewModel();
    model->switchMode();
    ASSERT_TRUE(waitUntil([&] { return !model->documentsLoading(); }, 15000));
    model->showDocument(QStringLiteral("privacy-policy"));
    QObject* dialog = findObject("legalDocumentDialog");
    // The dialog is found by QObject lookup, so it exists before it opens; the test waits for
    // "opened", not for the object.
    ASSERT_TRUE(waitUntil([&] { return dialog->property("opened").toBool(); }));
    EXPECT_EQ(find("legalDocumentTitle")->property("text").toString(), u"Privacy Policy");
    press(Qt::Key_Escape);
    // Escape clears the open document in the model, not only the dialog's visibility.
    EXPECT_TRUE(waitUntil([&] { return model->openDocumentSlug().isEmpty(); }));
}

// Shows one toast of each kind, checks each card's mark, and clicks the middle card away.
TEST_F(AuthViewsQml, ToastCardsShowTheirMarkAndGoWhenClicked)
{
    test::WarningCollector warnings;
    load();
    state::ToastStore& toasts = context->state().toasts;
    // The scheduler ignores every request, so no scheduled callback can remove a toast during the
    // test.
    toasts.setScheduler([](int, QObject*, std::function<void()>) {});
    const QString ok = toasts.success(QStringLiteral("Saved"));
    const QString failed = toasts.error(QStringLiteral("Failed"));
    const QString note = toasts.info(QStringLiteral("Note"));
    QCoreApplication::processEvents();
    auto* stack = find("toastStack");
    ASSERT_TRUE(stack);
    EXPECT_TRUE(stack->isVisible());
    // The repeater itself is an item child of the stack, which is why three cards give four
    // children.
    EXPECT_EQ(stack->childItems().size(), 4) << "three cards and their repeater";

    const struct
    {
        QString id;
        const char* mark;
    } cards[] = {{ok, "OK"}, {failed, "!"}, {note, "i"}};
    for (const auto& card : cards) {
        // Each card's objectName is "toast_" followed by the id its store call returned.
        auto* item = find(QStringLiteral("toast_") + card.id);
        ASSERT_TRUE(item);
        auto* mark = findItem(item, QStringLiteral("toastIcon"));
        ASSERT_TRUE(mark);
        EXPECT_EQ(mark->property("text").toString(), QString::fromLatin1(card.mark));
    }

    auto* middle = find(QStringLiteral("toast_") + failed);
    // Rendering a frame runs the stack's layout, so the card sits where the pointer will go.
    window->grabWindow();
    // A zero width would mean layout has not run and the click would miss.
    ASSERT_GT(middle->width(), 0);
    const QPointF centre = middle->mapToScene(QPointF(middle->width() / 2, middle->height() / 2));
    click(centre);
    // Clicking the middle card removes only that card; the two left keep their order.
    ASSERT_TRUE(waitUntil([&] { return toasts.rowCount() == 2; }));
    EXPECT_EQ(toasts.toasts().at(0).id, ok);
    EXPECT_EQ(toasts.toasts().at(1).id, note);
    EXPECT_TRUE(warnings.warnings().isEmpty()) << warnings.warnings().join('\n').toStdString();
}

} // namespace
