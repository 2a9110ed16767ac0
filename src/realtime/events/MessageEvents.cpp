// Channel and conversation messages, their reactions, and typing.

#include "realtime/events/EventPayload.h"
#include "realtime/events/HubEventRouter.h"
#include "service/records/JsonFields.h"
#include "state/ConversationStore.h"
#include "state/MessageStore.h"
#include "state/ReadStateStore.h"

namespace parlino::realtime {
namespace {

const QLatin1String kId("id");
const QLatin1String kChannelId("channelId");
const QLatin1String kConversationId("conversationId");
const QLatin1String kMessageId("messageId");
const QLatin1String kUserId("userId");

// Answers nothing when service::json::read rejects the reactions value, so a malformed list leaves
// the message's reactions untouched rather than emptying them.
std::optional<QList<service::ReactionSummary>> reactionsOf(const EventPayload& p)
{
    QList<service::ReactionSummary> reactions;
    if (!service::json::read(p.object().value(QLatin1String("reactions")), reactions))
        return std::nullopt;
    return reactions;
}

void onNewMessage(HubEventRouter& router, const EventPayload& p)
{
    // Both ids must be non-empty strings. The rest of the message comes from
    // ChannelMessage::fromJson over the whole object.
    if (!p.text(kId) || !p.text(kChannelId))
        return;
    const service::ChannelMessage message = service::ChannelMessage::fromJson(p.object());
    HubEventContext& c = router.context();
    // A message already there was counted when it first arrived.
    if (!c.messages.appendMessage(message))
        return;
    // The user's own messages never raise an unread count.
    if (router.ownId() == message.authorId)
        return;
    // The unread count rises only when the message's channel is not in the viewport or the
    // viewport is scrolled up. Example: channel c1 is shown but scrolled up, and a message for c1
    // arrives, so c1 is counted.
    const bool onScreenAtBottom =
        c.readState.viewportChannelId() == message.channelId && c.readState.viewportAtBottom();
    if (!onScreenAtBottom)
        c.readState.incrementFromMessage(message.channelId, message.id, message.createdAt);
}

void onMessageUpdated(HubEventRouter& router, const EventPayload& p)
{
    // The whole object replaces the message through updateMessage; events without both ids are
    // dropped.
    if (p.text(kId) && p.text(kChannelId))
        router.context().messages.updateMessage(service::ChannelMessage::fromJson(p.object()));
}

void onMessageReactionUpdated(HubEventRouter& router, const EventPayload& p)
{
    const auto channelId = p.text(kChannelId);
    const auto messageId = p.text(kMessageId);
    const auto reactions = reactionsOf(p);
    // All three must be valid; a missing reactions list leaves the stored reactions alone.
    if (channelId && messageId && reactions)
        router.context().messages.setMessageReactions(*channelId, *messageId, *reactions);
}

void onMessageDeleted(HubEventRouter& router, const EventPayload& p)
{
    const auto channelId = p.text(kChannelId);
    const auto messageId = p.text(kMessageId);
    if (channelId && messageId)
        router.context().messages.deleteMessage(*channelId, *messageId);
}

void onTypingStarted(HubEventRouter& router, const EventPayload& p)
{
    const auto channelId = p.text(kChannelId);
    // The payload object itself becomes the typing entry; userId must be present because
    // showTyping builds the expiry key from it.
    if (channelId && p.text(kUserId))
        router.showTyping(*channelId, p.object());
}

void onConversationMessageCreated(HubEventRouter& router, const EventPayload& p)
{
    // The whole payload becomes a ConversationMessage. Unlike channel messages, no own-author or
    // unread-count handling happens here.
    if (p.text(kId) && p.text(kConversationId))
        router.context().conversations.appendMessage(
            service::ConversationMessage::fromJson(p.object()));
}

void onConversationMessageUpdated(HubEventRouter& router, const EventPayload& p)
{
    if (p.text(kId) && p.text(kConversationId))
        router.context().conversations.updateMessage(
            service::ConversationMessage::fromJson(p.object()));
}

void onConversationMessageReactionUpdated(HubEventRouter& router, const EventPayload& p)
{
    const auto conversationId = p.text(kConversationId);
    const auto messageId = p.text(kMessageId);
    const auto reactions = reactionsOf(p);
    // As with channel reactions, an unreadable reactions value drops the event.
    if (conversationId && messageId && reactions)
        router.context().conversations.setConversationMessageReactions(*conversationId, *messageId,
                                                                       *reactions);
}

void onConversationMessageDeleted(HubEventRouter& router, const EventPayload& p)
{
    const auto conversationId = p.text(kConversationId);
    const auto messageId = p.text(kMessageId);
    if (conversationId && messageId)
        router.context().conversations.deleteMessage(*conversationId, *messageId);
}

void onConversationTypingStarted(HubEventRouter& router, const EventPayload& p)
{
    const auto conversationId = p.text(kConversationId);
    const auto userId = p.text(kUserId);
    // The conversation id plays the role of the room id, so conversation and channel typing share
    // one keyed store and timer space.
    if (!conversationId || !userId)
        return;
    // Conversation entries share the channel shape so one typing line serves both.
    QJsonObject entry{{QStringLiteral("channelId"), *conversationId},
                      {QStringLiteral("userId"), *userId}};
    // rawText copies these names as they come, even when empty; absent or non-string names are
    // left out of the entry.
    for (const QLatin1String key : {QLatin1String("username"), QLatin1String("displayName")}) {
        if (const auto value = p.rawText(key))
            entry.insert(key, *value);
    }
    router.showTyping(*conversationId, entry);
}

} // namespace

// Every entry here keeps the default needsObject, so payloads that are not objects never reach
// these handlers.
void addMessageHandlers(EventHandlerTable& table)
{
    table.insert(QStringLiteral("NewMessage"), {&onNewMessage});
    table.insert(QStringLiteral("MessageUpdated"), {&onMessageUpdated});
    table.insert(QStringLiteral("MessageReactionUpdated"), {&onMessageReactionUpdated});
    table.insert(QStringLiteral("MessageDeleted"), {&onMessageDeleted});
    table.insert(QStringLiteral("TypingStarted"), {&onTypingStarted});
    table.insert(QStringLiteral("ConversationMessageCreated"), {&onConversationMessageCreated});
    table.insert(QStringLiteral("ConversationMessageUpdated"), {&onConversationMessageUpdated});
    table.insert(QStringLiteral("ConversationMessageReactionUpdated"),
                 {&onConversationMessageReactionUpdated});
    table.insert(QStringLiteral("ConversationMessageDeleted"), {&onConversationMessageDeleted});
    table.insert(QStringLiteral("ConversationTypingStarted"), {&onConversationTypingStarted});
}

} // namespace parlino::realtime
