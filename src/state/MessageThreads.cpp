#include "state/MessageThreads.h"

namespace parlino::state {

using service::ChannelMessage;
using service::ConversationMessage;

namespace {

QString keyOf(const ChannelMessage& message)
{
    return message.channelId;
}

QString keyOf(const ConversationMessage& message)
{
    return message.conversationId;
}

QString& keyField(ChannelMessage& message)
{
    return message.channelId;
}

QString& keyField(ConversationMessage& message)
{
    return message.conversationId;
}

void shareText(QSet<QString>& texts, QString& text)
{
    if (text.isEmpty())
        return;
    if (const auto it = texts.constFind(text); it != texts.cend())
        text = *it;
    else
        texts.insert(text);
}

void shareText(QSet<QString>& texts, std::optional<QString>& text)
{
    if (text)
        shareText(texts, *text);
}

// The message with its repeated texts taken from (or added to) the thread's shared ones.
template <typename Message> Message sharing(QSet<QString>& texts, Message message)
{
    shareText(texts, keyField(message));
    shareText(texts, message.authorId);
    shareText(texts, message.authorDisplayName);
    shareText(texts, message.authorAvatarUrl);
    shareText(texts, message.authorUsername);
    if (message.replyTo) {
        shareText(texts, message.replyTo->authorId);
        shareText(texts, message.replyTo->authorDisplayName);
        shareText(texts, message.replyTo->authorAvatarUrl);
    }
    return message;
}

template <typename Message>
QList<Message> sharing(QSet<QString>& texts, const QList<Message>& messages)
{
    QList<Message> shared;
    shared.reserve(messages.size());
    for (const Message& message : messages)
        shared.append(sharing(texts, message));
    return shared;
}

} // namespace

bool applyAuthorPatch(service::MessageFields& message, const QString& userId,
                      const ProfilePatch& patch)
{
    bool changed = false;
    if (message.authorId == userId)
        changed |= takeWholePatch(patch, message.authorDisplayName, message.authorAvatarUrl,
                                  message.authorUsername);
    if (message.replyTo && message.replyTo->authorId == userId) {
        service::ReplyPreview& reply = *message.replyTo;
        if (patch.displayName)
            changed |= patch_detail::take(reply.authorDisplayName, *patch.displayName);
        if (patch.avatarUrl)
            changed |= patch_detail::take(reply.authorAvatarUrl, *patch.avatarUrl);
    }
    return changed;
}

template <typename Message>
const MessageThread<Message>* MessageThreads<Message>::find(const QString& key) const
{
    const auto it = m_threads.constFind(key);
    return it == m_threads.cend() ? nullptr : &*it;
}

// Slots may call back into the store, so no reference into m_threads is held across a notice.
template <typename Message>
bool MessageThreads<Message>::setPaging(MessageThread<Message>& thread, bool hasMore,
                                        const std::optional<QString>& oldestId)
{
    if (thread.hasMore == hasMore && thread.oldestId == oldestId)
        return false;
    thread.hasMore = hasMore;
    thread.oldestId = oldestId;
    return true;
}

template <typename Message>
void MessageThreads<Message>::setMessages(const QString& key, const QList<Message>& messages,
                                          bool hasMore, const std::optional<QString>& oldestId)
{
    // A reload that brings what is already listed moves nothing, so the views keep their place.
    if (const auto same = m_threads.find(key);
        same != m_threads.end() && same->log.items() == messages) {
        if (setPaging(*same, hasMore, oldestId))
            emit m_notices.pagingChanged(key);
        return;
    }
    emit m_notices.messagesAboutToBeReset(key);
    MessageThread<Message>& thread = m_threads[key];
    thread.sharedTexts.clear();
    thread.log.assign(sharing(thread.sharedTexts, messages));
    const bool pagingMoved = setPaging(thread, hasMore, oldestId);
    emit m_notices.messagesReset(key);
    emit m_notices.messagesChanged(key);
    if (pagingMoved)
        emit m_notices.pagingChanged(key);
}

template <typename Message>
void MessageThreads<Message>::prependMessages(const QString& key, const QList<Message>& older,
                                              bool hasMore, const std::optional<QString>& oldestId)
{
    const MessageThread<Message>* existing = find(key);
    const QList<Message> fresh =
        existing ? existing->log.withoutKnown(older) : MessageLog<Message>().withoutKnown(older);
    const int last = int(fresh.size()) - 1;
    if (!fresh.isEmpty())
        emit m_notices.messagesAboutToBeInserted(key, 0, last);
    MessageThread<Message>& thread = m_threads[key];
    thread.log.prepend(sharing(thread.sharedTexts, fresh));
    const bool pagingMoved = setPaging(thread, hasMore, oldestId);
    if (!fresh.isEmpty()) {
        emit m_notices.messagesInserted(key, 0, last);
        emit m_notices.messagesChanged(key);
    }
    if (pagingMoved)
        emit m_notices.pagingChanged(key);
}

template <typename Message> bool MessageThreads<Message>::appendMessage(const Message& message)
{
    const QString key = keyOf(message);
    const MessageThread<Message>* existing = find(key);
    if (existing && existing->log.contains(message.id))
        return false;
    const int row = existing ? int(existing->log.size()) : 0;
    emit m_notices.messagesAboutToBeInserted(key, row, row);
    MessageThread<Message>& thread = m_threads[key];
    thread.log.append(sharing(thread.sharedTexts, message));
    emit m_notices.messagesInserted(key, row, row);
    emit m_notices.messagesChanged(key);
    return true;
}

template <typename Message> void MessageThreads<Message>::updateMessage(const Message& message)
{
    const QString key = keyOf(message);
    const auto it = m_threads.find(key);
    if (it == m_threads.end())
        return;
    const qsizetype row = it->log.rowOf(message.id);
    if (row < 0 || it->log.at(row) == message)
        return;
    it->log.mutableAt(row) = sharing(it->sharedTexts, message);
    emit m_notices.messageRowsChanged(key, int(row), int(row));
    emit m_notices.messagesChanged(key);
}

template <typename Message>
void MessageThreads<Message>::setReactions(const QString& key, const QString& messageId,
                                           const QList<service::ReactionSummary>& reactions)
{
    const auto it = m_threads.find(key);
    if (it == m_threads.end())
        return;
    const qsizetype row = it->log.rowOf(messageId);
    if (row < 0 || it->log.at(row).reactions == reactions)
        return;
    it->log.mutableAt(row).reactions = reactions;
    emit m_notices.messageRowsChanged(key, int(row), int(row));
    emit m_notices.messagesChanged(key);
}

template <typename Message>
void MessageThreads<Message>::deleteMessage(const QString& key, const QString& messageId)
{
    const auto it = m_threads.find(key);
    if (it == m_threads.end())
        return;
    const qsizetype row = it->log.rowOf(messageId);
    if (row < 0)
        return;
    emit m_notices.messagesAboutToBeRemoved(key, int(row), int(row));
    m_threads[key].log.remove(row);
    emit m_notices.messagesRemoved(key, int(row), int(row));
    emit m_notices.messagesChanged(key);
}

template <typename Message>
void MessageThreads<Message>::setLoading(const QString& key, bool loading)
{
    auto it = m_threads.find(key);
    const bool current = it != m_threads.end() && it->loading;
    if (current == loading)
        return;
    if (it == m_threads.end())
        it = m_threads.insert(key, MessageThread<Message>{});
    it->loading = loading;
    emit m_notices.loadingChanged(key);
}

template <typename Message>
void MessageThreads<Message>::updateAuthorProfile(const QString& userId, const ProfilePatch& patch)
{
    if (patch.isEmpty())
        return;
    struct Touched
    {
        QString key;
        int first;
        int last;
    };
    QList<Touched> touched;
    for (auto it = m_threads.begin(); it != m_threads.end(); ++it) {
        qsizetype first = -1;
        qsizetype last = -1;
        MessageLog<Message>& log = it->log;
        for (qsizetype row = 0; row < log.size(); ++row) {
            const Message& current = log.at(row);
            const bool quotes = current.authorId == userId ||
                                (current.replyTo && current.replyTo->authorId == userId);
            if (!quotes || !applyAuthorPatch(log.mutableAt(row), userId, patch))
                continue;
            if (first < 0)
                first = row;
            last = row;
        }
        if (first >= 0)
            touched.append({it.key(), int(first), int(last)});
    }
    for (const Touched& range : touched) {
        emit m_notices.messageRowsChanged(range.key, range.first, range.last);
        emit m_notices.messagesChanged(range.key);
    }
}

template <typename Message> void MessageThreads<Message>::reset()
{
    QList<QString> listed;
    QList<QString> paged;
    QList<QString> loading;
    for (auto it = m_threads.cbegin(); it != m_threads.cend(); ++it) {
        if (!it->log.isEmpty())
            listed.append(it.key());
        if (it->hasMore || it->oldestId)
            paged.append(it.key());
        if (it->loading)
            loading.append(it.key());
    }
    for (const QString& key : listed)
        emit m_notices.messagesAboutToBeReset(key);
    m_threads.clear();
    for (const QString& key : listed) {
        emit m_notices.messagesReset(key);
        emit m_notices.messagesChanged(key);
    }
    for (const QString& key : paged)
        emit m_notices.pagingChanged(key);
    for (const QString& key : loading)
        emit m_notices.loadingChanged(key);
}

template class MessageThreads<ChannelMessage>;
template class MessageThreads<ConversationMessage>;

} // namespace parlino::state
