#include "service/records/MessageRecords.h"

namespace parlino::service {

using json::field;

LinkPreview LinkPreview::fromJson(const QJsonValue& value)
{
    return {value.toObject()};
}

namespace {
constexpr auto kReplyPreview = std::tuple{
    field("authorId", &ReplyPreview::authorId),
    field("authorDisplayName", &ReplyPreview::authorDisplayName),
    field("authorAvatarUrl", &ReplyPreview::authorAvatarUrl),
    field("content", &ReplyPreview::content),
    field("isDeleted", &ReplyPreview::isDeleted),
};

constexpr auto kAttachment = std::tuple{
    field("id", &Attachment::id),
    field("fileName", &Attachment::fileName),
    field("sizeBytes", &Attachment::sizeBytes),
    field("contentType", &Attachment::contentType),
    field("isImage", &Attachment::isImage),
    field("url", &Attachment::url),
};

constexpr auto kReactionCustomEmoji = std::tuple{
    field("id", &ReactionCustomEmoji::id),
    field("name", &ReactionCustomEmoji::name),
    field("imageUrl", &ReactionCustomEmoji::imageUrl),
};

constexpr auto kReactionSummary = std::tuple{
    field("kind", &ReactionSummary::kind),
    field("unicodeEmoji", &ReactionSummary::unicodeEmoji),
    field("customEmoji", &ReactionSummary::customEmoji),
    field("count", &ReactionSummary::count),
    field("reactedByCurrentUser", &ReactionSummary::reactedByCurrentUser),
};

constexpr auto kReactionList = std::tuple{
    field("reactions", &ReactionList::reactions),
};

constexpr auto kReactionUser = std::tuple{
    field("userId", &ReactionUser::userId),
    field("displayName", &ReactionUser::displayName),
    field("username", &ReactionUser::username),
    field("avatarUrl", &ReactionUser::avatarUrl),
    field("isCurrentUser", &ReactionUser::isCurrentUser),
};

constexpr auto kReactionDetailsEntry = std::tuple{
    field("kind", &ReactionDetailsEntry::kind),
    field("unicodeEmoji", &ReactionDetailsEntry::unicodeEmoji),
    field("customEmoji", &ReactionDetailsEntry::customEmoji),
    field("users", &ReactionDetailsEntry::users),
};

constexpr auto kReactionDetails = std::tuple{
    field("reactions", &ReactionDetails::reactions),
};

constexpr auto kAttachmentAccess = std::tuple{
    field("url", &AttachmentAccess::url),
};
} // namespace

ReplyPreview ReplyPreview::fromJson(const QJsonValue& value)
{
    return json::readRecord<ReplyPreview>(value, kReplyPreview);
}
QJsonObject ReplyPreview::toJson() const
{
    return json::writeRecord(*this, kReplyPreview);
}

Attachment Attachment::fromJson(const QJsonValue& value)
{
    return json::readRecord<Attachment>(value, kAttachment);
}
QJsonObject Attachment::toJson() const
{
    return json::writeRecord(*this, kAttachment);
}

ReactionCustomEmoji ReactionCustomEmoji::fromJson(const QJsonValue& value)
{
    return json::readRecord<ReactionCustomEmoji>(value, kReactionCustomEmoji);
}
QJsonObject ReactionCustomEmoji::toJson() const
{
    return json::writeRecord(*this, kReactionCustomEmoji);
}

ReactionSummary ReactionSummary::fromJson(const QJsonValue& value)
{
    return json::readRecord<ReactionSummary>(value, kReactionSummary);
}
QJsonObject ReactionSummary::toJson() const
{
    return json::writeRecord(*this, kReactionSummary);
}

ReactionList ReactionList::fromJson(const QJsonValue& value)
{
    return json::readRecord<ReactionList>(value, kReactionList);
}
QJsonObject ReactionList::toJson() const
{
    return json::writeRecord(*this, kReactionList);
}

ReactionUser ReactionUser::fromJson(const QJsonValue& value)
{
    return json::readRecord<ReactionUser>(value, kReactionUser);
}
QJsonObject ReactionUser::toJson() const
{
    return json::writeRecord(*this, kReactionUser);
}

ReactionDetailsEntry ReactionDetailsEntry::fromJson(const QJsonValue& value)
{
    return json::readRecord<ReactionDetailsEntry>(value, kReactionDetailsEntry);
}
QJsonObject ReactionDetailsEntry::toJson() const
{
    return json::writeRecord(*this, kReactionDetailsEntry);
}

ReactionDetails ReactionDetails::fromJson(const QJsonValue& value)
{
    return json::readRecord<ReactionDetails>(value, kReactionDetails);
}
QJsonObject ReactionDetails::toJson() const
{
    return json::writeRecord(*this, kReactionDetails);
}

AttachmentAccess AttachmentAccess::fromJson(const QJsonValue& value)
{
    return json::readRecord<AttachmentAccess>(value, kAttachmentAccess);
}
QJsonObject AttachmentAccess::toJson() const
{
    return json::writeRecord(*this, kAttachmentAccess);
}
namespace {
constexpr auto kReactionKey = std::tuple{
    field("customEmojiId", &ReactionKey::customEmojiId),
    field("unicodeEmoji", &ReactionKey::unicodeEmoji),
};

constexpr auto kMessageFields = std::tuple{
    field("id", &MessageFields::id),
    field("authorId", &MessageFields::authorId),
    field("authorDisplayName", &MessageFields::authorDisplayName),
    field("authorAvatarUrl", &MessageFields::authorAvatarUrl),
    field("authorUsername", &MessageFields::authorUsername),
    field("content", &MessageFields::content),
    field("createdAt", &MessageFields::createdAt),
    field("editedAt", &MessageFields::editedAt),
    field("pinnedAt", &MessageFields::pinnedAt),
    field("isDeleted", &MessageFields::isDeleted),
    field("replyTo", &MessageFields::replyTo),
    field("attachments", &MessageFields::attachments),
    field("reactions", &MessageFields::reactions),
    field("linkPreview", &MessageFields::linkPreview),
};

const auto kChannelMessage =
    std::tuple_cat(std::tuple{field("channelId", &ChannelMessage::channelId)}, kMessageFields);
const auto kConversationMessage = std::tuple_cat(
    std::tuple{field("conversationId", &ConversationMessage::conversationId)}, kMessageFields);

constexpr auto kMessageContext = std::tuple{
    field("messages", &MessageContext::messages),
    field("hasOlder", &MessageContext::hasOlder),
    field("messageId", &MessageContext::messageId),
};

constexpr auto kMessageSearchHit = std::tuple{
    field("message", &MessageSearchHit::message),
    field("excerpt", &MessageSearchHit::excerpt),
};

constexpr auto kMessageSearchPage = std::tuple{
    field("messages", &MessageSearchPage::messages),
    field("beforeMessageId", &MessageSearchPage::beforeMessageId),
};
} // namespace

ReactionKey ReactionKey::fromJson(const QJsonValue& value)
{
    return json::readRecord<ReactionKey>(value, kReactionKey);
}
QJsonObject ReactionKey::toJson() const
{
    return json::writeRecord(*this, kReactionKey);
}

ChannelMessage ChannelMessage::fromJson(const QJsonValue& value)
{
    return json::readRecord<ChannelMessage>(value, kChannelMessage);
}
QJsonObject ChannelMessage::toJson() const
{
    return json::writeRecord(*this, kChannelMessage);
}

ConversationMessage ConversationMessage::fromJson(const QJsonValue& value)
{
    return json::readRecord<ConversationMessage>(value, kConversationMessage);
}
QJsonObject ConversationMessage::toJson() const
{
    return json::writeRecord(*this, kConversationMessage);
}

MessageContext MessageContext::fromJson(const QJsonValue& value)
{
    return json::readRecord<MessageContext>(value, kMessageContext);
}
QJsonObject MessageContext::toJson() const
{
    return json::writeRecord(*this, kMessageContext);
}

namespace {

// A message without an id cannot be told apart from the others nor jumped to.
bool hasId(const QJsonValue& message)
{
    const QJsonValue id = message.toObject().value(QLatin1String("id"));
    return id.isString() && !id.toString().isEmpty();
}

QList<ChannelMessage> messagesWithIds(const QJsonArray& elements)
{
    QList<ChannelMessage> messages;
    for (const QJsonValue& element : elements) {
        if (hasId(element))
            messages.append(ChannelMessage::fromJson(element));
    }
    return messages;
}

// Each element is a {message, excerpt} pair or a bare message.
QList<MessageSearchHit> hitsWithIds(const QJsonArray& elements)
{
    QList<MessageSearchHit> hits;
    for (const QJsonValue& element : elements) {
        const QJsonValue message = element.toObject().value(QLatin1String("message"));
        if (hasId(message.isObject() ? message : element))
            hits.append(MessageSearchHit::fromJson(element));
    }
    return hits;
}

std::optional<QString> cursorOf(const QJsonValue& value)
{
    if (!value.isString() || value.toString().isEmpty())
        return std::nullopt;
    return value.toString();
}

} // namespace

PinList PinList::fromJson(const QJsonValue& value)
{
    PinList pins;
    if (value.isArray()) {
        pins.messages = messagesWithIds(value.toArray());
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (const char* key : {"messages", "items"}) {
            const QJsonValue list = object.value(QLatin1String(key));
            if (list.isArray()) {
                pins.messages = messagesWithIds(list.toArray());
                break;
            }
        }
    }
    return pins;
}
QJsonObject PinList::toJson() const
{
    return {{QStringLiteral("messages"), json::write(messages)}};
}

MessageSearchHit MessageSearchHit::fromJson(const QJsonValue& value)
{
    if (value.toObject().value(QLatin1String("message")).isObject())
        return json::readRecord<MessageSearchHit>(value, kMessageSearchHit);
    return {ChannelMessage::fromJson(value), std::nullopt};
}
QJsonObject MessageSearchHit::toJson() const
{
    return json::writeRecord(*this, kMessageSearchHit);
}

MessageSearchPage MessageSearchPage::fromJson(const QJsonValue& value)
{
    MessageSearchPage page;
    if (value.isArray()) {
        page.messages = hitsWithIds(value.toArray());
        return page;
    }
    const QJsonObject object = value.toObject();
    const QJsonValue messages = object.value(QLatin1String("messages"));
    if (messages.isArray()) {
        page.messages = hitsWithIds(messages.toArray());
        page.beforeMessageId = cursorOf(object.value(QLatin1String("beforeMessageId")));
        return page;
    }
    // Other services' shapes: the first list and the first cursor text under their names.
    for (const char* key : {"results", "messages", "items"}) {
        const QJsonValue list = object.value(QLatin1String(key));
        if (list.isArray()) {
            page.messages = hitsWithIds(list.toArray());
            break;
        }
    }
    for (const char* key : {"nextCursor", "beforeMessageId", "cursor"}) {
        const QJsonValue cursor = object.value(QLatin1String(key));
        if (cursor.isString()) {
            page.beforeMessageId = cursorOf(cursor);
            break;
        }
    }
    return page;
}
QJsonObject MessageSearchPage::toJson() const
{
    return json::writeRecord(*this, kMessageSearchPage);
}

} // namespace parlino::service
