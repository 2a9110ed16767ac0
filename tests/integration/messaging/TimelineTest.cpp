// The timeline of a text channel: pages, jumps, read reports, live messages and what a message
// offers, in the running client against the local service.

#include "MessagingFixture.h"
#include "views/timeline/TimelineModel.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace parlino;
using parlino::test::waitUntil;
using views::MessageListModel;
using views::TimelineModel;

namespace {

QString idAt(const MessageListModel& model, int row)
{
    return model.data(model.index(row), MessageListModel::IdRole).toString();
}
QString contentAt(const MessageListModel& model, int row)
{
    return model.data(model.index(row), MessageListModel::ContentRole).toString();
}

class TimelineTest : public test::MessagingFixture
{
protected:
    std::unique_ptr<TimelineModel> open(const QString& channelId)
    {
        auto timeline = std::make_unique<TimelineModel>(views());
        timeline->setChannelId(channelId);
        EXPECT_TRUE(waitUntil(
            [&] { return !timeline->loading() && timeline->messages()->rowCount() > 0; }, 10000));
        return timeline;
    }
    int rowOf(TimelineModel& timeline, const QString& content)
    {
        for (int row = 0; row < timeline.messages()->rowCount(); ++row) {
            if (contentAt(*timeline.messages(), row) == content)
                return row;
        }
        return -1;
    }
};

TEST_F(TimelineTest, NewestPageFirstThenOneOlderPageAtATime)
{
    auto timeline = open(general);
    EXPECT_EQ(timeline->messages()->rowCount(), 50);
    EXPECT_TRUE(timeline->hasMore());
    const QString firstBefore = idAt(*timeline->messages(), 0);

    clearRecorded();
    timeline->loadOlder();
    // A second wish while the page is on its way sends nothing more.
    timeline->loadOlder();
    ASSERT_TRUE(waitUntil([&] { return !timeline->loading(); }, 10000));
    EXPECT_EQ(countRecorded("GET", "/channels/" + general + "/messages"), 1);
    const int rows = timeline->messages()->rowCount();
    EXPECT_GT(rows, 50);
    EXPECT_EQ(idAt(*timeline->messages(), rows - 50), firstBefore);

    // Paging to the start ends paging.
    while (timeline->hasMore()) {
        timeline->loadOlder();
        ASSERT_TRUE(waitUntil([&] { return !timeline->loading(); }, 10000));
    }
    EXPECT_EQ(contentAt(*timeline->messages(), 0), "Earlier note 1 from the archive");
}

TEST_F(TimelineTest, AFailedPageKeepsWhatWasListed)
{
    auto timeline = open(general);
    inject(
        {{"path", "/api/channels/" + general + "/messages"}, {"method", "GET"}, {"status", 500}});
    timeline->loadOlder();
    ASSERT_TRUE(waitUntil([&] { return !timeline->loading(); }, 10000));
    EXPECT_EQ(timeline->messages()->rowCount(), 50);
    EXPECT_TRUE(timeline->hasMore());
}

TEST_F(TimelineTest, ReadReportsAreOneAtATimeAndOnlyTheNewestWaitingOneFollows)
{
    auto timeline = open(general);
    auto ada = signedIn("ada");
    inject({{"path", "/api/channels/" + general + "/read-state"},
            {"method", "PUT"},
            {"delayMs", 800},
            {"times", 10}});
    clearRecorded();
    // Three new messages while the reader sits at the bottom.
    timeline->setAtBottom(true);
    for (const char* text : {"one", "two", "three"})
        postAs(*ada, general, text);
    ASSERT_TRUE(waitUntil([&] { return rowOf(*timeline, "three") >= 0; }, 10000));
    ASSERT_TRUE(waitUntil(
        [&] {
            return state().readState.marks(general).lastReadMessageId ==
                   idAt(*timeline->messages(), timeline->messages()->rowCount() - 1);
        },
        10000));
    // The first report went out at once; of those arriving meanwhile only the newest followed.
    EXPECT_LE(countRecorded("PUT", "/channels/" + general + "/read-state"), 2);
    EXPECT_EQ(state().readState.count(general), 0);
}

TEST_F(TimelineTest, NewMessagesWhileScrolledUpCountAsUnread)
{
    auto timeline = open(general);
    auto ada = signedIn("ada");
    QSignalSpy follow(timeline.get(), &TimelineModel::followBottom);
    timeline->setAtBottom(false);
    postAs(*ada, general, "while you were away");
    ASSERT_TRUE(waitUntil([&] { return rowOf(*timeline, "while you were away") >= 0; }, 10000));
    EXPECT_EQ(follow.count(), 0);
    EXPECT_EQ(state().readState.count(general), 1);
    const int row = rowOf(*timeline, "while you were away");
    EXPECT_TRUE(timeline->messages()
                    ->data(timeline->messages()->index(row), MessageListModel::UnreadRole)
                    .toBool());

    timeline->setAtBottom(true);
    postAs(*ada, general, "and now");
    ASSERT_TRUE(waitUntil([&] { return rowOf(*timeline, "and now") >= 0; }, 10000));
    EXPECT_EQ(follow.count(), 1);
}

TEST_F(TimelineTest, AJumpShowsItsWindowAndHighlightsTheTarget)
{
    auto timeline = open(general);
    // An archived message far before the newest page.
    while (timeline->hasMore()) {
        timeline->loadOlder();
        ASSERT_TRUE(waitUntil([&] { return !timeline->loading(); }, 10000));
    }
    const QString target = idAt(*timeline->messages(), 10);
    timeline.reset();

    state().messages.queueJumpTarget(
        {*state().servers.activeServerId(), general, target, state::JumpSource::Notification});
    auto jumped = std::make_unique<TimelineModel>(views());
    jumped->setChannelId(general);
    ASSERT_TRUE(waitUntil([&] { return jumped->highlightedId() == target; }, 10000));
    EXPECT_GE(jumped->highlightedRow(), 0);
    EXPECT_LE(jumped->messages()->rowCount(), 51);
    EXPECT_FALSE(state().messages.pendingJumpTarget());
    jumped->highlightShown();
    EXPECT_FALSE(jumped->jumpLoading());
    ASSERT_TRUE(waitUntil([&] { return jumped->highlightedId().isEmpty(); }, 5000));
}

TEST_F(TimelineTest, AFailedJumpShowsTheNewestPageWithoutAHighlight)
{
    auto timeline = open(general);
    const QString newest = idAt(*timeline->messages(), timeline->messages()->rowCount() - 1);
    inject(
        {{"path", "/api/channels/" + general + "/messages/*"}, {"method", "GET"}, {"status", 500}});
    QSignalSpy toEnd(timeline.get(), &TimelineModel::scrollToEnd);
    state().messages.queueJumpTarget(
        {*state().servers.activeServerId(), general, "missing", state::JumpSource::Notification});
    ASSERT_TRUE(waitUntil(
        [&] { return !state().messages.pendingJumpTarget() && !timeline->loading(); }, 10000));
    EXPECT_TRUE(timeline->highlightedId().isEmpty());
    // The reader is taken to the end of that page.
    EXPECT_EQ(toEnd.count(), 1);
    EXPECT_EQ(idAt(*timeline->messages(), timeline->messages()->rowCount() - 1), newest);
}

TEST_F(TimelineTest, EditingOwnMessages)
{
    auto timeline = open(general);
    const int row = rowOf(*timeline, "Not yet, will do.");
    ASSERT_GE(row, 0);
    const QString id = idAt(*timeline->messages(), row);
    QSignalSpy closed(timeline.get(), &TimelineModel::editClosed);

    // Unchanged: closes without a request.
    clearRecorded();
    timeline->saveEdit(id, "  Not yet, will do.  ");
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(countRecorded("PATCH", "/channels/" + general + "/messages/" + id), 0);

    // A failure keeps the edit open and says so.
    inject({{"path", "/api/channels/" + general + "/messages/" + id},
            {"method", "PATCH"},
            {"status", 500},
            {"times", 1}});
    timeline->saveEdit(id, "Changed my mind");
    ASSERT_TRUE(waitUntil([&] { return toastTexts().contains("The message could not be edited."); },
                          10000));
    EXPECT_EQ(closed.count(), 1);

    timeline->saveEdit(id, "Read it now");
    ASSERT_TRUE(waitUntil([&] { return closed.count() == 2; }, 10000));
    EXPECT_EQ(contentAt(*timeline->messages(), rowOf(*timeline, "Read it now")), "Read it now");
    EXPECT_TRUE(timeline->messages()
                    ->data(timeline->messages()->index(rowOf(*timeline, "Read it now")),
                           MessageListModel::EditedAtRole)
                    .isValid());
}

TEST_F(TimelineTest, PinDeleteAndReport)
{
    auto timeline = open(general);
    ASSERT_TRUE(timeline->canManageMessages());
    const QString adas = idAt(*timeline->messages(), rowOf(*timeline, "Notes from today"));
    QSignalSpy pinned(timeline.get(), &TimelineModel::pinChanged);
    timeline->togglePin(adas);
    ASSERT_TRUE(waitUntil([&] { return pinned.count() == 1; }, 10000));
    EXPECT_TRUE(state().messages.message(general, adas)->pinnedAt.has_value());
    EXPECT_TRUE(toastTexts().contains("Message pinned"));

    // A failed unpin leaves the pin and says why.
    inject({{"path", "/api/channels/" + general + "/messages/" + adas + "/pin"}, {"status", 500}});
    timeline->togglePin(adas);
    ASSERT_TRUE(waitUntil([&] { return timeline->pinsInFlight().isEmpty(); }, 10000));
    EXPECT_TRUE(state().messages.message(general, adas)->pinnedAt.has_value());

    QSignalSpy reported(timeline.get(), &TimelineModel::reportFinished);
    timeline->report(adas, "  spam  ");
    ASSERT_TRUE(waitUntil([&] { return reported.count() == 1; }, 10000));
    EXPECT_TRUE(reported.at(0).at(1).toBool());
    // A second report of the same message: already reported, and the dialog closes.
    timeline->report(adas, "");
    ASSERT_TRUE(waitUntil([&] { return reported.count() == 2; }, 10000));
    EXPECT_TRUE(reported.at(1).at(1).toBool());
    EXPECT_TRUE(toastTexts().contains("You already reported this message"));

    const QString own = idAt(*timeline->messages(), rowOf(*timeline, "Not yet, will do."));
    inject({{"path", "/api/channels/" + general + "/messages/" + own},
            {"method", "DELETE"},
            {"status", 500},
            {"times", 1}});
    timeline->remove(own);
    ASSERT_TRUE(waitUntil([&] { return toastTexts().size() >= 3; }, 10000));
    EXPECT_GE(rowOf(*timeline, "Not yet, will do."), 0);
    timeline->remove(own);
    ASSERT_TRUE(waitUntil([&] { return rowOf(*timeline, "Not yet, will do.") < 0; }, 10000));
}

TEST_F(TimelineTest, ReplyTargetsAndSnippets)
{
    auto timeline = open(general);
    const int row = rowOf(*timeline, "Not yet, will do.");
    const QVariant replyTo =
        timeline->messages()->data(timeline->messages()->index(row), MessageListModel::ReplyToRole);
    EXPECT_EQ(timeline->replySnippet(replyTo),
              "Has anyone read https://parlino.invalid/blog/welcome yet?");

    timeline->reply(idAt(*timeline->messages(), row));
    ASSERT_TRUE(state().messages.replyTarget(general).has_value());
    EXPECT_EQ(state().messages.replyTarget(general)->id, idAt(*timeline->messages(), row));
}

TEST_F(TimelineTest, SavingAnAttachmentWritesItsBytesWhereTheUserChose)
{
    auto timeline = open(general);
    const int row = rowOf(*timeline, "Notes from today");
    ASSERT_GE(row, 0);
    const QString id = idAt(*timeline->messages(), row);
    const QVariantList attachments =
        timeline->messages()
            ->data(timeline->messages()->index(row), MessageListModel::AttachmentsRole)
            .toList();
    ASSERT_EQ(attachments.size(), 1);
    const QString attachmentId = attachments.at(0).toMap().value("id").toString();

    // Cancelled: no file, no toast.
    saveDialog.cancel();
    QSignalSpy saving(timeline.get(), &TimelineModel::savingChanged);
    timeline->saveAttachment(id, attachmentId);
    ASSERT_TRUE(waitUntil([&] { return saving.count() == 2; }, 10000));
    EXPECT_TRUE(toastTexts().isEmpty());

    QTemporaryDir folder;
    saveDialog.chooseFolder(folder.path());
    timeline->saveAttachment(id, attachmentId);
    ASSERT_TRUE(waitUntil([&] { return saving.count() == 4; }, 10000));
    QFile saved(folder.filePath("notes.txt"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("Meeting notes\n- ship the client\n"));
    EXPECT_TRUE(toastTexts().contains("File saved"));
}

TEST(TimelineSizes, AttachmentSizesReadInBytesKilobytesAndMegabytes)
{
    EXPECT_EQ(TimelineModel::sizeText(1023), "1023 B");
    EXPECT_EQ(TimelineModel::sizeText(1024), "1.0 KB");
    EXPECT_EQ(TimelineModel::sizeText(1048575), "1024.0 KB");
    EXPECT_EQ(TimelineModel::sizeText(1048576), "1.0 MB");
    EXPECT_EQ(TimelineModel::sizeText(26214400), "25.0 MB");
}

} // namespace
