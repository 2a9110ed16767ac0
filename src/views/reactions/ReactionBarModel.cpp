#include "views/reactions/ReactionBarModel.h"

#include "actions/Actions.h"
#include "service/ErrorMessage.h"
#include "views/reactions/ReactionText.h"

#include <QJsonValue>
#include <QPointer>
#include <algorithm>

namespace parlino::views {

using actions::EmojiSource;
using actions::ReactionTarget;
using service::ReactionKey;
using service::ReactionSummary;

namespace {
QString keyTextOf(const ReactionKey& key)
{
    return key.customEmojiId.value_or(key.unicodeEmoji.value_or(QString()));
}
} // namespace

ReactionBarModel::ReactionBarModel(QObject* parent)
    : ViewModel(parent)
{}

ReactionBarModel::ReactionBarModel(ViewContext& context, QObject* parent)
    : ReactionBarModel(parent)
{
    adopt(&context);
}

QString ReactionBarModel::scope() const
{
    return m_target.isChannel() ? QStringLiteral("channel") : QStringLiteral("conversation");
}

void ReactionBarModel::setScope(const QString& scope)
{
    const auto kind = scope == QLatin1String("conversation") ? ReactionTarget::Kind::Conversation
                                                             : ReactionTarget::Kind::Channel;
    if (m_target.kind == kind)
        return;
    m_target.kind = kind;
    closeDetails();
    emit targetChanged();
}

void ReactionBarModel::setScopeId(const QString& scopeId)
{
    if (m_target.roomId == scopeId)
        return;
    m_target.roomId = scopeId;
    closeDetails();
    emit targetChanged();
}

void ReactionBarModel::setMessageId(const QString& messageId)
{
    if (m_messageId == messageId)
        return;
    m_messageId = messageId;
    // A recycled row shows another message: what was open belonged to the previous one.
    closeDetails();
    emit targetChanged();
    emit pillsChanged();
}

void ReactionBarModel::setReactions(const QVariantList& reactions)
{
    m_reactionsValue = reactions;
    QList<ReactionSummary> parsed;
    service::json::read(QJsonValue::fromVariant(reactions), parsed);
    m_reactions = std::move(parsed);
    m_details.follow(m_reactions);
    emit reactionsChanged();
    emit pillsChanged();
}

void ReactionBarModel::setCanAddReactions(bool canAdd)
{
    if (m_canAdd == canAdd)
        return;
    m_canAdd = canAdd;
    emit rulesChanged();
    emit pillsChanged();
}

void ReactionBarModel::setCanManageReactions(bool canManage)
{
    if (m_canManage == canManage)
        return;
    m_canManage = canManage;
    m_details.setCanManage(canManage);
    emit rulesChanged();
}

QString ReactionBarModel::emojiSource() const
{
    switch (m_sourceKind) {
    case EmojiSource::Kind::Server:
        return QStringLiteral("server");
    case EmojiSource::Kind::Global:
        return QStringLiteral("global");
    case EmojiSource::Kind::None:
        break;
    }
    return {};
}

void ReactionBarModel::setEmojiSource(const QString& source)
{
    const auto kind = source == QLatin1String("server")   ? EmojiSource::Kind::Server
                      : source == QLatin1String("global") ? EmojiSource::Kind::Global
                                                          : EmojiSource::Kind::None;
    if (m_sourceKind == kind)
        return;
    const EmojiSource before = this->source();
    m_sourceKind = kind;
    if (this->source() != before)
        sourceMoved();
    emit sourceChanged();
}

void ReactionBarModel::setEmojiServerId(const QString& serverId)
{
    if (m_serverId == serverId)
        return;
    const EmojiSource before = source();
    m_serverId = serverId;
    if (source() != before)
        sourceMoved();
    emit sourceChanged();
}

void ReactionBarModel::setAddWhenEmpty(bool addWhenEmpty)
{
    if (m_addWhenEmpty == addWhenEmpty)
        return;
    m_addWhenEmpty = addWhenEmpty;
    emit rulesChanged();
    emit pillsChanged();
}

EmojiSource ReactionBarModel::source() const
{
    switch (m_sourceKind) {
    case EmojiSource::Kind::Server:
        if (m_serverId.isEmpty())
            return {};
        return {EmojiSource::Kind::Server, m_serverId};
    case EmojiSource::Kind::Global:
        return {EmojiSource::Kind::Global, {}};
    case EmojiSource::Kind::None:
        break;
    }
    return {};
}

void ReactionBarModel::sourceMoved()
{
    // Another server's (or kind's) list: nothing listed or on its way still applies.
    ++m_sourceGeneration;
    m_picker.resetSource(source().exists());
}

const ReactionSummary* ReactionBarModel::find(const ReactionKey& key) const
{
    for (const ReactionSummary& entry : m_reactions) {
        if (entry.count > 0 && actions::sameReaction(entry, key))
            return &entry;
    }
    return nullptr;
}

QVariantList ReactionBarModel::pills() const
{
    QVariantList pills;
    for (const ReactionSummary& entry : m_reactions) {
        if (entry.count <= 0)
            continue;
        const QString key = actions::reactionKeyText(entry);
        const bool custom = entry.kind == QLatin1String("custom");
        pills.append(QVariantMap{
            {QStringLiteral("key"), key},
            {QStringLiteral("kind"), entry.kind},
            {QStringLiteral("emoji"), custom ? QString() : entry.unicodeEmoji.value_or(QString())},
            {QStringLiteral("imageUrl"),
             custom && entry.customEmoji ? entry.customEmoji->imageUrl : QString()},
            {QStringLiteral("name"),
             custom && entry.customEmoji ? entry.customEmoji->name : QString()},
            {QStringLiteral("count"), entry.count},
            {QStringLiteral("mine"), entry.reactedByCurrentUser},
            {QStringLiteral("pending"), m_pending.contains(pendingKey(key))},
            {QStringLiteral("label"), reactionLabel(entry)},
            {QStringLiteral("accessibleName"), reactionPillName(entry)},
            {QStringLiteral("detailsName"), reactionDetailsButtonName(entry)},
        });
    }
    return pills;
}

QVariantMap ReactionBarModel::ownKeys() const
{
    QVariantMap keys;
    for (const ReactionSummary& entry : m_reactions) {
        if (entry.count > 0 && entry.reactedByCurrentUser)
            keys.insert(actions::reactionKeyText(entry), true);
    }
    return keys;
}

bool ReactionBarModel::addShown() const
{
    if (!m_canAdd)
        return false;
    return m_addWhenEmpty || std::any_of(m_reactions.cbegin(), m_reactions.cend(),
                                         [](const ReactionSummary& e) { return e.count > 0; });
}

bool ReactionBarModel::shown() const
{
    return addShown() || std::any_of(m_reactions.cbegin(), m_reactions.cend(),
                                     [](const ReactionSummary& e) { return e.count > 0; });
}

void ReactionBarModel::togglePill(const QString& key)
{
    if (!m_canAdd)
        return;
    for (const ReactionSummary& entry : m_reactions) {
        if (entry.count > 0 && actions::reactionKeyText(entry) == key) {
            toggle(actions::reactionKeyOf(entry), entry.reactedByCurrentUser, entry.customEmoji);
            return;
        }
    }
}

void ReactionBarModel::pickEmoji(const QString& emoji)
{
    if (!m_canAdd || emoji.isEmpty())
        return;
    const ReactionKey key = ReactionKey::unicode(emoji);
    const ReactionSummary* found = find(key);
    toggle(key, found && found->reactedByCurrentUser, std::nullopt);
}

void ReactionBarModel::pickCustomEmoji(const QString& emojiId)
{
    if (!m_canAdd || emojiId.isEmpty())
        return;
    const ReactionKey key = ReactionKey::custom(emojiId);
    const ReactionSummary* found = find(key);
    std::optional<service::ReactionCustomEmoji> data;
    if (const auto listed = m_picker.emoji(emojiId))
        data = service::ReactionCustomEmoji{listed->id, listed->name, listed->imageUrl};
    else if (found)
        data = found->customEmoji;
    toggle(key, found && found->reactedByCurrentUser, data);
}

void ReactionBarModel::toggle(const ReactionKey& key, bool removing,
                              std::optional<service::ReactionCustomEmoji> customEmoji)
{
    const QString pending = pendingKey(keyTextOf(key));
    if (!hasContext() || m_messageId.isEmpty() || keyTextOf(key).isEmpty() ||
        m_pending.contains(pending))
        return;
    m_pending.insert(pending);
    emit pillsChanged();
    [](QPointer<ReactionBarModel> self, actions::ReactionActions& reactions, ReactionTarget target,
       QString messageId, ReactionKey reaction, bool removes,
       std::optional<service::ReactionCustomEmoji> emoji, QString mark) -> QCoro::Task<> {
        co_await reactions.toggle(target, messageId, reaction, removes, emoji);
        if (!self)
            co_return;
        self->m_pending.remove(mark);
        emit self->pillsChanged();
    }(this, actions().reactions(), m_target, m_messageId, key, removing, customEmoji, pending);
}

void ReactionBarModel::pickerOpened()
{
    const EmojiSource from = source();
    if (!hasContext() || !from.exists() || m_picker.loading() || !m_picker.emojis().isEmpty())
        return;
    m_picker.setLoading(true);
    [](QPointer<ReactionBarModel> self, actions::ReactionActions& reactions, EmojiSource source,
       quint64 generation) -> QCoro::Task<> {
        QList<service::CustomEmoji> emojis = co_await reactions.customEmojis(source);
        if (!self || self->m_sourceGeneration != generation)
            co_return;
        self->m_picker.setEmojis(std::move(emojis));
    }(this, actions().reactions(), from, m_sourceGeneration);
}

void ReactionBarModel::openDetails(const QString& key)
{
    for (const ReactionSummary& entry : m_reactions) {
        if (entry.count > 0 && actions::reactionKeyText(entry) == key) {
            m_details.select(entry);
            loadDetails();
            return;
        }
    }
}

void ReactionBarModel::closeDetails()
{
    ++m_detailsGeneration;
    const bool wasOpen = m_details.selected();
    m_details.forget();
    if (wasOpen)
        emit detailsClosed();
}

void ReactionBarModel::loadDetails()
{
    const auto& entry = m_details.entry();
    if (!hasContext() || !entry)
        return;
    const quint64 generation = ++m_detailsGeneration;
    m_details.startLoading();
    [](QPointer<ReactionBarModel> self, actions::ReactionActions& reactions, ReactionTarget target,
       QString messageId, ReactionKey key, quint64 asked) -> QCoro::Task<> {
        const service::Result<service::ReactionDetails> answer =
            co_await reactions.details(target, messageId, key);
        if (!self || self->m_detailsGeneration != asked || !self->m_details.selected())
            co_return;
        if (answer.ok())
            self->m_details.setListed(answer.value().reactions);
        else
            self->m_details.setError(service::errorMessage(
                answer.error(), QStringLiteral("chat.reactionUsersLoadFailed")));
    }(this, actions().reactions(), m_target, m_messageId, actions::reactionKeyOf(*entry),
                                                          generation);
}

void ReactionBarModel::afterRemoval(bool removed)
{
    m_details.setBusy(false);
    if (!removed)
        return;
    if (m_details.selected())
        loadDetails();
    else
        emit detailsClosed();
}

void ReactionBarModel::removeOwnReaction()
{
    const auto& entry = m_details.entry();
    if (!hasContext() || !entry || !entry->reactedByCurrentUser || m_details.busy())
        return;
    const ReactionKey key = actions::reactionKeyOf(*entry);
    const QString pending = pendingKey(keyTextOf(key));
    if (m_pending.contains(pending))
        return;
    m_pending.insert(pending);
    m_details.setBusy(true);
    emit pillsChanged();
    [](QPointer<ReactionBarModel> self, actions::ReactionActions& reactions, ReactionTarget target,
       QString messageId, ReactionKey reaction, QString mark) -> QCoro::Task<> {
        const bool removed = co_await reactions.toggle(target, messageId, reaction, true);
        if (!self)
            co_return;
        self->m_pending.remove(mark);
        emit self->pillsChanged();
        self->afterRemoval(removed);
    }(this, actions().reactions(), m_target, m_messageId, key, pending);
}

void ReactionBarModel::removeUserReaction(const QString& userId)
{
    const auto& entry = m_details.entry();
    if (!hasContext() || !entry || m_details.busy())
        return;
    bool isCurrentUser = false;
    bool listed = false;
    for (const service::ReactionDetailsEntry& reaction : m_details.listed()) {
        for (const service::ReactionUser& user : reaction.users) {
            if (user.userId == userId) {
                listed = true;
                isCurrentUser = user.isCurrentUser;
            }
        }
    }
    if (!listed)
        return;
    // A conversation has no removal of one user's reaction: the own row takes back one's own.
    if (!m_target.isChannel()) {
        if (isCurrentUser)
            removeOwnReaction();
        return;
    }
    if (!isCurrentUser && !m_canManage)
        return;
    m_details.setBusy(true);
    [](QPointer<ReactionBarModel> self, actions::ReactionActions& reactions, ReactionTarget target,
       QString messageId, QString user, bool own, ReactionKey key) -> QCoro::Task<> {
        const bool removed =
            co_await reactions.removeUserReaction(target, messageId, user, own, key);
        if (self)
            self->afterRemoval(removed);
    }(this, actions().reactions(), m_target, m_messageId, userId, isCurrentUser,
                                                                   actions::reactionKeyOf(*entry));
}

void ReactionBarModel::clearAllReactions()
{
    if (!hasContext() || !m_canManage || !m_details.selected() || m_details.busy())
        return;
    m_details.setBusy(true);
    [](QPointer<ReactionBarModel> self, actions::ReactionActions& reactions, ReactionTarget target,
       QString messageId) -> QCoro::Task<> {
        const bool cleared = co_await reactions.clearAll(target, messageId);
        if (!self)
            co_return;
        self->m_details.setBusy(false);
        if (cleared)
            self->closeDetails();
    }(this, actions().reactions(), m_target, m_messageId);
}

void ReactionBarModel::retranslate()
{
    m_details.retranslate();
    emit pillsChanged();
}

} // namespace parlino::views
