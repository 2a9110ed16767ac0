#include "state/ConversationStore.h"

namespace parlino::state {

using service::ConversationMessage;
using service::ConversationSummary;

ConversationStore::ConversationStore(QObject* parent)
    : MessageSource(parent)
{}

std::optional<ConversationSummary> ConversationStore::summary(const QString& conversationId) const
{
    const auto it = m_summaries.constFind(conversationId);
    return it == m_summaries.cend() ? std::nullopt : std::optional(*it);
}

QList<ConversationMessage> ConversationStore::messages(const QString& conversationId) const
{
    const auto* thread = m_threads.find(conversationId);
    return thread ? thread->log.items() : QList<ConversationMessage>{};
}

const ConversationMessage* ConversationStore::message(const QString& conversationId,
                                                      const QString& messageId) const
{
    const auto* thread = m_threads.find(conversationId);
    const qsizetype row = thread ? thread->log.rowOf(messageId) : -1;
    return row < 0 ? nullptr : &thread->log.at(row);
}

qsizetype ConversationStore::messageCount(const QString& conversationId) const
{
    const auto* thread = m_threads.find(conversationId);
    return thread ? thread->log.size() : 0;
}

const service::MessageFields& ConversationStore::messageAt(const QString& conversationId,
                                                           qsizetype row) const
{
    return m_threads.find(conversationId)->log.at(row);
}

qsizetype ConversationStore::rowOfMessage(const QString& conversationId,
                                          const QString& messageId) const
{
    const auto* thread = m_threads.find(conversationId);
    return thread ? thread->log.rowOf(messageId) : -1;
}

bool ConversationStore::hasMore(const QString& conversationId) const
{
    const auto* thread = m_threads.find(conversationId);
    return thread && thread->hasMore;
}

std::optional<QString> ConversationStore::oldestId(const QString& conversationId) const
{
    const auto* thread = m_threads.find(conversationId);
    return thread ? thread->oldestId : std::nullopt;
}

bool ConversationStore::isLoading(const QString& conversationId) const
{
    const auto* thread = m_threads.find(conversationId);
    return thread && thread->loading;
}

void ConversationStore::setActiveConversation(const std::optional<QString>& conversationId)
{
    if (m_activeConversationId == conversationId)
        return;
    m_activeConversationId = conversationId;
    emit activeConversationIdChanged();
}

void ConversationStore::setConversationSummaries(const QList<ConversationSummary>& summaries)
{
    QHash<QString, ConversationSummary> byId;
    byId.reserve(summaries.size());
    for (const ConversationSummary& summary : summaries)
        byId.insert(summary.id, summary);
    m_summaries = std::move(byId);
    emit summariesChanged();
}

void ConversationStore::upsertConversationSummary(const ConversationSummary& summary)
{
    const auto it = m_summaries.constFind(summary.id);
    if (it != m_summaries.cend() && *it == summary)
        return;
    m_summaries.insert(summary.id, summary);
    emit summaryChanged(summary.id);
}

void ConversationStore::updateUserProfile(const QString& userId, const ProfilePatch& patch)
{
    if (patch.isEmpty())
        return;
    QList<QString> touched;
    for (auto it = m_summaries.begin(); it != m_summaries.end(); ++it) {
        bool changed = false;
        for (service::ConversationMember& member : it->members) {
            if (member.userId == userId)
                changed |=
                    takeWholePatch(patch, member.displayName, member.avatarUrl, member.username);
        }
        if (it->lastMessage && it->lastMessage->authorId == userId) {
            service::ConversationLastMessage& last = *it->lastMessage;
            changed |= takeWholePatch(patch, last.authorDisplayName, last.authorAvatarUrl,
                                      last.authorUsername);
        }
        if (changed)
            touched.append(it.key());
    }
    for (const QString& conversationId : touched)
        emit summaryChanged(conversationId);
    m_threads.updateAuthorProfile(userId, patch);
}

void ConversationStore::setMessages(const QString& conversationId,
                                    const QList<ConversationMessage>& messages, bool hasMore,
                                    const std::optional<QString>& oldestId)
{
    m_threads.setMessages(conversationId, messages, hasMore, oldestId);
}

void ConversationStore::prependMessages(const QString& conversationId,
                                        const QList<ConversationMessage>& older, bool hasMore,
                                        const std::optional<QString>& oldestId)
{
    m_threads.prependMessages(conversationId, older, hasMore, oldestId);
}

bool ConversationStore::appendMessage(const ConversationMessage& message)
{
    return m_threads.appendMessage(message);
}

void ConversationStore::updateMessage(const ConversationMessage& message)
{
    m_threads.updateMessage(message);
}

void ConversationStore::setConversationMessageReactions(
    const QString& conversationId, const QString& messageId,
    const QList<service::ReactionSummary>& reactions)
{
    m_threads.setReactions(conversationId, messageId, reactions);
}

void ConversationStore::deleteMessage(const QString& conversationId, const QString& messageId)
{
    m_threads.deleteMessage(conversationId, messageId);
}

void ConversationStore::setLoading(const QString& conversationId, bool loading)
{
    m_threads.setLoading(conversationId, loading);
}

void ConversationStore::reset()
{
    m_threads.reset();
    setActiveConversation(std::nullopt);
    if (!m_summaries.isEmpty()) {
        m_summaries.clear();
        emit summariesChanged();
    }
}

} // namespace parlino::state
