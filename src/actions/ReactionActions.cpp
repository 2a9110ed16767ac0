#include "actions/ReactionActions.h"

#include "i18n/Dictionary.h"
#include "service/ErrorMessage.h"
#include "service/rest/ConversationApi.h"
#include "service/rest/MessageApi.h"
#include "service/rest/ServerApi.h"
#include "service/rest/UserApi.h"
#include "state/AppState.h"

#include <QLoggingCategory>
#include <QPointer>
#include <algorithm>

Q_LOGGING_CATEGORY(lcReactionActions, "parlino.reactions.actions", QtInfoMsg)

namespace parlino::actions {

namespace messageApi = service::messageApi;
namespace conversationApi = service::conversationApi;
using service::ReactionKey;
using service::ReactionsAnswer;
using service::ReactionSummary;

QString reactionKeyText(const ReactionSummary& entry)
{
    if (entry.kind == QLatin1String("custom"))
        return entry.customEmoji ? entry.customEmoji->id : QString();
    return entry.unicodeEmoji.value_or(QString());
}

ReactionKey reactionKeyOf(const ReactionSummary& entry)
{
    if (entry.kind == QLatin1String("custom"))
        return ReactionKey::custom(entry.customEmoji ? entry.customEmoji->id : QString());
    return ReactionKey::unicode(entry.unicodeEmoji.value_or(QString()));
}

bool sameReaction(const ReactionSummary& entry, const ReactionKey& key)
{
    if (key.customEmojiId)
        return entry.kind == QLatin1String("custom") && entry.customEmoji &&
               entry.customEmoji->id == *key.customEmojiId;
    return key.unicodeEmoji && entry.kind == QLatin1String("unicode") &&
           entry.unicodeEmoji == key.unicodeEmoji;
}

QList<ReactionSummary> applyReactionChange(QList<ReactionSummary> reactions,
                                           const ReactionChange& change)
{
    const auto found = std::find_if(reactions.begin(), reactions.end(), [&](const auto& entry) {
        return sameReaction(entry, change.key);
    });
    if (found == reactions.end()) {
        if (change.removing || !change.key.isValid())
            return reactions;
        ReactionSummary added;
        added.count = 1;
        added.reactedByCurrentUser = change.byCurrentUser;
        if (change.key.customEmojiId) {
            added.kind = QStringLiteral("custom");
            added.customEmoji = change.customEmoji;
            if (!added.customEmoji) {
                // Another entry may carry the emoji's data, whatever its kind says.
                for (const ReactionSummary& entry : reactions) {
                    if (entry.customEmoji && entry.customEmoji->id == *change.key.customEmojiId)
                        added.customEmoji = entry.customEmoji;
                }
            }
            if (!added.customEmoji)
                added.customEmoji = service::ReactionCustomEmoji{*change.key.customEmojiId, {}, {}};
        } else {
            added.kind = QStringLiteral("unicode");
            added.unicodeEmoji = change.key.unicodeEmoji;
        }
        reactions.append(added);
        return reactions;
    }
    ReactionSummary& entry = *found;
    if (change.byCurrentUser) {
        // Already as asked: the change reached the list another way (the hub) first.
        if (entry.reactedByCurrentUser == !change.removing)
            return reactions;
        entry.count = change.removing ? std::max(entry.count - 1, 0) : entry.count + 1;
        entry.reactedByCurrentUser = !change.removing;
    } else if (change.removing) {
        entry.count = std::max(entry.count - 1, 0);
    }
    if (entry.count <= 0)
        reactions.erase(found);
    return reactions;
}

ReactionActions::ReactionActions(Scope scope, QObject* parent)
    : QObject(parent)
    , m_scope(scope)
{}

QList<ReactionSummary> ReactionActions::reactionsOf(const ReactionTarget& target,
                                                    const QString& messageId) const
{
    if (target.isChannel()) {
        const auto* message = m_scope.state.messages.message(target.roomId, messageId);
        return message ? message->reactions : QList<ReactionSummary>();
    }
    const auto* message = m_scope.state.conversations.message(target.roomId, messageId);
    return message ? message->reactions : QList<ReactionSummary>();
}

void ReactionActions::store(const ReactionTarget& target, const QString& messageId,
                            const QList<ReactionSummary>& reactions)
{
    if (target.isChannel())
        m_scope.state.messages.setMessageReactions(target.roomId, messageId, reactions);
    else
        m_scope.state.conversations.setConversationMessageReactions(target.roomId, messageId,
                                                                    reactions);
}

QCoro::Task<bool> ReactionActions::toggle(ReactionTarget target, QString messageId, ReactionKey key,
                                          bool removing,
                                          std::optional<service::ReactionCustomEmoji> customEmoji)
{
    QPointer<ReactionActions> self = this;
    service::Result<ReactionsAnswer> answer = service::ApiError();
    if (target.isChannel()) {
        if (removing)
            answer =
                co_await messageApi::removeReaction(m_scope.api, target.roomId, messageId, key);
        else
            answer = co_await messageApi::addReaction(m_scope.api, target.roomId, messageId, key);
    } else if (removing) {
        answer =
            co_await conversationApi::removeReaction(m_scope.api, target.roomId, messageId, key);
    } else {
        answer = co_await conversationApi::addReaction(m_scope.api, target.roomId, messageId, key);
    }
    if (!self)
        co_return false;
    if (!answer.ok()) {
        m_scope.state.toasts.error(
            service::errorMessage(answer.error(), QStringLiteral("chat.reactionApplyFailed")));
        co_return false;
    }
    if (answer.value()) {
        store(target, messageId, *answer.value());
    } else {
        // Worked out from the list as it is now, which the hub may have moved meanwhile.
        const ReactionChange change{key, removing, true, customEmoji};
        store(target, messageId, applyReactionChange(reactionsOf(target, messageId), change));
    }
    co_return true;
}

QCoro::Task<bool> ReactionActions::removeUserReaction(ReactionTarget target, QString messageId,
                                                      QString userId, bool isCurrentUser,
                                                      ReactionKey key)
{
    QPointer<ReactionActions> self = this;
    if (!target.isChannel())
        co_return false;
    const service::Result<ReactionsAnswer> answer =
        co_await messageApi::removeUserReaction(m_scope.api, target.roomId, messageId, userId, key);
    if (!self)
        co_return false;
    if (!answer.ok()) {
        m_scope.state.toasts.error(
            service::errorMessage(answer.error(), QStringLiteral("chat.reactionRemoveFailed")));
        co_return false;
    }
    if (answer.value()) {
        store(target, messageId, *answer.value());
    } else {
        const ReactionChange change{key, true, isCurrentUser, std::nullopt};
        store(target, messageId, applyReactionChange(reactionsOf(target, messageId), change));
    }
    co_return true;
}

QCoro::Task<bool> ReactionActions::clearAll(ReactionTarget target, QString messageId)
{
    QPointer<ReactionActions> self = this;
    service::Result<service::Done> answer = service::ApiError();
    if (target.isChannel())
        answer = co_await messageApi::clearAllReactions(m_scope.api, target.roomId, messageId);
    else
        answer = co_await conversationApi::clearAllReactions(m_scope.api, target.roomId, messageId);
    if (!self)
        co_return false;
    if (!answer.ok()) {
        m_scope.state.toasts.error(
            service::errorMessage(answer.error(), QStringLiteral("chat.reactionsClearFailed")));
        co_return false;
    }
    store(target, messageId, {});
    co_return true;
}

QCoro::Task<service::Result<service::ReactionDetails>>
ReactionActions::details(ReactionTarget target, QString messageId, ReactionKey key)
{
    if (target.isChannel())
        co_return co_await messageApi::getReactionDetails(m_scope.api, target.roomId, messageId,
                                                          key);
    co_return co_await conversationApi::getReactionDetails(m_scope.api, target.roomId, messageId,
                                                           key);
}

QCoro::Task<QList<service::CustomEmoji>> ReactionActions::customEmojis(EmojiSource source)
{
    service::Result<QList<service::CustomEmoji>> answer = QList<service::CustomEmoji>();
    if (source.kind == EmojiSource::Kind::Server)
        answer = co_await service::serverApi::getEmojis(m_scope.api, source.serverId);
    else if (source.kind == EmojiSource::Kind::Global)
        answer = co_await service::userApi::getEmojis(m_scope.api);
    if (!answer.ok()) {
        qCDebug(lcReactionActions)
            << "[reactions] custom emoji list failed, status" << answer.error().status;
        co_return {};
    }
    co_return answer.value();
}

} // namespace parlino::actions
