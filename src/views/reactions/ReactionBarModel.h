#pragma once

// The reactions under one message, in a server channel or a conversation: the pills, the add
// button, the picker's custom emoji and the details of one reaction. The host gives the scope,
// the message and its reactions, and what the user may do.

#include "actions/ReactionActions.h"
#include "views/common/ViewModel.h"
#include "views/reactions/EmojiPickerModel.h"
#include "views/reactions/ReactionDetailsModel.h"

#include <QSet>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace parlino::views {

class ReactionBarModel : public parlino::views::ViewModel
{
    Q_OBJECT
    QML_ELEMENT
    // "channel" or "conversation".
    Q_PROPERTY(QString scope READ scope WRITE setScope NOTIFY targetChanged)
    // The channel's or the conversation's id.
    Q_PROPERTY(QString scopeId READ scopeId WRITE setScopeId NOTIFY targetChanged)
    Q_PROPERTY(QString messageId READ messageId WRITE setMessageId NOTIFY targetChanged)
    // The message's reactions as its list model gives them.
    Q_PROPERTY(QVariantList reactions READ reactions WRITE setReactions NOTIFY reactionsChanged)
    Q_PROPERTY(
        bool canAddReactions READ canAddReactions WRITE setCanAddReactions NOTIFY rulesChanged)
    Q_PROPERTY(bool canManageReactions READ canManageReactions WRITE setCanManageReactions NOTIFY
                   rulesChanged)
    // Where custom emoji come from: "server" (emojiServerId), "global", or "" for none.
    Q_PROPERTY(QString emojiSource READ emojiSource WRITE setEmojiSource NOTIFY sourceChanged)
    Q_PROPERTY(QString emojiServerId READ emojiServerId WRITE setEmojiServerId NOTIFY sourceChanged)
    // Whether the add button shows on a message without reactions.
    Q_PROPERTY(bool addWhenEmpty READ addWhenEmpty WRITE setAddWhenEmpty NOTIFY rulesChanged)

    // Each: key, kind, emoji, imageUrl, name, count, mine, pending, label, accessibleName,
    // detailsName.
    Q_PROPERTY(QVariantList pills READ pills NOTIFY pillsChanged)
    // Keys (custom ids or emoji) the user reacted with.
    Q_PROPERTY(QVariantMap ownKeys READ ownKeys NOTIFY pillsChanged)
    Q_PROPERTY(bool addShown READ addShown NOTIFY pillsChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY pillsChanged)
    Q_PROPERTY(parlino::views::EmojiPickerModel* picker READ picker CONSTANT)
    Q_PROPERTY(parlino::views::ReactionDetailsModel* details READ details CONSTANT)

public:
    explicit ReactionBarModel(QObject* parent = nullptr);
    ReactionBarModel(ViewContext& context, QObject* parent = nullptr);

    QString scope() const;
    void setScope(const QString& scope);
    QString scopeId() const { return m_target.roomId; }
    void setScopeId(const QString& scopeId);
    QString messageId() const { return m_messageId; }
    void setMessageId(const QString& messageId);
    QVariantList reactions() const { return m_reactionsValue; }
    void setReactions(const QVariantList& reactions);
    bool canAddReactions() const { return m_canAdd; }
    void setCanAddReactions(bool canAdd);
    bool canManageReactions() const { return m_canManage; }
    void setCanManageReactions(bool canManage);
    QString emojiSource() const;
    void setEmojiSource(const QString& source);
    QString emojiServerId() const { return m_serverId; }
    void setEmojiServerId(const QString& serverId);
    bool addWhenEmpty() const { return m_addWhenEmpty; }
    void setAddWhenEmpty(bool addWhenEmpty);

    QVariantList pills() const;
    QVariantMap ownKeys() const;
    bool addShown() const;
    bool shown() const;
    EmojiPickerModel* picker() { return &m_picker; }
    ReactionDetailsModel* details() { return &m_details; }

    // A pill's click: takes back the user's reaction, or adds it.
    Q_INVOKABLE void togglePill(const QString& key);
    // The picker's choices: the same toggle for a built-in or a custom emoji.
    Q_INVOKABLE void pickEmoji(const QString& emoji);
    Q_INVOKABLE void pickCustomEmoji(const QString& emojiId);
    // Loads the custom emoji when the list is empty.
    Q_INVOKABLE void pickerOpened();

    Q_INVOKABLE void openDetails(const QString& key);
    Q_INVOKABLE void closeDetails();
    Q_INVOKABLE void removeOwnReaction();
    // The own row's "Remove" or a moderator's removal of someone's reaction.
    Q_INVOKABLE void removeUserReaction(const QString& userId);
    Q_INVOKABLE void clearAllReactions();

signals:
    void targetChanged();
    void reactionsChanged();
    void rulesChanged();
    void sourceChanged();
    void pillsChanged();
    // The details dialog should close (all cleared, or another message now).
    void detailsClosed();

protected:
    void retranslate() override;

private:
    actions::EmojiSource source() const;
    void sourceMoved();
    const service::ReactionSummary* find(const service::ReactionKey& key) const;
    QString pendingKey(const QString& key) const { return m_messageId + u'\n' + key; }
    void toggle(const service::ReactionKey& key, bool removing,
                std::optional<service::ReactionCustomEmoji> customEmoji);
    void loadDetails();
    void afterRemoval(bool removed);

    actions::ReactionTarget m_target;
    QString m_messageId;
    QVariantList m_reactionsValue;
    QList<service::ReactionSummary> m_reactions;
    bool m_canAdd = false;
    bool m_canManage = false;
    bool m_addWhenEmpty = true;
    actions::EmojiSource::Kind m_sourceKind = actions::EmojiSource::Kind::None;
    QString m_serverId;
    // Message id and key of every change on its way.
    QSet<QString> m_pending;
    quint64 m_sourceGeneration = 0;
    quint64 m_detailsGeneration = 0;
    EmojiPickerModel m_picker;
    ReactionDetailsModel m_details;
};

} // namespace parlino::views
