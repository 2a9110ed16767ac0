#pragma once

// Mentions inside message text. On the wire a mention is a token, "<@" + user id + ">" or
// "<@&" + role id + ">", the id being 36 characters of 0-9, a-f, A-F and "-". For editing, each
// token becomes "@" + label with a range over it; for display, a segment with its colour.
// Offsets are UTF-16 code units, as QString counts them.

#include "i18n/Language.h"
#include "service/records/ServerRecords.h"

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

namespace parlino::views {

enum class MentionType { User, Role };

struct MentionRange
{
    QString id;
    MentionType type = MentionType::User;
    QString label;
    qsizetype start = 0;
    qsizetype end = 0; // exclusive; the range covers "@" and the label

    friend bool operator==(const MentionRange&, const MentionRange&) = default;
};

struct EditableText
{
    QString value;
    QList<MentionRange> ranges;

    friend bool operator==(const EditableText&, const EditableText&) = default;
};

struct MentionSegment
{
    enum class Kind { Text, Mention };
    Kind kind = Kind::Text;
    QString text; // Text only
    MentionType mentionType = MentionType::User;
    QString id;
    QString label;
    std::optional<QString> colorHex;

    friend bool operator==(const MentionSegment&, const MentionSegment&) = default;
};

// The active server's members and roles, indexed by id once, so that decoding a message looks a
// mention up without walking the member list.
class MentionDirectory
{
public:
    MentionDirectory() = default;
    MentionDirectory(QList<service::Member> members, QList<service::Role> roles);

    const QList<service::Member>& members() const { return m_members; }
    const QList<service::Role>& roles() const { return m_roles; }
    const service::Member* member(const QString& userId) const;
    const service::Role* role(const QString& roleId) const;

private:
    QList<service::Member> m_members;
    QList<service::Role> m_roles;
    QHash<QString, qsizetype> m_memberIndex;
    QHash<QString, qsizetype> m_roleIndex;
};

EditableText decodeForEditing(const QString& content, const MentionDirectory& directory);
// Text on one line for a preview: whitespace runs become one space, trimmed, cut to `limit`
// (never inside a surrogate pair).
QString snippetLine(QString text, qsizetype limit);
// What the active server's directory gives when there is none (no active server).
const MentionDirectory& emptyMentionDirectory();
QList<MentionSegment> decodeForDisplay(const QString& content, const MentionDirectory& directory);
// The plain text with each range, in order of start, replaced by its token; ranges that overlap
// an earlier one or run past the text are left out.
QString encodeMentions(const QString& value, QList<MentionRange> ranges);
// The ranges that survive an edit from `before` to `after`: those outside the changed region,
// shifted when they follow it. A range the edit touched is dropped; its text stays as typed.
QList<MentionRange> keepRanges(const QString& before, const QString& after,
                               const QList<MentionRange>& ranges);

// "@" and the query typed after it, when the text before the caret ends in one.
struct MentionTrigger
{
    qsizetype start = 0; // where the "@" is
    QString query;

    friend bool operator==(const MentionTrigger&, const MentionTrigger&) = default;
};
std::optional<MentionTrigger> mentionTrigger(const QString& text, std::optional<qsizetype> caret);

struct MentionSuggestion
{
    QString id;
    MentionType type = MentionType::User;
    QString label;
    QString secondaryLabel;
    std::optional<QString> avatarUrl;
    std::optional<QString> colorHex;
    QString status;

    friend bool operator==(const MentionSuggestion&, const MentionSuggestion&) = default;
};

struct MentionSuggestions
{
    QList<MentionSuggestion> users;
    QList<MentionSuggestion> roles;

    // Users first, then roles: the order the list shows them in.
    QList<MentionSuggestion> flat() const { return users + roles; }
    bool isEmpty() const { return users.isEmpty() && roles.isEmpty(); }
};
MentionSuggestions mentionSuggestions(const QString& query, const MentionDirectory& directory,
                                      const QString& currentUserId, i18n::Language language);

// The trigger replaced by "@" + label and one space, with a range over "@" + label; the caret
// goes after the space.
struct AppliedMention
{
    EditableText text;
    qsizetype caret = 0;
};
AppliedMention applyMention(const EditableText& text, const MentionTrigger& trigger,
                            qsizetype caret, const MentionSuggestion& item);

} // namespace parlino::views
