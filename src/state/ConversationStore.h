#pragma once

// Conversation summaries and conversation messages.

#include "service/records/MessageRecords.h"
#include "service/records/SocialRecords.h"
#include "state/MessageSource.h"
#include "state/MessageThreads.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace parlino::state {

class ConversationStore : public MessageSource
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("ConversationStore is created once by the application")

public:
    explicit ConversationStore(QObject* parent = nullptr);

    std::optional<QString> activeConversationId() const { return m_activeConversationId; }
    const QHash<QString, service::ConversationSummary>& summaries() const { return m_summaries; }
    std::optional<service::ConversationSummary> summary(const QString& conversationId) const;
    QList<service::ConversationMessage> messages(const QString& conversationId) const;
    const service::ConversationMessage* message(const QString& conversationId,
                                                const QString& messageId) const;

    qsizetype messageCount(const QString& conversationId) const override;
    const service::MessageFields& messageAt(const QString& conversationId,
                                            qsizetype row) const override;
    qsizetype rowOfMessage(const QString& conversationId, const QString& messageId) const override;
    bool hasMore(const QString& conversationId) const override;
    std::optional<QString> oldestId(const QString& conversationId) const override;
    bool isLoading(const QString& conversationId) const override;

    void setActiveConversation(const std::optional<QString>& conversationId);
    void setConversationSummaries(const QList<service::ConversationSummary>& summaries);
    void upsertConversationSummary(const service::ConversationSummary& summary);
    void updateUserProfile(const QString& userId, const ProfilePatch& patch);

    void setMessages(const QString& conversationId,
                     const QList<service::ConversationMessage>& messages, bool hasMore,
                     const std::optional<QString>& oldestId);
    void prependMessages(const QString& conversationId,
                         const QList<service::ConversationMessage>& older, bool hasMore,
                         const std::optional<QString>& oldestId);
    bool appendMessage(const service::ConversationMessage& message);
    void updateMessage(const service::ConversationMessage& message);
    void setConversationMessageReactions(const QString& conversationId, const QString& messageId,
                                         const QList<service::ReactionSummary>& reactions);
    void deleteMessage(const QString& conversationId, const QString& messageId);
    void setLoading(const QString& conversationId, bool loading);
    void reset();

signals:
    void activeConversationIdChanged();
    // The whole map was replaced.
    void summariesChanged();
    void summaryChanged(const QString& conversationId);

private:
    MessageThreads<service::ConversationMessage> m_threads{*this};
    std::optional<QString> m_activeConversationId;
    QHash<QString, service::ConversationSummary> m_summaries;
};

} // namespace parlino::state
