#pragma once

// Channel messages, the reply target of each channel, and the pending jump to a message.

#include "service/records/MessageRecords.h"
#include "state/MessageSource.h"
#include "state/MessageThreads.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace parlino::state {

enum class JumpSource { Notification, Reply };

struct JumpTarget
{
    QString serverId;
    QString channelId;
    QString messageId;
    JumpSource source = JumpSource::Notification;

    friend bool operator==(const JumpTarget&, const JumpTarget&) = default;
};

class MessageStore : public MessageSource
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("MessageStore is created once by the application")

public:
    explicit MessageStore(QObject* parent = nullptr);

    QList<service::ChannelMessage> messages(const QString& channelId) const;
    const service::ChannelMessage* message(const QString& channelId,
                                           const QString& messageId) const;
    std::optional<service::ChannelMessage> replyTarget(const QString& channelId) const;
    std::optional<JumpTarget> pendingJumpTarget() const { return m_pendingJumpTarget; }
    std::optional<QString> highlightedMessageId() const { return m_highlightedMessageId; }
    bool jumpLoading() const { return m_jumpLoading; }

    qsizetype messageCount(const QString& channelId) const override;
    const service::MessageFields& messageAt(const QString& channelId, qsizetype row) const override;
    qsizetype rowOfMessage(const QString& channelId, const QString& messageId) const override;
    bool hasMore(const QString& channelId) const override;
    std::optional<QString> oldestId(const QString& channelId) const override;
    bool isLoading(const QString& channelId) const override;

    void setMessages(const QString& channelId, const QList<service::ChannelMessage>& messages,
                     bool hasMore, const std::optional<QString>& oldestId);
    void prependMessages(const QString& channelId, const QList<service::ChannelMessage>& older,
                         bool hasMore, const std::optional<QString>& oldestId);
    // Gives false when the channel already holds the id (nothing changes then).
    bool appendMessage(const service::ChannelMessage& message);
    void updateMessage(const service::ChannelMessage& message);
    void setMessageReactions(const QString& channelId, const QString& messageId,
                             const QList<service::ReactionSummary>& reactions);
    void deleteMessage(const QString& channelId, const QString& messageId);
    void setLoading(const QString& channelId, bool loading);
    void updateAuthorProfile(const QString& userId, const ProfilePatch& patch);
    void setReplyTarget(const QString& channelId, const service::ChannelMessage& message);
    void clearReplyTarget(const QString& channelId);
    void queueJumpTarget(const JumpTarget& target);
    void clearPendingJumpTarget();
    void setHighlightedMessageId(const std::optional<QString>& messageId);
    void setJumpLoading(bool loading);
    void reset();

signals:
    void replyTargetChanged(const QString& channelId);
    void pendingJumpTargetChanged();
    void highlightedMessageIdChanged();
    void jumpLoadingChanged();
    // The channel's pinned messages may differ now: a message was pinned, unpinned, or a pinned
    // one changed or went; also for changes of messages the channel does not hold, which cannot
    // be compared.
    void pinsChanged(const QString& channelId);

private:
    MessageThreads<service::ChannelMessage> m_threads{*this};
    QHash<QString, service::ChannelMessage> m_replyTargets;
    std::optional<JumpTarget> m_pendingJumpTarget;
    std::optional<QString> m_highlightedMessageId;
    bool m_jumpLoading = false;
};

} // namespace parlino::state
