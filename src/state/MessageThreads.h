#pragma once

// The message actions shared by channels and conversations, keyed by the message's channel or
// conversation id. Notices go out through the owning MessageSource.

#include "service/records/MessageRecords.h"
#include "state/MessageLog.h"
#include "state/MessageSource.h"
#include "state/ProfilePatch.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

namespace parlino::state {

template <typename Message> struct MessageThread
{
    MessageLog<Message> log;
    bool hasMore = false;
    std::optional<QString> oldestId;
    bool loading = false;
    // One copy of each text the messages repeat (the thread's key, their authors' ids, names and
    // avatars): a long channel holds the same few thousands of times.
    QSet<QString> sharedTexts;
};

template <typename Message> class MessageThreads
{
public:
    explicit MessageThreads(MessageSource& notices)
        : m_notices(notices)
    {}

    const MessageThread<Message>* find(const QString& key) const;
    QList<QString> keys() const { return m_threads.keys(); }

    void setMessages(const QString& key, const QList<Message>& messages, bool hasMore,
                     const std::optional<QString>& oldestId);
    void prependMessages(const QString& key, const QList<Message>& older, bool hasMore,
                         const std::optional<QString>& oldestId);
    bool appendMessage(const Message& message);
    void updateMessage(const Message& message);
    void setReactions(const QString& key, const QString& messageId,
                      const QList<service::ReactionSummary>& reactions);
    void deleteMessage(const QString& key, const QString& messageId);
    void setLoading(const QString& key, bool loading);
    void updateAuthorProfile(const QString& userId, const ProfilePatch& patch);
    void reset();

private:
    static bool setPaging(MessageThread<Message>& thread, bool hasMore,
                          const std::optional<QString>& oldestId);

    QHash<QString, MessageThread<Message>> m_threads;
    MessageSource& m_notices;
};

// The author fields of a message take the patch (a null avatar clears it); a reply quoting the
// author takes the name and avatar. Gives whether anything changed.
bool applyAuthorPatch(service::MessageFields& message, const QString& userId,
                      const ProfilePatch& patch);

extern template class MessageThreads<service::ChannelMessage>;
extern template class MessageThreads<service::ConversationMessage>;

} // namespace parlino::state
