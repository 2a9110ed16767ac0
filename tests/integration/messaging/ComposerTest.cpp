// The composer in the running client: sending, replies, slash commands, link previews and
// attachments, against the local service.

#include "MessagingFixture.h"
#include "views/composer/ComposerModel.h"
#include "views/timeline/TimelineModel.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace parlino;
using parlino::test::waitUntil;
using views::ComposerModel;
using views::MessageListModel;
using views::TimelineModel;

namespace {

class ComposerTest : public test::MessagingFixture
{
protected:
    void SetUp() override
    {
        test::MessagingFixture::SetUp();
        if (HasFatalFailure())
            return;
        timeline = std::make_unique<TimelineModel>(views());
        timeline->setChannelId(general);
        ASSERT_TRUE(waitUntil([&] { return timeline->messages()->rowCount() > 0; }, 10000));
        composer = std::make_unique<ComposerModel>(views());
        composer->setChannelId(general);
        ASSERT_TRUE(
            waitUntil([&] { return !state().servers.commands(serverId()).isEmpty(); }, 10000));
    }
    QString serverId() const { return *state().servers.activeServerId(); }
    // The newest listed message once it holds `content`.
    const service::MessageFields* arrived(const QString& content)
    {
        const service::MessageFields* found = nullptr;
        waitUntil(
            [&] {
                const auto& messages = state().messages;
                const qsizetype count = messages.messageCount(general);
                for (qsizetype row = count - 1; row >= 0 && row >= count - 5; --row) {
                    if (messages.messageAt(general, row).content == content) {
                        found = &messages.messageAt(general, row);
                        return true;
                    }
                }
                return false;
            },
            10000);
        return found;
    }
    void type(const QString& text) { composer->textEdited(text, int(text.size())); }
    void sendAndWait(const QString& text)
    {
        type(text);
        composer->send(text, text);
        ASSERT_TRUE(waitUntil([&] { return !composer->sending(); }, 10000));
    }

    std::unique_ptr<TimelineModel> timeline;
    std::unique_ptr<ComposerModel> composer;
};

TEST_F(ComposerTest, ARepliedMessageArrivesLiveAndTheComposerStartsOver)
{
    const QString target = timeline->messages()
                               ->data(timeline->messages()->index(0), MessageListModel::IdRole)
                               .toString();
    timeline->reply(target);
    EXPECT_TRUE(composer->replying());
    QSignalSpy reset(composer.get(), &ComposerModel::textReset);
    sendAndWait("Answering that");
    const auto* message = arrived("Answering that");
    ASSERT_TRUE(message);
    ASSERT_TRUE(message->replyTo.has_value());
    EXPECT_FALSE(composer->replying());
    ASSERT_EQ(reset.count(), 1);
    EXPECT_EQ(reset.at(0).at(0).toString(), "");
}

TEST_F(ComposerTest, AFailedSendPutsTheTextBack)
{
    inject(
        {{"path", "/api/channels/" + general + "/messages"}, {"method", "POST"}, {"status", 500}});
    QSignalSpy reset(composer.get(), &ComposerModel::textReset);
    const QString encoded = "Hi <@00000000-0000-0000-0000-000000000001>";
    type("Hi @someone");
    composer->send(encoded, "Hi @someone");
    ASSERT_TRUE(waitUntil([&] { return !composer->sending(); }, 10000));
    ASSERT_EQ(reset.count(), 1);
    EXPECT_EQ(reset.at(0).at(0).toString(), encoded);
    EXPECT_TRUE(toastTexts().contains("The message could not be sent"));
}

TEST_F(ComposerTest, TheServiceRefusingAHugeMessageKeepsTheText)
{
    QSignalSpy reset(composer.get(), &ComposerModel::textReset);
    const QString huge(1 << 20, QChar(u'x'));
    type(huge);
    composer->send(huge, huge);
    ASSERT_TRUE(waitUntil([&] { return !composer->sending(); }, 20000));
    ASSERT_EQ(reset.count(), 1);
    EXPECT_EQ(reset.at(0).at(0).toString().size(), huge.size());
}

TEST_F(ComposerTest, ACommandTwoBotsShareNeedsAPick)
{
    clearRecorded();
    type("/roll 2d6");
    composer->send("/roll 2d6", "/roll 2d6");
    EXPECT_TRUE(toastTexts().contains(
        "This command is registered by more than one bot. Pick a bot from the list and try "
        "again."));
    EXPECT_FALSE(composer->sending());

    // Pick one from the suggestions: caret inside the command word.
    composer->textEdited("/roll 2d6", 3);
    const QVariantList suggestions = composer->commandSuggestions();
    ASSERT_EQ(suggestions.size(), 2);
    QSignalSpy replaced(composer.get(), &ComposerModel::textReplaced);
    composer->applyCommand(1);
    ASSERT_EQ(replaced.count(), 1);
    EXPECT_EQ(replaced.at(0).at(0).toString(), "/roll 2d6");
    composer->textEdited("/roll 2d6", 6);
    ASSERT_TRUE(composer->resolvedCommand().has_value());
    EXPECT_EQ(composer->resolvedCommand()->id, suggestions.at(1).toMap().value("id").toString());
    composer->send("/roll 2d6", "/roll 2d6");
    ASSERT_TRUE(waitUntil([&] { return !composer->sending(); }, 10000));
    EXPECT_EQ(countRecorded("POST", "/channels/" + general + "/interactions/commands"), 1);
    EXPECT_EQ(countRecorded("POST", "/channels/" + general + "/messages"), 0);
}

TEST_F(ComposerTest, ACommandWhileReplyingIsRefused)
{
    timeline->reply(timeline->messages()
                        ->data(timeline->messages()->index(0), MessageListModel::IdRole)
                        .toString());
    composer->textEdited("/echo hi", 5);
    composer->applyCommand(0);
    composer->textEdited("/echo hi", 8);
    clearRecorded();
    composer->send("/echo hi", "/echo hi");
    EXPECT_TRUE(toastTexts().contains(
        "Slash commands cannot currently be used together with attachments or replies."));
    // Nothing is sent; the timeline's own reads (read reports) may still go out meanwhile.
    for (const QJsonValue& request : recorded())
        EXPECT_NE(request.toObject().value("method").toString(), "POST")
            << request.toObject().value("path").toString().toStdString();
}

TEST_F(ComposerTest, TheFirstLinksPreviewGoesWithTheMessageUnlessDismissed)
{
    type("look https://example.com/ here");
    ASSERT_TRUE(waitUntil([&] { return composer->previewVisible() && !composer->previewLoading(); },
                          10000));
    EXPECT_EQ(composer->preview().value("title"), "Example Domain");
    composer->send("look https://example.com/ here", "look https://example.com/ here");
    const auto* withPreview = arrived("look https://example.com/ here");
    ASSERT_TRUE(withPreview);
    EXPECT_TRUE(withPreview->linkPreview.has_value());

    type("again https://example.com/");
    ASSERT_TRUE(waitUntil([&] { return composer->previewVisible() && !composer->previewLoading(); },
                          10000));
    composer->dismissPreview();
    EXPECT_FALSE(composer->previewVisible());
    composer->send("again https://example.com/", "again https://example.com/");
    const auto* dismissed = arrived("again https://example.com/");
    ASSERT_TRUE(dismissed);
    EXPECT_FALSE(dismissed->linkPreview.has_value());
}

TEST_F(ComposerTest, AttachmentsGoUpInOrderAndAFailedSendDoesNotUploadAgain)
{
    QTemporaryDir dir;
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return QUrl::fromLocalFile(file.fileName());
    };
    composer->addFiles({write("first.txt", "one"), write("second.txt", "two two")});
    ASSERT_EQ(composer->attachments()->rowCount(), 2);

    // A refused upload session marks that file and stops the send.
    inject({{"path", "/api/channels/" + general + "/messages/attachments/upload-session"},
            {"method", "POST"},
            {"status", 500},
            {"times", 1}});
    composer->send("", "");
    ASSERT_TRUE(waitUntil([&] { return !composer->sending(); }, 10000));
    EXPECT_EQ(composer->attachments()->items().at(0).status,
              views::PendingAttachment::Status::Error);
    EXPECT_TRUE(toastTexts().contains("The file could not be uploaded"));

    // Both go up, then the message is refused: the files keep their keys.
    inject({{"path", "/api/channels/" + general + "/messages"},
            {"method", "POST"},
            {"status", 500},
            {"times", 1}});
    composer->send("", "");
    ASSERT_TRUE(waitUntil([&] { return !composer->sending(); }, 10000));
    EXPECT_TRUE(toastTexts().contains("The message could not be sent"));
    EXPECT_EQ(composer->attachments()->items().at(1).status,
              views::PendingAttachment::Status::Uploaded);

    // The retry sends the message only.
    clearRecorded();
    composer->send("", "");
    ASSERT_TRUE(waitUntil([&] { return !composer->sending(); }, 10000));
    EXPECT_EQ(
        countRecorded("POST", "/channels/" + general + "/messages/attachments/upload-session"), 0);
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto& messages = state().messages;
            const qsizetype count = messages.messageCount(general);
            return count > 0 && messages.messageAt(general, count - 1).attachments.size() == 2;
        },
        10000));
    const auto& last =
        state().messages.messageAt(general, state().messages.messageCount(general) - 1);
    EXPECT_EQ(last.attachments.at(0).fileName, "first.txt");
    EXPECT_EQ(last.attachments.at(1).fileName, "second.txt");
    EXPECT_EQ(composer->attachments()->rowCount(), 0);
}

} // namespace
