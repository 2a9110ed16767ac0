// The mention input, its suggestion list, message text and the link preview card in a window:
// they load without warnings, the keyboard and the mouse reach the editor, and activating a link
// or the card asks for confirmation.

#include "MentionFixture.h"
#include "QuickTestUtil.h"
#include "TestUtil.h"
#include "host/HostApp.h"
#include "state/AppState.h"
#include "views/mentions/MentionEditor.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

using namespace parlino;
using namespace parlino::test;
using parlino::views::MentionEditor;

namespace {

constexpr char kFrame[] = R"(
import QtQuick
import Parlino

Rectangle {
    id: frame
    width: 800; height: 600
    color: Theme.background
    property int submits: 0
    property int dismissals: 0
    property string content

    MentionEditor {
        id: editor
        objectName: "editor"
        hasSubmit: true
        onSubmitRequested: frame.submits++
    }
    MentionInput {
        objectName: "mentionInput"
        editor: editor
        x: 20; y: 300; width: 400; height: 40
    }
    MentionText {
        objectName: "messageText"
        x: 20; y: 20; width: 300
        content: frame.content
    }
    LinkPreviewCard {
        objectName: "card"
        x: 20; y: 420; width: 440
        preview: ({url: "https://www.example.com/a", title: "Story"})
        dismissible: true
        onDismissed: frame.dismissals++
    }
}
)";

class MentionViewsTest : public MentionFixture
{
protected:
    void SetUp() override
    {
        MentionFixture::SetUp();
        engine = host::createEngine();
        app->attach(*engine);
        window = std::make_unique<QQuickWindow>();
        window->resize(800, 600);
        QQmlComponent component(engine.get());
        component.setData(kFrame, QUrl(QStringLiteral("qrc:/test/MentionFrame.qml")));
        QObject* created = component.create();
        ASSERT_TRUE(created) << component.errorString().toStdString();
        root = qobject_cast<QQuickItem*>(created);
        root->setParent(window.get());
        root->setParentItem(window->contentItem());
        window->show();
        window->requestActivate();
        ASSERT_TRUE(waitUntil([&] { return window->isExposed(); }));
        editor = root->findChild<MentionEditor*>("editor");
        area = item("mentionTextArea");
        ASSERT_TRUE(editor && area);
        area->forceActiveFocus();
        ASSERT_TRUE(waitUntil([&] { return area->hasActiveFocus(); }));
    }
    void TearDown() override
    {
        window.reset();
        engine.reset();
        MentionFixture::TearDown();
        EXPECT_TRUE(warnings.warnings().isEmpty()) << warnings.warnings().join('\n').toStdString();
    }

    QQuickItem* item(const QString& name) { return findItem(window->contentItem(), name); }
    void type(const char* text)
    {
        for (const char* c = text; *c; ++c)
            QTest::keyClick(window.get(), *c);
    }
    void press(QQuickItem* target)
    {
        const QPoint at =
            target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
        QTest::mousePress(window.get(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(window.get(), Qt::LeftButton, {}, at);
    }

    WarningCollector warnings;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;
    QQuickItem* root = nullptr;
    MentionEditor* editor = nullptr;
    QQuickItem* area = nullptr;
};

TEST_F(MentionViewsTest, TypingOpensTheListAndTheKeysApplyFromIt)
{
    type("hi @an");
    EXPECT_EQ(editor->value(), "hi @an");
    EXPECT_EQ(editor->caret(), 6);
    QQuickItem* list = item("mentionSuggestionList");
    ASSERT_TRUE(list);
    EXPECT_TRUE(shown(list));
    EXPECT_LT(list->mapToScene({0, 0}).y(), area->mapToScene({0, 0}).y()) << "above the input";

    QTest::keyClick(window.get(), Qt::Key_Down);
    QTest::keyClick(window.get(), Qt::Key_Return);
    EXPECT_EQ(area->property("text").toString(), "hi @Andy ");
    EXPECT_EQ(area->property("cursorPosition").toInt(), 9);
    EXPECT_FALSE(shown(list));
    EXPECT_EQ(root->property("submits").toInt(), 0);

    QTest::keyClick(window.get(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(editor->value(), "hi @Andy \n");
    QTest::keyClick(window.get(), Qt::Key_Return);
    EXPECT_EQ(root->property("submits").toInt(), 1);
    EXPECT_EQ(editor->encodedValue(), "hi <@" + kAndy + "> \n");
}

TEST_F(MentionViewsTest, PressingASuggestionAppliesItAndTheInputKeepsTheKeyboard)
{
    // The edit mode's placement.
    item("mentionInput")->setProperty("suggestionsBelow", true);
    type("@sta");
    QQuickItem* row = item("mentionSuggestion");
    ASSERT_TRUE(row && shown(row));
    EXPECT_GT(row->mapToScene({0, 0}).y(), area->mapToScene({0, area->height()}).y());
    press(row);
    EXPECT_EQ(editor->value(), "@Staff ");
    EXPECT_TRUE(area->hasActiveFocus());
    type("ok");
    EXPECT_EQ(editor->encodedValue(), "<@&" + kStaff + "> ok");
}

TEST_F(MentionViewsTest, MessageTextShowsMarkupAsTextAndLinksAskFirst)
{
    root->setProperty("content", "<b>bold?</b> https://example.com/x <@" + kAna + ">");
    QQuickItem* rich = item("mentionTextRich");
    ASSERT_TRUE(rich && shown(rich));
    EXPECT_FALSE(shown(item("mentionTextPlain")));
    QMetaObject::invokeMethod(rich, "linkActivated", Q_ARG(QString, "link:0"));
    EXPECT_EQ(
        app->state().linkOpen.pendingLink(),
        (state::PendingLink{"https://example.com/x", "https://example.com/x", "example.com"}));
    QMetaObject::invokeMethod(rich, "linkActivated", Q_ARG(QString, "user:0"));
    ASSERT_TRUE(app->state().memberPopout.popout());
    EXPECT_EQ(app->state().memberPopout.popout()->userId, kAna);

    root->setProperty("content", "<b>only text</b>");
    QQuickItem* plain = item("mentionTextPlain");
    ASSERT_TRUE(plain && shown(plain));
    EXPECT_EQ(plain->property("text").toString(), "<b>only text</b>");
    EXPECT_FALSE(shown(rich));
}

TEST_F(MentionViewsTest, TheCardOpensTheConfirmationAndItsHideButtonOnlyHides)
{
    QQuickItem* hide = item("linkPreviewHide");
    ASSERT_TRUE(hide && shown(hide));
    EXPECT_EQ(item("linkPreviewSite")->property("text").toString(), "example.com");
    EXPECT_EQ(item("linkPreviewAddress")->property("text").toString(), "https://www.example.com/a");
    EXPECT_TRUE(shown(item("linkPreviewPlaceholder")));
    press(hide);
    EXPECT_EQ(root->property("dismissals").toInt(), 1);
    EXPECT_FALSE(app->state().linkOpen.pendingLink());

    press(item("linkPreviewTitle"));
    EXPECT_EQ(app->state().linkOpen.pendingLink(),
              (state::PendingLink{"Story", "https://www.example.com/a", "example.com"}));
}

} // namespace
