// The member popout against the real local service: where it opens, what it shows, and the
// private note (when it saves, that it saves once, what a failure restores, what it keeps).

#include "MemberViewsFixture.h"
#include "views/profile/MemberPopoutModel.h"
#include "views/profile/NoteEditor.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QWheelEvent>

using namespace parlino;
using parlino::test::findItem;
using parlino::test::waitUntil;
using parlino::views::MemberPopoutModel;
using parlino::views::NoteEditor;

namespace {

class MemberPopoutTest : public parlino::test::MemberViewsFixture
{
protected:
    void SetUp() override
    {
        MemberViewsFixture::SetUp();
        if (HasFatalFailure())
            return;
        start();
        if (HasFatalFailure())
            return;
        show();
    }

    QObject* popup() { return m_window->findChild<QObject*>(QStringLiteral("memberPopout")); }
    MemberPopoutModel* model() { return popup()->property("model").value<MemberPopoutModel*>(); }
    NoteEditor* note() { return model()->note(); }
    QQuickItem* inPopout(const QString& name)
    {
        return findItem(popup()->property("contentItem").value<QQuickItem*>(), name);
    }
    QQuickItem* area() { return inPopout(QStringLiteral("noteArea")); }

    // Opens the popout of `username` from the row named `row`, its note loaded.
    void openFor(const QString& username, const QString& row = QStringLiteral("leftRow"))
    {
        activateRow(userIdOf(username), row);
        ASSERT_TRUE(waitUntil([&] { return popup()->property("opened").toBool(); }));
        ASSERT_TRUE(waitUntil([&] { return !note()->loading(); }));
    }
    void type(const QString& text)
    {
        area()->forceActiveFocus();
        typeKeys(text);
    }
    bool storeOpen() { return m_app->state().memberPopout.popout().has_value(); }
    QList<QJsonObject> noteSaves() { return requests("PUT", "/api/users/"); }
};

TEST_F(MemberPopoutTest, ItOpensBesideItsRowAndToTheLeftNearTheRightEdge)
{
    openFor("grace");
    QQuickItem* left = item("leftRow");
    EXPECT_EQ(popup()->property("x").toReal(), left->x() + left->width() + 18);
    EXPECT_EQ(popup()->property("y").toReal(), left->y() - 24);
    EXPECT_EQ(model()->label(), "Amazing Grace");
    EXPECT_EQ(model()->username(), "grace");
    EXPECT_EQ(model()->presenceLabel(), "Do not disturb");
    EXPECT_EQ(model()->bannerColor(), "#9B59B6") << "the highest role's colour";
    QStringList roles;
    for (const QVariant& role : model()->roles())
        roles << role.toMap().value("name").toString();
    EXPECT_EQ(roles, QStringList({"Designer", "Helper"}));
    EXPECT_FALSE(inPopout("popoutRolesEmpty")->isVisible());

    QMetaObject::invokeMethod(model(), "close");
    ASSERT_TRUE(waitUntil([&] { return !storeOpen(); }));
    openFor("grace", "rightRow");
    QQuickItem* right = item("rightRow");
    const qreal width = popup()->property("width").toReal();
    EXPECT_EQ(popup()->property("x").toReal(), right->x() - 18 - width);
    EXPECT_LT(popup()->property("x").toReal() + width, right->x());
}

TEST_F(MemberPopoutTest, FourRoleChipsUntilExpandedAndCollapsedAgainForTheNextMember)
{
    openFor("ada");
    EXPECT_EQ(model()->roles().size(), 4);
    EXPECT_EQ(model()->hiddenRoleCount(), 1);
    EXPECT_EQ(model()->roles().first().toMap().value("name").toString(), "Admin");
    click(inPopout("popoutMoreRoles"));
    EXPECT_TRUE(waitUntil([&] { return model()->roles().size() == 5; }));
    EXPECT_EQ(model()->hiddenRoleCount(), 0);

    openFor("oskar");
    EXPECT_FALSE(model()->rolesExpanded());
    EXPECT_TRUE(model()->roles().isEmpty());
    EXPECT_TRUE(inPopout("popoutRolesEmpty")->isVisible());
}

TEST_F(MemberPopoutTest, EscapeSavesTheNoteBeforeThePopoutCloses)
{
    openFor("grace");
    EXPECT_FALSE(area()->property("readOnly").toBool());
    type("  Met at the meetup  ");
    qsizetype savesWhenClosed = -1;
    QObject::connect(&m_app->state().memberPopout, &state::MemberPopoutStore::popoutChanged,
                     [&] { savesWhenClosed = noteSaves().size(); });
    QTest::keyClick(m_window.get(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !storeOpen(); }));
    EXPECT_EQ(savesWhenClosed, 1) << "the save came before the close";
    const QList<QJsonObject> saves = noteSaves();
    ASSERT_EQ(saves.size(), 1);
    EXPECT_EQ(saves.first().value("path").toString(), "/api/users/" + userIdOf("grace") + "/note");
    EXPECT_EQ(saves.first().value("body").toObject().value("content").toString(),
              "Met at the meetup")
        << "sent trimmed";
}

TEST_F(MemberPopoutTest, AScrollElsewhereSavesAndClosesButNotOneOverTheCard)
{
    openFor("grace");
    type("Scrolled away");
    const auto wheelAt = [&](QPointF at) {
        QWheelEvent wheel(at, m_window->mapToGlobal(at), {}, {0, -120}, Qt::NoButton, {},
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(m_window.get(), &wheel);
    };
    const QPointF overCard(popup()->property("x").toReal() + 20,
                           popup()->property("y").toReal() + 20);
    wheelAt(overCard);
    QTest::qWait(50);
    EXPECT_TRUE(storeOpen());
    wheelAt({1000, 700});
    ASSERT_TRUE(waitUntil([&] { return !storeOpen(); }));
    EXPECT_EQ(noteSaves().size(), 1);
}

TEST_F(MemberPopoutTest, AnUnchangedNoteSendsNothing)
{
    openFor("linus");
    area()->forceActiveFocus();
    QTest::keyClick(m_window.get(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !storeOpen(); }));
    EXPECT_TRUE(noteSaves().isEmpty());
}

TEST_F(MemberPopoutTest, TwoTriggersShareOneSave)
{
    openFor("grace");
    type("One save");
    const QString path = "/api/users/" + userIdOf("grace") + "/note";
    ASSERT_EQ(m_service
                  ->control("POST", QStringLiteral("/control/inject"),
                            QJsonObject{{"path", path}, {"method", "PUT"}, {"delayMs", 300}})
                  .status,
              204);
    // Leaving the area saves; closing while that save runs waits for it.
    item("leftRow")->forceActiveFocus();
    EXPECT_TRUE(note()->saving());
    QMetaObject::invokeMethod(model(), "close");
    QMetaObject::invokeMethod(model(), "openFullProfile");
    EXPECT_TRUE(storeOpen()) << "closing waits for the save";
    ASSERT_TRUE(waitUntil([&] { return !storeOpen(); }));
    EXPECT_EQ(noteSaves().size(), 1);
}

TEST_F(MemberPopoutTest, AFailedSaveShowsTheToastAndReturnsToTheSavedText)
{
    openFor("grace");
    type("first");
    note()->save();
    ASSERT_TRUE(waitUntil([&] { return !note()->saving() && note()->savedText() == "first"; }));
    inject("PUT", "/api/users/" + userIdOf("grace") + "/note");
    type(" and more");
    note()->save();
    ASSERT_TRUE(waitUntil([&] { return !note()->saving(); }));
    EXPECT_TRUE(toasted("Private note could not be saved"));
    EXPECT_EQ(note()->text(), "first");
    EXPECT_EQ(area()->property("text").toString(), "first");
}

TEST_F(MemberPopoutTest, TypingWhileASaveRunsIsKeptAndTheAreaWaitsForTheNote)
{
    const QString path = "/api/users/" + userIdOf("grace") + "/note";
    ASSERT_EQ(m_service
                  ->control("POST", QStringLiteral("/control/inject"),
                            QJsonObject{{"path", path}, {"method", "GET"}, {"delayMs", 300}})
                  .status,
              204);
    activateRow(userIdOf("grace"), QStringLiteral("leftRow"));
    ASSERT_TRUE(waitUntil([&] { return popup()->property("opened").toBool(); }));
    ASSERT_TRUE(note()->loading());
    EXPECT_TRUE(area()->property("readOnly").toBool());
    EXPECT_EQ(area()->property("placeholderText").toString(), "Loading note...");
    ASSERT_TRUE(waitUntil([&] { return !note()->loading(); }));
    EXPECT_FALSE(area()->property("readOnly").toBool());
    EXPECT_EQ(area()->property("placeholderText").toString(), "Add a private note for this user");

    ASSERT_EQ(m_service
                  ->control("POST", QStringLiteral("/control/inject"),
                            QJsonObject{{"path", path}, {"method", "PUT"}, {"delayMs", 300}})
                  .status,
              204);
    type("abc");
    note()->save();
    EXPECT_EQ(model()->counterText(), "Saving...");
    type("def");
    ASSERT_TRUE(waitUntil([&] { return !note()->saving(); }));
    EXPECT_EQ(note()->savedText(), "abc");
    EXPECT_EQ(note()->text(), "abcdef") << "the answer does not erase what was typed meanwhile";
    EXPECT_EQ(model()->counterText(), "6/512");
}

TEST_F(MemberPopoutTest, ALongPasteIsCutAt512WholeCharactersAndTheCounterShowsIt)
{
    openFor("grace");
    area()->forceActiveFocus();
    QGuiApplication::clipboard()->setText(QString(2000, QLatin1Char('x')));
    QTest::keySequence(m_window.get(), QKeySequence::Paste);
    ASSERT_TRUE(waitUntil([&] { return note()->length() == 512; }));
    EXPECT_EQ(area()->property("text").toString().size(), 512);
    EXPECT_EQ(textOf("noteCounter"), "512/512");

    // An emoji across the limit is dropped whole, not split.
    QMetaObject::invokeMethod(area(), "selectAll");
    QGuiApplication::clipboard()->setText(QString(511, QLatin1Char('a')) + QStringLiteral("😀😀😀"));
    QTest::keySequence(m_window.get(), QKeySequence::Paste);
    ASSERT_TRUE(waitUntil([&] { return note()->length() == 511; }));
    EXPECT_FALSE(note()->text().back().isHighSurrogate());
    EXPECT_EQ(area()->property("text").toString(), note()->text());
    EXPECT_EQ(model()->counterText(), "511/512");
}

TEST_F(MemberPopoutTest, EmojiRightToLeftCombiningMarksAndNewlinesSurviveSaveAndReload)
{
    const QString written = QStringLiteral(
        "שלום עולם 👋🏽 cafe\u0301\nsecond line\n\nthird 👨‍👩‍👧");
    openFor("grace");
    area()->forceActiveFocus();
    note()->setText(written);
    QMetaObject::invokeMethod(model(), "close");
    ASSERT_TRUE(waitUntil([&] { return !storeOpen(); }));
    ASSERT_EQ(noteSaves().size(), 1);
    EXPECT_EQ(noteSaves().first().value("body").toObject().value("content").toString(), written);

    openFor("grace");
    EXPECT_EQ(note()->text(), written);
    EXPECT_EQ(area()->property("text").toString(), written);
}

} // namespace
