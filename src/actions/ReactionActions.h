#pragma once

// Reactions of channel and conversation messages: adding and removing one's own, a moderator's
// removals, who reacted with an emoji, and the custom emoji a picker offers.

#include "actions/Scope.h"
#include "service/Result.h"
#include "service/records/MessageRecords.h"
#include "service/records/MiscRecords.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

namespace parlino::actions {

// Where a message lives: it decides the requests and the container its reactions go to.
struct ReactionTarget
{
    enum class Kind { Channel, Conversation };
    Kind kind = Kind::Channel;
    QString roomId; // the channel's or the conversation's id

    bool isChannel() const { return kind == Kind::Channel; }
    friend bool operator==(const ReactionTarget&, const ReactionTarget&) = default;
};

// Where a picker's custom emoji come from: one server's list, the user's own, or none.
struct EmojiSource
{
    enum class Kind { None, Server, Global };
    Kind kind = Kind::None;
    QString serverId;

    bool exists() const { return kind != Kind::None; }
    friend bool operator==(const EmojiSource&, const EmojiSource&) = default;
};

// One change of one person's reaction.
struct ReactionChange
{
    service::ReactionKey key;
    bool removing = false;
    // The signed-in user's own reaction, or (removing only) someone else's.
    bool byCurrentUser = true;
    // The custom emoji's data for an entry that does not exist yet.
    std::optional<service::ReactionCustomEmoji> customEmoji;
};

// The text naming an entry: the custom emoji's id, else the emoji itself.
QString reactionKeyText(const service::ReactionSummary& entry);
// The request naming an entry.
service::ReactionKey reactionKeyOf(const service::ReactionSummary& entry);
bool sameReaction(const service::ReactionSummary& entry, const service::ReactionKey& key);

// The list after a change, for when the service answers no list of its own. An own removal only
// counts while the entry is still marked as the user's, and an own addition only while it is
// not, so a change the hub already delivered is not applied twice.
QList<service::ReactionSummary> applyReactionChange(QList<service::ReactionSummary> reactions,
                                                    const ReactionChange& change);

class ReactionActions : public QObject
{
    Q_OBJECT

public:
    explicit ReactionActions(Scope scope, QObject* parent = nullptr);

    // The reactions the container holds for the message; empty when it is not listed.
    QList<service::ReactionSummary> reactionsOf(const ReactionTarget& target,
                                                const QString& messageId) const;

    // Adds or removes the user's own reaction and stores the new list; a failure is one toast and
    // leaves the stored list alone. Answers whether it worked.
    QCoro::Task<bool> toggle(ReactionTarget target, QString messageId, service::ReactionKey key,
                             bool removing,
                             std::optional<service::ReactionCustomEmoji> customEmoji = {});
    // A moderator's (or the user's own) removal of one user's reaction in a channel.
    QCoro::Task<bool> removeUserReaction(ReactionTarget target, QString messageId, QString userId,
                                         bool isCurrentUser, service::ReactionKey key);
    QCoro::Task<bool> clearAll(ReactionTarget target, QString messageId);
    // Who reacted with the emoji; the failure is the caller's to show.
    QCoro::Task<service::Result<service::ReactionDetails>>
    details(ReactionTarget target, QString messageId, service::ReactionKey key);
    // The custom emoji the source offers; nothing when there is no source or the list fails.
    QCoro::Task<QList<service::CustomEmoji>> customEmojis(EmojiSource source);

private:
    void store(const ReactionTarget& target, const QString& messageId,
               const QList<service::ReactionSummary>& reactions);

    Scope m_scope;
};

} // namespace parlino::actions
