#pragma once

// Wire records of channel and conversation messages, their attachments and reactions.

#include "service/records/JsonFields.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

namespace parlino::service {

// A link preview travels as the service shaped it: the client shows it and may send it back with
// a new message, so it is kept whole rather than narrowed to the fields one view reads.
struct LinkPreview
{
    QJsonObject fields;

    static LinkPreview fromJson(const QJsonValue& value);
    QJsonObject toJson() const { return fields; }
    friend bool operator==(const LinkPreview&, const LinkPreview&) = default;
};

struct ReplyPreview
{
    QString authorId;
    QString authorDisplayName;
    std::optional<QString> authorAvatarUrl;
    QString content;
    bool isDeleted = false;

    static ReplyPreview fromJson(const QJsonValue& value);
    QJsonObject toJson() const;
    friend bool operator==(const ReplyPreview&, const ReplyPreview&) = default;
};

struct Attachment
{
    QString id;
    QString fileName;
    qint64 sizeBytes = 0;
    QString contentType;
    bool isImage = false;
    QString url;

    static Attachment fromJson(const QJsonValue& value);
    QJsonObject toJson() const;
    friend bool operator==(const Attachment&, const Attachment&) = default;
};

struct ReactionCustomEmoji
{
    QString id;
    QString name;
    QString imageUrl;

    static ReactionCustomEmoji fromJson(const QJsonValue& value);
    QJsonObject toJson() const;
    friend bool operator==(const ReactionCustomEmoji&, const ReactionCustomEmoji&) = default;
};

struct ReactionSummary
{
    QString kind; // unicode or custom
    std::optional<QString> unicodeEmoji;
    std::optional<ReactionCustomEmoji> customEmoji;
    int count = 0;
    bool reactedByCurrentUser = false;

    static ReactionSummary fromJson(const QJsonValue& value);
    QJsonObject toJson() const;
    friend bool operator==(const ReactionSummary&, const ReactionSummary&) = default;
};

// What adding or removing a reaction answers: the message's new reactions, or nothing when the
// service sent none (the client then works the change out itself).
using ReactionsAnswer = std::optional<QList<ReactionSummary>>;

// Answer of adding or removing a reaction.
struct ReactionList
{
    QList<ReactionSummary> reactions;

    static ReactionList fromJson(const QJsonValue& value);
    QJsonObject toJson() const;
    friend bool operator==(const ReactionList&, const ReactionList&) = default;
};

struct ReactionUser
{
    QString userId;
    QString displayName;
    QString username;
    std::optional<QString> avatarUrl;
    bool isCurrentUser = false;

    static ReactionUser fromJson(const QJsonValue& value);
    QJsonObject toJson() const;
    friend bool operator==(const ReactionUser&, const ReactionUser&) = default;
};

// One reaction of a detail lookup: which emoji, and who reacted with it.
struct ReactionDetailsEntry
{
    QString kind; // unicode or custom
    std::optional<QString> unicodeEmoji;
    std::optional<ReactionCustomEmoji> customEmoji;
    QList<ReactionUser> users;

    static ReactionDetailsEntry fromJson(const QJsonValue& value);
    QJsonObject toJson() const;
    friend bool operator==(const ReactionDetailsEntry&, const ReactionDetailsEntry&) = default;
};

struct ReactionDetails
{
    QList<ReactionDetailsEntry> reactions;

    static ReactionDetails fromJson(const QJsonValue& value);
    QJsonObject toJson() const;
    friend bool operator==(const ReactionDetails&, const ReactionDetails&) = default;
};

struct AttachmentAccess
{
    QString url;

    static AttachmentAccess fromJson(const QJsonValue& value);
    QJsonObject toJson() const;
    friend bool operator==(const AttachmentAccess&, const AttachmentAccess&) = default;
};
// Names one reaction, either a custom emoji or a unicode one; at most one of the two is set.
struct ReactionKey
{
    std::optional<QString> customEmojiId;
    std::optional<QString> unicodeEmoji;

    static ReactionKey custom(QString emojiId) { return {std::move(emojiId), std::nullopt}; }
    static ReactionKey unicode(QString emoji) { return {std::nullopt, std::move(emoji)}; }
    bool isValid() const { return customEmojiId.has_value() != unicodeEmoji.has_value(); }

    static ReactionKey fromJson(const QJsonValue& value);
    QJsonObject toJson() const;
    friend bool operator==(const ReactionKey&, const ReactionKey&) = default;
};

// The fields channel and conversation messages share.
struct MessageFields
{
    QString id;
    QString authorId;
    QString authorDisplayName;
    std::optional<QString> authorAvatarUrl;
    std::optional<QString> authorUsername;
    QString content; // may be empty when attachments exist
    QString createdAt;
    std::optional<QString> editedAt;
    std::optional<QString> pinnedAt;
    bool isDeleted = false;
    std::optional<ReplyPreview> replyTo;
    QList<Attachment> attachments;
    QList<ReactionSummary> reactions;
    std::optional<LinkPreview> linkPreview;

    friend bool operator==(const MessageFields&, const MessageFields&) = default;
};

struct ChannelMessage : MessageFields
{
    QString channelId;

    static ChannelMessage fromJson(const QJsonValue& value);
    QJsonObject toJson() const;
    friend bool operator==(const ChannelMessage&, const ChannelMessage&) = default;
};

struct ConversationMessage : MessageFields
{
    QString conversationId;

    static ConversationMessage fromJson(const QJsonValue& value);
    QJsonObject toJson() const;
    friend bool operator==(const ConversationMessage&, const ConversationMessage&) = default;
};

// One page of history, oldest first; oldestId is the "before" of the next older page.
template <typename Message> struct MessagePage
{
    QList<Message> messages;
    bool hasMore = false;
    std::optional<QString> oldestId;

    static auto fields()
    {
        return std::tuple{
            json::field("messages", &MessagePage::messages),
            json::field("hasMore", &MessagePage::hasMore),
            json::field("oldestId", &MessagePage::oldestId),
        };
    }
    static MessagePage fromJson(const QJsonValue& value)
    {
        return json::readRecord<MessagePage>(value, fields());
    }
    QJsonObject toJson() const { return json::writeRecord(*this, fields()); }
    friend bool operator==(const MessagePage&, const MessagePage&) = default;
};

using ChannelMessagePage = MessagePage<ChannelMessage>;
using ConversationMessagePage = MessagePage<ConversationMessage>;

// Messages around a target message, oldest first.
struct MessageContext
{
    QList<ChannelMessage> messages;
    bool hasOlder = false;
    QString messageId;

    static MessageContext fromJson(const QJsonValue& value);
    QJsonObject toJson() const;
    friend bool operator==(const MessageContext&, const MessageContext&) = default;
};

// A channel's pinned messages: a bare array, or one wrapped as "messages" or "items"; anything
// else is no pins. Elements without a string id are left out.
struct PinList
{
    QList<ChannelMessage> messages;

    static PinList fromJson(const QJsonValue& value);
    QJsonObject toJson() const;
    friend bool operator==(const PinList&, const PinList&) = default;
};

// A search result: the message, with the matching excerpt when the service sent one.
struct MessageSearchHit
{
    ChannelMessage message;
    std::optional<QString> excerpt;

    // Takes both a bare message and a {message, excerpt} pair.
    static MessageSearchHit fromJson(const QJsonValue& value);
    QJsonObject toJson() const;
    friend bool operator==(const MessageSearchHit&, const MessageSearchHit&) = default;
};

// One page of search results. Read from every shape services answer: {messages,
// beforeMessageId}, a bare array (no further page), or the first array among "results",
// "messages", "items" with the first cursor text among "nextCursor", "beforeMessageId",
// "cursor". Elements without a string id are left out.
struct MessageSearchPage
{
    QList<MessageSearchHit> messages;
    std::optional<QString> beforeMessageId; // cursor of the next page

    static MessageSearchPage fromJson(const QJsonValue& value);
    QJsonObject toJson() const;
    friend bool operator==(const MessageSearchPage&, const MessageSearchPage&) = default;
};

} // namespace parlino::service
