// messageApi, linkPreviewApi and notificationApi against the service: a conversation in a
// server's text channel from the sender's and the mentioned member's side.

#include "ClientHarness.h"
#include "service/rest/LinkPreviewApi.h"
#include "service/rest/MessageApi.h"
#include "service/rest/NotificationApi.h"
#include "service/rest/ServerApi.h"

#include <QEventLoop>
#include <QJsonObject>
#include <QNetworkReply>
#include <QTimer>

namespace parlino::test {
namespace {

using namespace parlino::service;

// Each test signs in demo and ada on a fresh service and finds the id of the general channel in
// the server named Parlino Lounge.
class MessageRoundTripTest : public ServiceFixture
{
protected:
    void SetUp() override
    {
        ServiceFixture::SetUp();
        demo = signedIn("demo");
        ada = signedIn("ada");
        const QList<Server> servers = PARLINO_OK(sync(serverApi::getAll(demo->api)));
        const auto lounge = std::find_if(servers.begin(), servers.end(), [](const Server& s) {
            return s.name == "Parlino Lounge";
        });
        ASSERT_NE(lounge, servers.end());
        // Channels are matched by name. If none is called general, the id stays empty and the
        // assert below stops setup.
        for (const Channel& c : PARLINO_OK(sync(serverApi::getChannels(demo->api, lounge->id)))) {
            if (c.name == "general")
                general = c.id;
        }
        ASSERT_FALSE(general.isEmpty());
    }

    // The channel's newest page as that client sees it, ordered oldest first, so last() is the
    // most recent message.
    QList<ChannelMessage> history(TestClient& client)
    {
        return PARLINO_OK(sync(messageApi::getMessages(client.api, general))).messages;
    }

    // Waits up to ten seconds for a GET and returns the body read by then, which is empty if the
    // wait ran out.
    static QByteArray download(QNetworkAccessManager& network, const QString& url)
    {
        std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(url))));
        QEventLoop loop;
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        return reply->readAll();
    }

    std::unique_ptr<TestClient> demo;
    std::unique_ptr<TestClient> ada;
    QString general;
};

TEST_F(MessageRoundTripTest, SendMentionReplyEditReactPinSearchDelete)
{
    ApiClient& api = demo->api;
    const QString me = demo->currentUserId();
    const QString adaId = ada->currentUserId();

    // The first history read. The reply and the later checks refer to messages found on this page.
    const ChannelMessagePage seeded = PARLINO_OK(sync(messageApi::getMessages(api, general)));
    // The newest page of a channel with a longer history.
    ASSERT_EQ(seeded.messages.size(), 50);
    EXPECT_TRUE(seeded.hasMore);
    EXPECT_EQ(seeded.oldestId, seeded.messages.first().id);
    // Finds the seeded welcome message. The two messages after it are a message and a reply to
    // that message, checked below.
    qsizetype at = 0;
    while (at < seeded.messages.size() && !seeded.messages[at].content.startsWith("Welcome"))
        ++at;
    // The welcome message and the two that follow must all be on this page.
    ASSERT_LT(at + 2, seeded.messages.size());
    const ChannelMessage welcome = seeded.messages[at];
    EXPECT_EQ(welcome.channelId, general);
    EXPECT_EQ(welcome.authorId, adaId);
    EXPECT_EQ(welcome.authorDisplayName, "Ada Lovelace");
    EXPECT_EQ(welcome.authorUsername, "ada");
    EXPECT_TRUE(welcome.content.startsWith("Welcome to the lounge, <@" + me + ">"));
    ASSERT_EQ(welcome.reactions.size(), 1);
    EXPECT_EQ(welcome.reactions[0].unicodeEmoji, "👋");
    // Two members reacted with the wave, and neither is the demo account, so reactedByCurrentUser
    // is false.
    EXPECT_EQ(welcome.reactions[0].count, 2);
    EXPECT_FALSE(welcome.reactions[0].reactedByCurrentUser);
    const ChannelMessage& linked = seeded.messages[at + 1];
    EXPECT_FALSE(linked.replyTo.has_value());
    const ChannelMessage& answer = seeded.messages[at + 2];
    ASSERT_TRUE(answer.replyTo.has_value());
    EXPECT_EQ(answer.replyTo->authorId, linked.authorId);
    EXPECT_EQ(answer.replyTo->content, linked.content);

    // Ada already has notifications from her conversations.
    auto unread = [](TestClient& client) {
        return PARLINO_OK(sync(notificationApi::getUnreadCount(client.api)))
            .toObject()
            .value("unreadCount")
            .toInt();
    };
    // A baseline taken before sending, since the seed already leaves Ada with unread
    // notifications.
    const int adaUnread = unread(*ada);
    // And tags in #general already, if the demo mentions one of her roles there.
    auto generalTags = [&](const notificationApi::CenterAnswers& center) {
        for (const QJsonValue& entry :
             center.channelTagCounts.toObject().value("channelTagCounts").toArray()) {
            if (entry.toObject().value("channelId").toString() == general)
                return entry.toObject().value("count").toInt();
        }
        return 0;
    };
    const int adaGeneralTags = generalTags(PARLINO_OK(sync(notificationApi::getCenter(ada->api))));

    // Send a reply that mentions Ada: the answer is not read, the history shows it.
    clearRecorded();
    // The send fields are content, reply target, attachments, link preview and the suppress flag.
    // Here the message replies to the welcome and has no extras.
    PARLINO_OK(sync(messageApi::send(
        api, general, {"Thanks <@" + adaId + ">, glad to be here", welcome.id, {}, {}, false})));
    // Empty attachments go out as an empty array. A missing preview and a false suppress flag are
    // left out of the body.
    const QJsonObject sentBody = recorded().first().toObject().value("body").toObject();
    EXPECT_EQ(sentBody.value("replyToMessageId").toString(), welcome.id);
    EXPECT_TRUE(sentBody.value("attachments").toArray().isEmpty());
    EXPECT_FALSE(sentBody.contains("linkPreview"));
    EXPECT_FALSE(sentBody.contains("suppressLinkPreview"));
    // The send's answer is not read. The newest message in the history is the one just sent.
    ChannelMessage mine = history(*demo).last();
    EXPECT_EQ(mine.authorId, me);
    EXPECT_EQ(mine.content, "Thanks <@" + adaId + ">, glad to be here");
    ASSERT_TRUE(mine.replyTo.has_value());
    EXPECT_EQ(mine.replyTo->authorId, adaId);
    EXPECT_EQ(mine.replyTo->authorDisplayName, "Ada Lovelace");
    EXPECT_FALSE(mine.replyTo->isDeleted);
    EXPECT_FALSE(mine.editedAt.has_value());

    // Ada's side: one notification for the mention (the reply to her adds no second one).
    const notificationApi::CenterAnswers center =
        PARLINO_OK(sync(notificationApi::getCenter(ada->api)));
    const QJsonArray notifications = center.notifications.toArray();
    // Exactly one new notification, for the mention. It is first in the list and counts as unread.
    ASSERT_EQ(notifications.size(), adaUnread + 1);
    const QJsonObject tag = notifications[0].toObject();
    EXPECT_EQ(tag.value("type").toString(), "user_tagged") << "newest first";
    EXPECT_EQ(tag.value("channelId").toString(), general);
    EXPECT_EQ(tag.value("messageId").toString(), mine.id);
    EXPECT_EQ(tag.value("actor").toObject().value("userId").toString(), me);
    EXPECT_FALSE(tag.value("isRead").toBool());
    EXPECT_EQ(center.unreadCount.toObject().value("unreadCount").toInt(), adaUnread + 1);
    EXPECT_EQ(generalTags(center), adaGeneralTags + 1);
    PARLINO_OK(sync(notificationApi::markChannelAsRead(ada->api, general)));
    // Reading #general clears every tag there, the new one and any the demo left.
    EXPECT_EQ(unread(*ada), adaUnread - adaGeneralTags);
    // Keeps the conversation of the last notification that has one. Marking that conversation read
    // must bring Ada below her starting count.
    QString conversationId;
    for (const QJsonValue& n : notifications) {
        if (n.toObject().contains("conversationId"))
            conversationId = n.toObject().value("conversationId").toString();
    }
    ASSERT_FALSE(conversationId.isEmpty());
    PARLINO_OK(sync(notificationApi::markConversationAsRead(ada->api, conversationId)));
    EXPECT_LT(unread(*ada), adaUnread);
    // By id and all at once, on the demo account's seeded notifications.
    const QJsonArray demoNotifications =
        PARLINO_OK(sync(notificationApi::getNotifications(api))).toArray();
    // At least two are needed, so one can be marked by id and the rest by markAllAsRead.
    ASSERT_GE(demoNotifications.size(), 2);
    const int demoUnread = unread(*demo);
    PARLINO_OK(sync(notificationApi::markAsRead(
        api, {demoNotifications[0].toObject().value("id").toString()})));
    EXPECT_EQ(unread(*demo), demoUnread - 1);
    PARLINO_OK(sync(notificationApi::markAllAsRead(api)));
    EXPECT_EQ(unread(*demo), 0);
    const auto nothing = sync(notificationApi::markRead(api, {}));
    ASSERT_FALSE(nothing.ok()) << "an empty mark is refused before sending";

    // Edit sends only the content unless the preview is suppressed.
    clearRecorded();
    // The recorded body must be exactly the content, because no suppress flag was passed.
    const ChannelMessage edited =
        PARLINO_OK(sync(messageApi::edit(api, general, mine.id, "Thanks <@" + adaId + ">!")));
    EXPECT_EQ(edited.id, mine.id);
    EXPECT_EQ(edited.content, "Thanks <@" + adaId + ">!");
    EXPECT_TRUE(edited.editedAt.has_value());
    EXPECT_EQ(recorded().first().toObject().value("body").toObject(),
              QJsonObject({{"content", edited.content}}));

    // Reactions: add, look up who, remove; a moderator removes another member's reaction.
    const QList<ReactionSummary> reacted =
        PARLINO_OK(
            sync(messageApi::addReaction(ada->api, general, mine.id, ReactionKey::unicode("🎉"))))
            .value_or(QList<ReactionSummary>());
    // Ada's reaction creates the single summary for this emoji, and it counts as hers.
    ASSERT_EQ(reacted.size(), 1);
    EXPECT_TRUE(reacted[0].reactedByCurrentUser);
    const ReactionDetails details = PARLINO_OK(
        sync(messageApi::getReactionDetails(api, general, mine.id, ReactionKey::unicode("🎉"))));
    ASSERT_EQ(details.reactions.size(), 1);
    EXPECT_EQ(details.reactions[0].kind, "unicode");
    EXPECT_EQ(details.reactions[0].unicodeEmoji, "🎉");
    ASSERT_EQ(details.reactions[0].users.size(), 1);
    EXPECT_EQ(details.reactions[0].users[0].userId, adaId);
    EXPECT_EQ(details.reactions[0].users[0].username, "ada");
    EXPECT_FALSE(details.reactions[0].users[0].isCurrentUser);
    // The demo account adds the same emoji. There is still one summary, now with a count of 2.
    const QList<ReactionSummary> both =
        PARLINO_OK(sync(messageApi::addReaction(api, general, mine.id, ReactionKey::unicode("🎉"))))
            .value_or(QList<ReactionSummary>());
    ASSERT_EQ(both.size(), 1);
    EXPECT_EQ(both[0].count, 2);
    EXPECT_TRUE(both[0].reactedByCurrentUser);
    // Removing its own reaction leaves only Ada's, with a count of 1.
    const QList<ReactionSummary> removed =
        PARLINO_OK(
            sync(messageApi::removeReaction(api, general, mine.id, ReactionKey::unicode("🎉"))))
            .value_or(QList<ReactionSummary>());
    ASSERT_EQ(removed.size(), 1);
    EXPECT_EQ(removed[0].count, 1);
    EXPECT_FALSE(removed[0].reactedByCurrentUser);
    // The demo account removes Ada's reaction as a moderator. The answer holds an empty list
    // because no reaction is left.
    const ReactionsAnswer moderated = PARLINO_OK(sync(
        messageApi::removeUserReaction(api, general, mine.id, adaId, ReactionKey::unicode("🎉"))));
    ASSERT_TRUE(moderated.has_value());
    EXPECT_TRUE(moderated->isEmpty());
    PARLINO_OK(sync(messageApi::clearAllReactions(api, general, welcome.id)));
    EXPECT_TRUE(history(*demo).first().reactions.isEmpty());

    // Pins.
    const auto pinned = PARLINO_OK(sync(messageApi::pin(api, general, mine.id)));
    // Pinning answers the message with pinnedAt set.
    ASSERT_TRUE(pinned.has_value());
    EXPECT_TRUE(pinned->pinnedAt.has_value());
    const QList<ChannelMessage> pins = PARLINO_OK(sync(messageApi::getPins(api, general)));
    // The demo seed pins three messages of #general itself.
    ASSERT_EQ(pins.size(), 4);
    EXPECT_TRUE(std::any_of(pins.begin(), pins.end(),
                            [&](const ChannelMessage& pin) { return pin.id == mine.id; }));
    const auto unpinned = PARLINO_OK(sync(messageApi::unpin(api, general, mine.id)));
    ASSERT_TRUE(unpinned.has_value());
    EXPECT_FALSE(unpinned->pinnedAt.has_value());
    // After the unpin, only the three seeded pins remain.
    EXPECT_EQ(PARLINO_OK(sync(messageApi::getPins(api, general))).size(), 3);

    // Search: only q is sent unless more is asked; paging by beforeMessageId.
    clearRecorded();
    // The search fields are query, author, beforeMessageId and limit. With only the query set, the
    // request's query string is q alone.
    const MessageSearchPage byText =
        PARLINO_OK(sync(messageApi::search(api, general, {"thanks", {}, {}, {}})));
    ASSERT_EQ(byText.messages.size(), 1);
    EXPECT_EQ(byText.messages[0].message.id, mine.id);
    EXPECT_FALSE(byText.beforeMessageId.has_value());
    EXPECT_EQ(recorded().first().toObject().value("query").toString(), "q=thanks");
    // A limit of 1 with Ada as author gives one hit and a cursor. Passing the cursor back gives
    // the next hit, which is the welcome message.
    const MessageSearchPage first =
        PARLINO_OK(sync(messageApi::search(api, general, {"to", adaId, {}, 1})));
    ASSERT_EQ(first.messages.size(), 1);
    EXPECT_EQ(first.messages[0].message.authorId, adaId);
    ASSERT_TRUE(first.beforeMessageId.has_value());
    const MessageSearchPage next =
        PARLINO_OK(sync(messageApi::search(api, general, {"to", adaId, first.beforeMessageId, 1})));
    ASSERT_EQ(next.messages.size(), 1);
    EXPECT_EQ(next.messages[0].message.id, welcome.id);
    const auto tooShort = sync(messageApi::search(api, general, {"a", {}, {}, {}}));
    ASSERT_FALSE(tooShort.ok());
    EXPECT_EQ(tooShort.error().code, "messages.search_query_too_short");

    // Jump to a message, then mark the channel read up to the newest one.
    const MessageContext around = PARLINO_OK(
        sync(messageApi::getMessageContext(api, general, seeded.messages[at + 2].id, 1, 1)));
    // One message is asked for on each side of the reply, so three come back, starting with the
    // message it replies to.
    EXPECT_EQ(around.messageId, seeded.messages[at + 2].id);
    ASSERT_EQ(around.messages.size(), 3);
    EXPECT_EQ(around.messages[0].id, seeded.messages[at + 1].id);
    EXPECT_TRUE(around.hasOlder);
    // Ada marks the channel read up to the newest seeded message. Only the demo account's reply,
    // sent later, stays unread.
    const ChannelReadState adaRead =
        PARLINO_OK(sync(messageApi::updateReadState(ada->api, general, seeded.messages.last().id)));
    EXPECT_EQ(adaRead.channelId, general);
    EXPECT_EQ(adaRead.lastReadMessageId, seeded.messages.last().id);
    EXPECT_TRUE(adaRead.lastReadAt.has_value());
    EXPECT_EQ(adaRead.unreadCount, 1) << "the demo account's message after the read mark";
    EXPECT_EQ(adaRead.firstUnreadMessageId, mine.id);

    // A report is accepted once.
    PARLINO_OK(sync(messageApi::report(ada->api, general, mine.id, "off topic")));
    // Ada reports the same message a second time.
    const auto again = sync(messageApi::report(ada->api, general, mine.id, "off topic"));
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.error().status, 409);

    // Delete leaves a placeholder; a reply to it says so.
    PARLINO_OK(sync(messageApi::deleteMessage(api, general, mine.id)));
    // Ada's view of the history still holds the deleted message, as a placeholder with no content.
    const QList<ChannelMessage> after = history(*ada);
    const auto placeholder = std::find_if(after.begin(), after.end(),
                                          [&](const ChannelMessage& m) { return m.id == mine.id; });
    ASSERT_NE(placeholder, after.end());
    EXPECT_TRUE(placeholder->isDeleted);
    EXPECT_TRUE(placeholder->content.isEmpty());
}

TEST_F(MessageRoundTripTest, AttachmentsCommandsAndLinkPreviews)
{
    ApiClient& api = demo->api;

    // An attachment goes up through its session and comes back by a fresh address.
    const QByteArray notes = "plan: ship the client\n";
    // The upload session is requested with file name, content type and byte size. These must match
    // the bytes posted to it next.
    const UploadSession session = PARLINO_OK(sync(messageApi::createAttachmentUploadSession(
        api, general, {"plan.txt", "text/plain", notes.size()})));
    EXPECT_FALSE(session.publicUrl.has_value()) << "attachments are not public";
    // Any status under 300 counts as a successful upload.
    ASSERT_LT(uploadToSession(demo->network, session, notes, "plan.txt"), 300);
    // A message with empty content that carries only the attachment, named by the session's object
    // key and the file name.
    PARLINO_OK(sync(messageApi::send(
        api, general, {"", std::nullopt, {{session.objectKey, "plan.txt"}}, {}, false})));
    const ChannelMessage withFile = history(*ada).last();
    EXPECT_TRUE(withFile.content.isEmpty());
    ASSERT_EQ(withFile.attachments.size(), 1);
    const Attachment& file = withFile.attachments[0];
    EXPECT_EQ(file.fileName, "plan.txt");
    EXPECT_EQ(file.sizeBytes, notes.size());
    EXPECT_EQ(file.contentType, "text/plain");
    EXPECT_FALSE(file.isImage);
    // A fresh access address for the attachment. Both it and the url stored on the attachment must
    // serve the uploaded bytes.
    const QString fresh = PARLINO_OK(
        sync(messageApi::getAttachmentAccessUrl(ada->api, general, withFile.id, file.id)));
    EXPECT_EQ(download(ada->network, fresh), notes);
    EXPECT_EQ(download(ada->network, file.url), notes);

    // A slash command: the bot answers in the channel.
    const QList<SlashCommand> commands = PARLINO_OK(
        sync(serverApi::getCommands(api, PARLINO_OK(sync(serverApi::getAll(api)))[0].id)));
    // The echo command is looked up among the commands of the first server getAll returns.
    const auto echo = std::find_if(commands.begin(), commands.end(),
                                   [](const SlashCommand& c) { return c.name == "echo"; });
    ASSERT_NE(echo, commands.end());
    // The command id is sent with the full text, and the bot's answer becomes the newest message
    // in the channel.
    PARLINO_OK(sync(messageApi::executeCommand(api, general, echo->id, "/echo hello bots")));
    const ChannelMessage botAnswer = history(*demo).last();
    EXPECT_EQ(botAnswer.content, "hello bots");
    EXPECT_EQ(botAnswer.authorDisplayName, "Dice Bot");
    // Text that names a different command from the given id is refused.
    const auto wrong = sync(messageApi::executeCommand(api, general, echo->id, "/roll"));
    ASSERT_FALSE(wrong.ok());
    EXPECT_EQ(wrong.error().code, "messages.command_name_mismatch");

    // Link previews: resolved while typing, sent along, or suppressed.
    const LinkPreview preview =
        PARLINO_OK(sync(linkPreviewApi::resolve(api, "https://example.com")));
    // The preview's url comes back with a trailing slash added.
    EXPECT_EQ(preview.fields.value("url").toString(), "https://example.com/");
    EXPECT_EQ(preview.fields.value("title").toString(), "Example Domain");
    EXPECT_EQ(preview.fields.value("siteName").toString(), "Example");
    const auto unknown = sync(linkPreviewApi::resolve(api, "https://unknown.example.net/page"));
    ASSERT_FALSE(unknown.ok());
    EXPECT_EQ(unknown.error().code, "link_previews.not_found");
    // The resolved preview is sent with the message and is stored on it.
    PARLINO_OK(
        sync(messageApi::send(api, general, {"Read https://example.com", {}, {}, preview, false})));
    const ChannelMessage withPreview = history(*demo).last();
    ASSERT_TRUE(withPreview.linkPreview.has_value());
    EXPECT_EQ(withPreview.linkPreview->fields.value("title").toString(), "Example Domain");
    // With the suppress flag set and no preview, the message gets no preview.
    PARLINO_OK(
        sync(messageApi::send(api, general, {"Read https://example.com", {}, {}, {}, true})));
    EXPECT_FALSE(history(*demo).last().linkPreview.has_value());
    // Editing with the suppress flag removes the preview the message had.
    const ChannelMessage suppressed = PARLINO_OK(sync(
        messageApi::edit(api, general, withPreview.id, "Read https://example.com again", true)));
    EXPECT_FALSE(suppressed.linkPreview.has_value());
}

} // namespace
} // namespace parlino::test
