#include "views/mentions/MentionCodec.h"

#include "i18n/Dictionary.h"
#include "i18n/TextCompare.h"
#include "i18n/TextCut.h"
#include "state/permissions/RoleRanking.h"

#include <QRegularExpression>
#include <algorithm>

namespace parlino::views {

namespace {

const QRegularExpression& tokenPattern()
{
    static const QRegularExpression pattern(QStringLiteral("<@(&?)([0-9a-fA-F-]{36})>"));
    return pattern;
}

struct Token
{
    qsizetype start = 0;
    qsizetype end = 0;
    MentionType type = MentionType::User;
    QString id;
};

// Calls `text` for the plain runs and `token` for each token, left to right.
template <typename OnText, typename OnToken>
void scanTokens(const QString& content, OnText text, OnToken token)
{
    qsizetype done = 0;
    auto matches = tokenPattern().globalMatch(content);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        if (match.capturedStart() > done)
            text(content.mid(done, match.capturedStart() - done));
        token(Token{match.capturedStart(), match.capturedEnd(),
                    match.capturedLength(1) > 0 ? MentionType::Role : MentionType::User,
                    match.captured(2)});
        done = match.capturedEnd();
    }
    if (done < content.size())
        text(content.mid(done));
}

QString labelOf(const Token& token, const MentionDirectory& directory)
{
    if (token.type == MentionType::Role) {
        const service::Role* role = directory.role(token.id);
        return role ? role->name : i18n::translate(QStringLiteral("mentions.roleFallback"));
    }
    const service::Member* member = directory.member(token.id);
    return member ? state::memberDisplayName(*member)
                  : i18n::translate(QStringLiteral("mentions.labelFallback"));
}

std::optional<QString> colorOf(const Token& token, const MentionDirectory& directory)
{
    if (token.type == MentionType::Role) {
        const service::Role* role = directory.role(token.id);
        return role ? role->colorHex : std::nullopt;
    }
    const service::Member* member = directory.member(token.id);
    return member ? state::memberColor(*member, directory.roles()) : std::nullopt;
}

QString tokenFor(const MentionRange& range)
{
    return (range.type == MentionType::Role ? QStringLiteral("<@&") : QStringLiteral("<@")) +
           range.id + u'>';
}

} // namespace

MentionDirectory::MentionDirectory(QList<service::Member> members, QList<service::Role> roles)
    : m_members(std::move(members))
    , m_roles(std::move(roles))
{
    m_memberIndex.reserve(m_members.size());
    for (qsizetype i = 0; i < m_members.size(); ++i)
        m_memberIndex.insert(m_members.at(i).userId, i);
    for (qsizetype i = 0; i < m_roles.size(); ++i)
        m_roleIndex.insert(m_roles.at(i).id, i);
}

const service::Member* MentionDirectory::member(const QString& userId) const
{
    const auto it = m_memberIndex.constFind(userId);
    return it == m_memberIndex.cend() ? nullptr : &m_members.at(*it);
}

const service::Role* MentionDirectory::role(const QString& roleId) const
{
    const auto it = m_roleIndex.constFind(roleId);
    return it == m_roleIndex.cend() ? nullptr : &m_roles.at(*it);
}

QString snippetLine(QString text, qsizetype limit)
{
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    return i18n::leftWhole(text.replace(whitespace, QStringLiteral(" ")).trimmed(), limit);
}

const MentionDirectory& emptyMentionDirectory()
{
    static const MentionDirectory empty;
    return empty;
}

EditableText decodeForEditing(const QString& content, const MentionDirectory& directory)
{
    EditableText out;
    scanTokens(
        content, [&](const QString& text) { out.value += text; },
        [&](const Token& token) {
            const QString label = labelOf(token, directory);
            const qsizetype start = out.value.size();
            out.value += u'@' + label;
            out.ranges.append({token.id, token.type, label, start, out.value.size()});
        });
    return out;
}

QList<MentionSegment> decodeForDisplay(const QString& content, const MentionDirectory& directory)
{
    QList<MentionSegment> out;
    scanTokens(
        content,
        [&](const QString& text) {
            MentionSegment segment;
            segment.text = text;
            out.append(segment);
        },
        [&](const Token& token) {
            MentionSegment segment;
            segment.kind = MentionSegment::Kind::Mention;
            segment.mentionType = token.type;
            segment.id = token.id;
            segment.label = labelOf(token, directory);
            segment.colorHex = colorOf(token, directory);
            out.append(segment);
        });
    return out;
}

QString encodeMentions(const QString& value, QList<MentionRange> ranges)
{
    std::stable_sort(
        ranges.begin(), ranges.end(),
        [](const MentionRange& a, const MentionRange& b) { return a.start < b.start; });
    QString out;
    qsizetype done = 0;
    for (const MentionRange& range : std::as_const(ranges)) {
        if (range.start < done || range.end > value.size() || range.start > range.end)
            continue;
        out += QStringView(value).mid(done, range.start - done);
        out += tokenFor(range);
        done = range.end;
    }
    out += QStringView(value).mid(done);
    return out;
}

QList<MentionRange> keepRanges(const QString& before, const QString& after,
                               const QList<MentionRange>& ranges)
{
    if (before == after || ranges.isEmpty())
        return ranges;
    // Compared as raw code units: this runs on every keystroke, whatever the text's length.
    const qsizetype shorter = std::min(before.size(), after.size());
    const QChar* const oldText = before.constData();
    const QChar* const newText = after.constData();
    const qsizetype prefix = std::mismatch(oldText, oldText + shorter, newText).first - oldText;
    const auto oldTail = std::make_reverse_iterator(oldText + before.size());
    const auto newTail = std::make_reverse_iterator(newText + after.size());
    const qsizetype suffix =
        std::mismatch(oldTail, oldTail + (shorter - prefix), newTail).first - oldTail;
    const qsizetype changedEnd = before.size() - suffix;
    const qsizetype shift = after.size() - before.size();
    QList<MentionRange> kept;
    for (MentionRange range : ranges) {
        if (range.end <= prefix) {
            kept.append(range);
        } else if (range.start >= changedEnd) {
            range.start += shift;
            range.end += shift;
            kept.append(range);
        }
    }
    return kept;
}

std::optional<MentionTrigger> mentionTrigger(const QString& text, std::optional<qsizetype> caret)
{
    if (!caret || *caret < 0 || *caret > text.size())
        return std::nullopt;
    // "@" at the start, after a space or an opening bracket, then no space and no other "@".
    static const QRegularExpression pattern(QStringLiteral(R"((?:^|[\s(\[{])@([^\s@]*)$)"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch match = pattern.match(QStringView(text).left(*caret));
    if (!match.hasMatch())
        return std::nullopt;
    return MentionTrigger{match.capturedStart(1) - 1, match.captured(1)};
}

MentionSuggestions mentionSuggestions(const QString& query, const MentionDirectory& directory,
                                      const QString& currentUserId, i18n::Language language)
{
    const auto lower = [language](const QString& text) {
        return i18n::toLocaleLower(text, language);
    };
    const auto byName = [language](const QString& a, const QString& b) {
        return i18n::compareText(a, b, language) < 0;
    };
    MentionSuggestions out;

    const QString roleQuery = lower(query.trimmed());
    QList<service::Role> roles;
    for (const service::Role& role : directory.roles()) {
        if (role.mentionable && !role.isSystemDefault && lower(role.name).startsWith(roleQuery))
            roles.append(role);
    }
    std::sort(roles.begin(), roles.end(), [&](const service::Role& a, const service::Role& b) {
        return a.position != b.position ? a.position > b.position : byName(a.name, b.name);
    });
    roles = roles.mid(0, roleQuery.isEmpty() ? 8 : 5);
    const QString roleWord = i18n::translateIn(language, QStringLiteral("mentions.roleTypeLabel"));
    for (const service::Role& role : std::as_const(roles))
        out.roles.append({role.id, MentionType::Role, role.name, roleWord, std::nullopt,
                          role.colorHex, QString()});

    if (query.isEmpty())
        return out;
    const QString userQuery = lower(query);
    const auto matches = [&](const QString& name) { return lower(name).startsWith(userQuery); };
    struct Match
    {
        const service::Member* member;
        QString label;
    };
    QList<Match> matched;
    for (const service::Member& member : directory.members()) {
        if (member.userId == currentUserId || !member.mentionsEnabled)
            continue;
        if (!matches(member.nickname.value_or(QString())) && !matches(member.displayName) &&
            !matches(member.username))
            continue;
        matched.append({&member, state::memberDisplayName(member)});
    }
    // Only the first eight are listed: a large server matches thousands on a one-letter query,
    // so those are found without sorting the rest, and only they get their colour.
    const qsizetype listed = std::min<qsizetype>(matched.size(), 8);
    std::partial_sort(matched.begin(), matched.begin() + listed, matched.end(),
                      [&](const Match& a, const Match& b) { return byName(a.label, b.label); });
    for (const Match& match : matched.first(listed)) {
        const service::Member& member = *match.member;
        out.users.append({member.userId, MentionType::User, match.label, u'@' + member.username,
                          member.avatarUrl, state::memberColor(member, directory.roles()),
                          member.status});
    }
    return out;
}

AppliedMention applyMention(const EditableText& text, const MentionTrigger& trigger,
                            qsizetype caret, const MentionSuggestion& item)
{
    const QString inserted = u'@' + item.label + u' ';
    const qsizetype shift = inserted.size() - (caret - trigger.start);
    AppliedMention out;
    out.text.value = text.value.left(trigger.start) + inserted + text.value.mid(caret);
    for (MentionRange range : text.ranges) {
        if (range.end <= trigger.start) {
            out.text.ranges.append(range);
        } else if (range.start >= caret) {
            range.start += shift;
            range.end += shift;
            out.text.ranges.append(range);
        }
    }
    out.text.ranges.append(
        {item.id, item.type, item.label, trigger.start, trigger.start + 1 + item.label.size()});
    std::stable_sort(
        out.text.ranges.begin(), out.text.ranges.end(),
        [](const MentionRange& a, const MentionRange& b) { return a.start < b.start; });
    out.caret = trigger.start + inserted.size();
    return out;
}

} // namespace parlino::views
