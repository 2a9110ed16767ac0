#include "state/MessageStore.h"

namespace parlino::state {

using service::ChannelMessage;

MessageStore::MessageStore(QObject* parent)
    : MessageSource(parent)
{}

QList<ChannelMessage> MessageStore::messages(const QString& channelId) const
{
    const auto* thread = m_threads.find(channelId);
    return thread ? thread->log.items() : QList<ChannelMessage>{};
}

const ChannelMessage* MessageStore::message(const QString& channelId,
                                            const QString& messageId) const
{
    const auto* thread = m_threads.find(channelId);
    const qsizetype row = thread ? thread->log.rowOf(messageId) : -1;
    return row < 0 ? nullptr : &thread->log.at(row);
}

std::optional<ChannelMessage> MessageStore::replyTarget(const QString& channelId) const
{
    const auto it = m_replyTargets.constFind(channelId);
    return it == m_replyTargets.cend() ? std::nullopt : std::optional(*it);
}

qsizetype MessageStore::messageCount(const QString& channelId) const
{
    const auto* thread = m_threads.find(channelId);
    return thread ? thread->log.size() : 0;
}

const service::MessageFields& MessageStore::messageAt(const QString& channelId, qsizetype row) const
{
    return m_threads.find(channelId)->log.at(row);
}

qsizetype MessageStore::rowOfMessage(const QString& channelId, const QString& messageId) const
{
    const auto* thread = m_threads.find(channelId);
    return thread ? thread->log.rowOf(messageId) : -1;
}

bool MessageStore::hasMore(const QString& channelId) const
{
    const auto* thread = m_threads.find(channelId);
    return thread && thread->hasMore;
}

std::optional<QString> MessageStore::oldestId(const QString& channelId) const
{
    const auto* thread = m_threads.find(channelId);
    return thread ? thread->oldestId : std::nullopt;
}

bool MessageStore::isLoading(const QString& channelId) const
{
    const auto* thread = m_threads.find(channelId);
    return thread && thread->loading;
}

void MessageStore::setMessages(const QString& channelId, const QList<ChannelMessage>& messages,
                               bool hasMore, const std::optional<QString>& oldestId)
{
    m_threads.setMessages(channelId, messages, hasMore, oldestId);
}

void MessageStore::prependMessages(const QString& channelId, const QList<ChannelMessage>& older,
                                   bool hasMore, const std::optional<QString>& oldestId)
{
    m_threads.prependMessages(channelId, older, hasMore, oldestId);
}

bool MessageStore::appendMessage(const ChannelMessage& message)
{
    return m_threads.appendMessage(message);
}

void MessageStore::updateMessage(const ChannelMessage& message)
{
    const ChannelMessage* held = this->message(message.channelId, message.id);
    const bool touchesPins = !held || ((held->pinnedAt || message.pinnedAt) && !(*held == message));
    m_threads.updateMessage(message);
    if (touchesPins)
        emit pinsChanged(message.channelId);
}

void MessageStore::setMessageReactions(const QString& channelId, const QString& messageId,
                                       const QList<service::ReactionSummary>& reactions)
{
    m_threads.setReactions(channelId, messageId, reactions);
}

void MessageStore::deleteMessage(const QString& channelId, const QString& messageId)
{
    const ChannelMessage* held = message(channelId, messageId);
    const bool touchesPins = !held || held->pinnedAt.has_value();
    m_threads.deleteMessage(channelId, messageId);
    if (touchesPins)
        emit pinsChanged(channelId);
}

void MessageStore::setLoading(const QString& channelId, bool loading)
{
    m_threads.setLoading(channelId, loading);
}

void MessageStore::updateAuthorProfile(const QString& userId, const ProfilePatch& patch)
{
    m_threads.updateAuthorProfile(userId, patch);
    QList<QString> touched;
    for (auto it = m_replyTargets.begin(); it != m_replyTargets.end(); ++it) {
        ChannelMessage& target = it.value();
        if (target.authorId != userId)
            continue;
        // The target's own author fields take the patch; a quote inside it is left as it was.
        service::MessageFields author = target;
        author.replyTo.reset();
        if (!applyAuthorPatch(author, userId, patch))
            continue;
        target.authorDisplayName = author.authorDisplayName;
        target.authorAvatarUrl = author.authorAvatarUrl;
        target.authorUsername = author.authorUsername;
        touched.append(it.key());
    }
    for (const QString& channelId : touched)
        emit replyTargetChanged(channelId);
}

void MessageStore::setReplyTarget(const QString& channelId, const ChannelMessage& message)
{
    const auto it = m_replyTargets.constFind(channelId);
    if (it != m_replyTargets.cend() && *it == message)
        return;
    m_replyTargets.insert(channelId, message);
    emit replyTargetChanged(channelId);
}

void MessageStore::clearReplyTarget(const QString& channelId)
{
    if (m_replyTargets.remove(channelId))
        emit replyTargetChanged(channelId);
}

void MessageStore::queueJumpTarget(const JumpTarget& target)
{
    if (m_jumpLoading && m_pendingJumpTarget == target)
        return;
    const bool loadingMoved = !m_jumpLoading;
    m_pendingJumpTarget = target;
    m_jumpLoading = true;
    // Queuing the same target again after its jump finished must still start a jump.
    emit pendingJumpTargetChanged();
    if (loadingMoved)
        emit jumpLoadingChanged();
}

void MessageStore::clearPendingJumpTarget()
{
    if (!m_pendingJumpTarget)
        return;
    m_pendingJumpTarget.reset();
    emit pendingJumpTargetChanged();
}

void MessageStore::setHighlightedMessageId(const std::optional<QString>& messageId)
{
    if (m_highlightedMessageId == messageId)
        return;
    m_highlightedMessageId = messageId;
    emit highlightedMessageIdChanged();
}

void MessageStore::setJumpLoading(bool loading)
{
    if (m_jumpLoading == loading)
        return;
    m_jumpLoading = loading;
    emit jumpLoadingChanged();
}

void MessageStore::reset()
{
    m_threads.reset();
    const QList<QString> replies = m_replyTargets.keys();
    m_replyTargets.clear();
    for (const QString& channelId : replies)
        emit replyTargetChanged(channelId);
    clearPendingJumpTarget();
    setHighlightedMessageId(std::nullopt);
    setJumpLoading(false);
}

} // namespace parlino::state
