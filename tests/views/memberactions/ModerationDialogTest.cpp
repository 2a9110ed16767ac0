// The kick, timeout and ban dialogs against the real local service: what each request carries,
// what is refused before sending, and that a failure keeps the dialog with its input.

#include "MemberViewsFixture.h"
#include "views/memberactions/MemberMenuModel.h"
#include "views/memberactions/ModerationDialogModel.h"

using namespace parlino;
using parlino::test::waitUntil;
using parlino::views::localDateTimeText;
using parlino::views::MemberMenuModel;
using parlino::views::ModerationDialogModel;

namespace {

class ModerationDialogTest : public parlino::test::MemberViewsFixture
{
protected:
    // A failed ASSERT inside a called function returns only from that function, so these
    // HasFatalFailure checks are what stop start() and show() from running after an earlier step
    // has already failed.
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

    QObject* menu() { return m_window->findChild<QObject*>(QStringLiteral("memberMenu")); }
    QObject* dialog() { return m_window->findChild<QObject*>(QStringLiteral("moderationDialog")); }
    ModerationDialogModel* model()
    {
        // The model is read afresh from the dialog's "model" property on each call, so it reflects
        // whichever model the dialog holds at that moment.
        return dialog()->property("model").value<ModerationDialogModel*>();
    }
    bool dialogOpen() { return dialog()->property("opened").toBool(); }
    // The lookup searches only under the dialog's contentItem, so object names such as
    // "moderationCancel" resolve within the dialog and not elsewhere in the window.
    QQuickItem* inDialog(const QString& name)
    {
        return parlino::test::findItem(dialog()->property("contentItem").value<QQuickItem*>(),
                                       name);
    }

    // Opens the member's menu from their row and picks the entry that opens a dialog.
    void openDialog(const QString& username, const char* entry)
    {
        ASSERT_TRUE(requestMenu(userIdOf(username)));
        // The entry is the object name of a button inside the member menu, for example
        // "menuTimeout", "menuKick" or "menuBan".
        auto* button = menu()->findChild<QQuickItem*>(QString::fromLatin1(entry));
        ASSERT_TRUE(button && button->isVisible()) << entry;
        // Invoking clicked directly skips mouse positioning, so the button's place on screen does
        // not matter.
        QMetaObject::invokeMethod(button, "clicked");
        ASSERT_TRUE(waitUntil([&] { return dialogOpen(); }));
        EXPECT_FALSE(menu()->property("opened").toBool()) << "opening a dialog closes the menu";
    }
    // With tail "/timeout" this gives "/api/servers/<server>/members/<userId>/timeout". With no
    // tail it gives the member resource itself, which the kick test answers on DELETE.
    QString memberPath(const QString& username, const QString& tail = {})
    {
        return "/api/servers/" + m_serverId + "/members/" + userIdOf(username) + tail;
    }
};

// A preset sends durationMinutes with untilUtc null, and the reason is trimmed: "  cool down  "
// goes out as "cool down".
TEST_F(ModerationDialogTest, APresetSendsOnlyMinutesAndACustomEndOnlyItsUtcTime)
{
    openDialog("linus", "menuTimeout");
    EXPECT_EQ(model()->kind(), ModerationDialogModel::Timeout);
    EXPECT_EQ(model()->preset(), "60") << "the dialog opens on one hour";
    EXPECT_EQ(model()->name(), "Linus");
    model()->setPreset("30");
    model()->setReason("  cool down  ");
    model()->submit();
    ASSERT_TRUE(waitUntil([&] { return !dialogOpen(); }));
    // The requests helper filters the service's request log by method and path. Exactly one PUT
    // shows that a single submit sends a single request.
    auto sent = requests("PUT", memberPath("linus", "/timeout"));
    ASSERT_EQ(sent.size(), 1);
    QJsonObject body = sent.first().value("body").toObject();
    EXPECT_EQ(body.value("durationMinutes").toInt(), 30);
    EXPECT_TRUE(body.value("untilUtc").isNull());
    EXPECT_EQ(body.value("reason").toString(), "cool down");
    EXPECT_TRUE(toasted("Timeout was applied to Linus"));

    // Linus is timed out now: clear it, then a custom end.
    QCoro::waitFor(
        [](actions::MemberActions& members, QString server, QString user) -> QCoro::Task<> {
            // The timeout is cleared through the actions layer directly, not through the UI, so
            // the second part starts from a member with no timeout.
            co_await members.clearTimeout(server, user, QStringLiteral("Linus"), true);
        }(m_app->actions().members(), m_serverId, userIdOf("linus")));
    // Clearing the request log here means the next size check counts only the custom submit.
    m_service->control("DELETE", QStringLiteral("/control/requests"));
    openDialog("linus", "menuTimeout");
    model()->setPreset("custom");
    const QDateTime prefilled =
        QDateTime::fromString(model()->customEnd(), QStringLiteral("yyyy-MM-ddTHH:mm"));
    ASSERT_TRUE(prefilled.isValid()) << model()->customEnd().toStdString();
    EXPECT_NEAR(QDateTime::currentDateTime().secsTo(prefilled), 3600, 120);
    const QDateTime end = QDateTime::currentDateTime().addSecs(2 * 3600);
    model()->setCustomEnd(localDateTimeText(end));
    model()->submit();
    ASSERT_TRUE(waitUntil([&] { return !dialogOpen(); }));
    sent = requests("PUT", memberPath("linus", "/timeout"));
    ASSERT_EQ(sent.size(), 1);
    body = sent.first().value("body").toObject();
    // A custom end sends no minutes, and the reason left empty this time goes out as null.
    EXPECT_TRUE(body.value("durationMinutes").isNull());
    EXPECT_TRUE(body.value("reason").isNull());
    const QString until = body.value("untilUtc").toString();
    EXPECT_TRUE(until.endsWith('Z')) << until.toStdString();
    // The minute format drops the seconds, so the expected value is re-parsed from the same text
    // before converting to UTC. For example, 14:37:52 local becomes 14:37 local, which is then
    // compared in UTC.
    const QDateTime minute =
        QDateTime::fromString(localDateTimeText(end), QStringLiteral("yyyy-MM-ddTHH:mm"));
    EXPECT_EQ(QDateTime::fromString(until, Qt::ISODateWithMs), minute.toUTC());
}

TEST_F(ModerationDialogTest, ACustomEndInThePastIsRefusedAndNothingIsSent)
{
    openDialog("linus", "menuTimeout");
    model()->setPreset("custom");
    // An end one minute in the past is refused with a toast and leaves the dialog open.
    model()->setCustomEnd(localDateTimeText(QDateTime::currentDateTime().addSecs(-60)));
    model()->submit();
    EXPECT_TRUE(toasted("Choose a valid timeout duration."));
    EXPECT_TRUE(dialogOpen());
    model()->setCustomEnd("tomorrow at noon");
    model()->submit();
    // The 100 ms wait gives any request time to reach the log before checking that it is empty;
    // unparseable text must be refused as well.
    QTest::qWait(100);
    EXPECT_TRUE(requests("PUT", memberPath("linus", "/timeout")).isEmpty());
    EXPECT_TRUE(dialogOpen());
    EXPECT_EQ(model()->customEnd(), "tomorrow at noon") << "the input stays";
}

TEST_F(ModerationDialogTest, AFailedKickKeepsTheDialogAndCancelWaitsWhileBusy)
{
    openDialog("linus", "menuKick");
    EXPECT_EQ(model()->kind(), ModerationDialogModel::Kick);
    // The DELETE on the member path is answered 500 after 300 ms. The delay keeps the model busy
    // long enough to try Cancel and Escape in between.
    ASSERT_EQ(m_service
                  ->control("POST", QStringLiteral("/control/inject"),
                            QJsonObject{{"path", memberPath("linus")},
                                        {"method", "DELETE"},
                                        {"status", 500},
                                        {"delayMs", 300}})
                  .status,
              204);
    model()->submit();
    EXPECT_TRUE(model()->busy());
    // While busy, the confirm button's text switches to the progress label.
    EXPECT_EQ(inDialog("moderationConfirm")->property("text").toString(), "Removing...");
    QMetaObject::invokeMethod(inDialog("moderationCancel"), "clicked");
    QTest::keyClick(m_window.get(), Qt::Key_Escape);
    EXPECT_TRUE(dialogOpen()) << "busy: Cancel and Escape are ignored";
    ASSERT_TRUE(waitUntil([&] { return !model()->busy(); }));
    EXPECT_TRUE(dialogOpen());
    EXPECT_TRUE(toasted("The member could not be removed from the server."));
    // The member still resolves to an id, so the failed kick removed nobody.
    EXPECT_FALSE(userIdOf("linus").isEmpty());

    QMetaObject::invokeMethod(inDialog("moderationCancel"), "clicked");
    EXPECT_TRUE(waitUntil([&] { return !dialogOpen(); }));
}

TEST_F(ModerationDialogTest, AFailedBanKeepsTheDialogWithItsReason)
{
    openDialog("grace", "menuBan");
    EXPECT_EQ(model()->kind(), ModerationDialogModel::Ban);
    const QString banPath = memberPath("grace", "/ban");
    // The first PUT to the ban path fails with 500; the later submit shows the following one
    // succeeds.
    inject("PUT", banPath, 500, {}, 1);
    model()->setReason("Spam links");
    model()->submit();
    ASSERT_TRUE(waitUntil([&] { return toasted("The ban could not be applied."); }));
    ASSERT_TRUE(waitUntil([&] { return !model()->busy(); })) << "busy until the reload ends";
    EXPECT_TRUE(dialogOpen());
    EXPECT_EQ(model()->reason(), "Spam links");
    EXPECT_EQ(inDialog("moderationReason")->property("text").toString(), "Spam links");

    // Then it goes through: the member leaves the list and the dialog closes.
    model()->submit();
    ASSERT_TRUE(waitUntil([&] { return !dialogOpen(); }));
    EXPECT_TRUE(toasted("Amazing Grace was banned from the server"));
    const auto sent = requests("PUT", banPath);
    // Two PUTs are expected: the failed one and the one that went through. The last carries the
    // kept reason and isActive true.
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent.last().value("body").toObject().value("reason").toString(), "Spam links");
    EXPECT_TRUE(sent.last().value("body").toObject().value("isActive").toBool());
    EXPECT_TRUE(waitUntil([&] { return userIdOf("grace").isEmpty(); }));
}

TEST_F(ModerationDialogTest, AnOverLongReasonGetsItsOwnMessageAndStays)
{
    openDialog("grace", "menuBan");
    // 501 characters is one more than the 500 the message names.
    const QString reason(501, QLatin1Char('r'));
    model()->setReason(reason);
    model()->submit();
    // The request is still sent, once. The length message therefore arrives after the answer and
    // differs from the general ban failure toast.
    ASSERT_TRUE(waitUntil([&] {
        return !model()->busy() && requests("PUT", memberPath("grace", "/ban")).size() == 1;
    }));
    EXPECT_TRUE(
        waitUntil([&] { return toasted("The reason can be at most 500 characters long."); }));
    EXPECT_TRUE(dialogOpen());
    EXPECT_EQ(model()->reason(), reason);
}

} // namespace
