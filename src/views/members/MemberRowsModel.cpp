#include "views/members/MemberRowsModel.h"

#include "i18n/Dictionary.h"
#include "i18n/Format.h"
#include "i18n/TextCompare.h"
#include "state/permissions/MemberGroups.h"
#include "state/permissions/RoleRanking.h"
#include "state/settings/Presence.h"

#include <algorithm>

namespace parlino::views {

using service::Member;

namespace {

QString initialOf(const QString& label)
{
    if (label.isEmpty())
        return QString();
    // A letter outside the basic plane takes two code units; never split them.
    const qsizetype length = label.at(0).isHighSurrogate() && label.size() > 1 ? 2 : 1;
    return label.left(length).toUpper();
}

} // namespace

MemberRowsModel::MemberRowsModel(QObject* parent)
    : QAbstractListModel(parent)
{}

void MemberRowsModel::setSource(Source source)
{
    m_source = std::move(source);
}

MemberRowsModel::Entry MemberRowsModel::entryOf(const Member& member, const Entry* known) const
{
    Entry entry;
    entry.name = state::memberDisplayName(member);
    entry.key =
        known && known->name == entry.name ? known->key : i18n::textSortKey(entry.name, m_language);
    entry.status = m_source.shownStatus ? m_source.shownStatus(member)
                                        : state::normalizePresence(member.status);
    int top = -1;
    int hoisted = -1;
    int coloured = -1;
    for (const QString& roleId : member.roleIds) {
        const auto rank = m_roleRank.constFind(roleId);
        if (rank == m_roleRank.cend())
            continue;
        const service::Role& role = m_roles.at(*rank);
        if (top < 0 || *rank < top)
            top = *rank;
        if (role.displaySeparately && (hoisted < 0 || *rank < hoisted))
            hoisted = *rank;
        if (role.colorHex && !role.colorHex->isEmpty() && (coloured < 0 || *rank < coloured))
            coloured = *rank;
    }
    entry.rank = top < 0 ? 0 : m_roles.at(top).position;
    if (coloured >= 0)
        entry.color = *m_roles.at(coloured).colorHex;
    if (state::countsAsOffline(member.status))
        entry.group = m_offlineGroup;
    else
        entry.group = hoisted < 0 ? m_onlineGroup : m_hoistedGroup.at(hoisted);
    return entry;
}

bool MemberRowsModel::before(int a, int b) const
{
    const Entry& x = m_entries[size_t(a)];
    const Entry& y = m_entries[size_t(b)];
    if (x.group == m_offlineGroup && x.rank != y.rank)
        return x.rank > y.rank;
    const int order = x.key.compare(y.key);
    if (order != 0)
        return order < 0;
    // Equal names keep the directory's order.
    return a < b;
}

qsizetype MemberRowsModel::lowerBound(const Group& group, int row) const
{
    const auto it =
        std::lower_bound(group.rows.begin(), group.rows.end(), row,
                         [&](int listed, int wanted) { return before(listed, wanted); });
    return it - group.rows.begin();
}

qsizetype MemberRowsModel::indexIn(const Group& group, int row) const
{
    const qsizetype at = lowerBound(group, row);
    return at < qsizetype(group.rows.size()) && group.rows[size_t(at)] == row ? at : -1;
}

void MemberRowsModel::rebuild(const QList<service::Role>& roles, i18n::Language language)
{
    beginResetModel();
    // Sort keys cost the most; those of the same labels in the same language are kept.
    std::vector<Entry> previous;
    if (language == m_language)
        previous.swap(m_entries);
    m_language = language;
    QList<service::Role> known;
    for (const service::Role& role : roles) {
        if (!role.isSystemDefault)
            known.append(role);
    }
    m_roles = state::sortRoles(known, state::displayTextCompare(language));
    m_roleRank.clear();
    m_hoistedGroup.clear();
    m_groups.clear();
    for (int rank = 0; rank < m_roles.size(); ++rank) {
        const service::Role& role = m_roles.at(rank);
        m_roleRank.insert(role.id, rank);
        if (role.displaySeparately) {
            m_hoistedGroup.append(int(m_groups.size()));
            m_groups.append({QStringLiteral("role:") + role.id, role.name, {}});
        } else {
            m_hoistedGroup.append(-1);
        }
    }
    m_onlineGroup = int(m_groups.size());
    m_groups.append({QStringLiteral("online"),
                     i18n::translateIn(language, QStringLiteral("members.group.online")),
                     {}});
    m_offlineGroup = int(m_groups.size());
    m_groups.append({QStringLiteral("offline"),
                     i18n::translateIn(language, QStringLiteral("members.group.offline")),
                     {}});

    const QList<Member>& directory = m_source.directory();
    m_entries.clear();
    m_entries.reserve(size_t(directory.size()));
    for (qsizetype row = 0; row < directory.size(); ++row) {
        const Entry* earlier = size_t(row) < previous.size() ? &previous[size_t(row)] : nullptr;
        m_entries.push_back(entryOf(directory.at(row), earlier));
    }
    previous = {};
    for (int row = 0; row < int(m_entries.size()); ++row)
        m_groups[m_entries[size_t(row)].group].rows.push_back(row);
    for (Group& group : m_groups)
        std::sort(group.rows.begin(), group.rows.end(), [&](int a, int b) { return before(a, b); });
    m_rows = shownRows();
    endResetModel();
    emit shapeChanged();
}

int MemberRowsModel::titleRowOf(int group) const
{
    int row = 0;
    for (int g = 0; g < group; ++g) {
        if (!m_groups.at(g).rows.empty())
            row += 1 + int(m_groups.at(g).rows.size());
    }
    return row;
}

int MemberRowsModel::shownRows() const
{
    int remaining = m_budget;
    int rows = 0;
    for (const Group& group : m_groups) {
        if (remaining <= 0)
            break;
        if (group.rows.empty())
            continue;
        const int taken = std::min(int(group.rows.size()), remaining);
        rows += 1 + taken;
        remaining -= taken;
    }
    return rows;
}

int MemberRowsModel::renderedMembers() const
{
    return std::min(m_budget, memberCount());
}

int MemberRowsModel::titleRows() const
{
    return m_rows - renderedMembers();
}

MemberRowsModel::Place MemberRowsModel::placeOf(int row) const
{
    for (int g = 0; g < m_groups.size(); ++g) {
        const Group& group = m_groups.at(g);
        if (group.rows.empty())
            continue;
        if (row == 0)
            return {g, -1};
        row -= 1;
        if (row < int(group.rows.size()))
            return {g, row};
        row -= int(group.rows.size());
    }
    return {};
}

void MemberRowsModel::settleEnd()
{
    const int target = shownRows();
    if (target > m_rows) {
        beginInsertRows({}, m_rows, target - 1);
        m_rows = target;
        endInsertRows();
    } else if (target < m_rows) {
        beginRemoveRows({}, target, m_rows - 1);
        m_rows = target;
        endRemoveRows();
    }
}

void MemberRowsModel::setBudget(int budget)
{
    budget = std::max(0, budget);
    if (budget == m_budget)
        return;
    m_budget = budget;
    settleEnd();
    emit shapeChanged();
}

void MemberRowsModel::setShowCounts(bool show)
{
    if (show == m_showCounts)
        return;
    m_showCounts = show;
    for (int row = 0; row < m_rows; ++row) {
        if (placeOf(row).index < 0)
            emit dataChanged(index(row), index(row), {TitleRole});
    }
}

void MemberRowsModel::countsChanged(int group)
{
    if (!m_showCounts || m_groups.at(group).rows.empty())
        return;
    const int row = titleRowOf(group);
    if (row < m_rows)
        emit dataChanged(index(row), index(row), {TitleRole});
}

void MemberRowsModel::insertEntry(int row)
{
    const int g = m_entries[size_t(row)].group;
    Group& group = m_groups[g];
    const qsizetype at = lowerBound(group, row);
    const int title = titleRowOf(g);
    int ordinal = int(at);
    for (int h = 0; h < g; ++h)
        ordinal += int(m_groups.at(h).rows.size());
    const bool wasEmpty = group.rows.empty();
    if (ordinal < m_budget) {
        const int first = wasEmpty ? title : title + 1 + int(at);
        const int last = title + 1 + int(at);
        beginInsertRows({}, first, last);
        group.rows.insert(group.rows.begin() + at, row);
        m_rows += last - first + 1;
        endInsertRows();
    } else {
        group.rows.insert(group.rows.begin() + at, row);
    }
    settleEnd();
    countsChanged(g);
}

void MemberRowsModel::removeEntry(int row)
{
    const int g = m_entries[size_t(row)].group;
    Group& group = m_groups[g];
    const qsizetype at = indexIn(group, row);
    if (at < 0)
        return;
    const int title = titleRowOf(g);
    const int last = title + 1 + int(at);
    if (last < m_rows) {
        const int first = group.rows.size() == 1 ? title : last;
        beginRemoveRows({}, first, last);
        group.rows.erase(group.rows.begin() + at);
        m_rows -= last - first + 1;
        endRemoveRows();
    } else {
        group.rows.erase(group.rows.begin() + at);
    }
    settleEnd();
    countsChanged(g);
}

void MemberRowsModel::appendFrom(qsizetype firstRow)
{
    // Nothing to place rows into before the first build, which reads them all anyway.
    if (m_groups.isEmpty())
        return;
    const QList<Member>& directory = m_source.directory();
    for (qsizetype row = std::max<qsizetype>(firstRow, qsizetype(m_entries.size()));
         row < directory.size(); ++row) {
        m_entries.push_back(entryOf(directory.at(row)));
        insertEntry(int(row));
    }
    emit shapeChanged();
}

void MemberRowsModel::updateMember(const QString& userId)
{
    if (m_groups.isEmpty())
        return;
    const QList<Member>& directory = m_source.directory();
    const Member* listed = m_source.find ? m_source.find(userId) : nullptr;
    const qsizetype row = listed ? listed - directory.constData() : -1;
    if (row < 0 || row >= qsizetype(m_entries.size()))
        return;
    const int r = int(row);
    const Entry old = m_entries[size_t(r)];
    Entry fresh = entryOf(directory.at(r), &old);
    const bool samePlace = fresh.key == old.key && fresh.group == old.group &&
                           (fresh.group != m_offlineGroup || fresh.rank == old.rank);
    if (samePlace) {
        m_entries[size_t(r)] = std::move(fresh);
        const qsizetype at = indexIn(m_groups.at(old.group), r);
        const int shown = titleRowOf(old.group) + 1 + int(at);
        if (at >= 0 && shown < m_rows)
            emit dataChanged(index(shown), index(shown));
        return;
    }

    Group& from = m_groups[old.group];
    const qsizetype oldAt = indexIn(from, r);
    if (oldAt < 0)
        return;
    const int oldRow = titleRowOf(old.group) + 1 + int(oldAt);
    const bool titlesStay = fresh.group == old.group ||
                            (from.rows.size() > 1 && !m_groups.at(fresh.group).rows.empty());
    // Worked out on the lists as they will be, then put back, so that the view hears of the move
    // before it happens.
    from.rows.erase(from.rows.begin() + oldAt);
    m_entries[size_t(r)] = fresh;
    Group& to = m_groups[fresh.group];
    const qsizetype newAt = lowerBound(to, r);
    to.rows.insert(to.rows.begin() + newAt, r);
    const int newRow = titleRowOf(fresh.group) + 1 + int(newAt);
    to.rows.erase(to.rows.begin() + newAt);
    m_entries[size_t(r)] = old;
    from.rows.insert(from.rows.begin() + oldAt, r);

    if (titlesStay && oldRow < m_rows && newRow < m_rows) {
        if (newRow != oldRow)
            beginMoveRows({}, oldRow, oldRow, {}, newRow > oldRow ? newRow + 1 : newRow);
        from.rows.erase(from.rows.begin() + oldAt);
        m_entries[size_t(r)] = std::move(fresh);
        to.rows.insert(to.rows.begin() + newAt, r);
        if (newRow != oldRow)
            endMoveRows();
        emit dataChanged(index(newRow), index(newRow));
        countsChanged(old.group);
        countsChanged(m_entries[size_t(r)].group);
        return;
    }
    if (titlesStay && oldRow >= m_rows && newRow >= m_rows) {
        from.rows.erase(from.rows.begin() + oldAt);
        m_entries[size_t(r)] = std::move(fresh);
        to.rows.insert(to.rows.begin() + newAt, r);
        countsChanged(old.group);
        countsChanged(m_entries[size_t(r)].group);
        return;
    }
    removeEntry(r);
    m_entries[size_t(r)] = std::move(fresh);
    insertEntry(r);
    emit shapeChanged();
}

void MemberRowsModel::refreshStatusLines()
{
    if (m_rows > 0)
        emit dataChanged(index(0), index(m_rows - 1), {StatusLineRole});
}

QStringList MemberRowsModel::rowKeys() const
{
    QStringList keys;
    for (int row = 0; row < m_rows; ++row)
        keys.append(data(index(row), KeyRole).toString());
    return keys;
}

int MemberRowsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

QVariant MemberRowsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows)
        return {};
    const Place place = placeOf(index.row());
    if (place.group < 0)
        return {};
    const Group& group = m_groups.at(place.group);
    if (place.index < 0) {
        switch (role) {
        case KindRole:
            return QStringLiteral("title");
        case KeyRole:
            return group.key;
        case TitleRole:
            if (!m_showCounts)
                return group.title;
            return group.title + QStringLiteral(" — ") +
                   i18n::formatNumber(double(group.rows.size()));
        default:
            return {};
        }
    }
    const int row = group.rows[size_t(place.index)];
    const Member& member = m_source.directory().at(row);
    const Entry& entry = m_entries[size_t(row)];
    switch (role) {
    case KindRole:
        return QStringLiteral("member");
    case KeyRole:
    case UserIdRole:
        return member.userId;
    case TitleRole:
    case LabelRole:
        return state::memberDisplayName(member);
    case UsernameRole:
        return member.username;
    case AvatarUrlRole:
        return member.avatarUrl.value_or(QString());
    case InitialRole:
        return initialOf(state::memberDisplayName(member));
    case ColorRole:
        return entry.color;
    case PresenceRole:
        return entry.status;
    case PresenceColorRole:
        return state::presenceColor(entry.status);
    case PresenceLabelRole:
        return i18n::translate(state::presenceLabelKey(entry.status));
    case StatusLineRole:
        if (member.isMuted)
            return i18n::translate(QStringLiteral("members.status.serverMuted"));
        if (m_source.locallyMuted && m_source.locallyMuted(member.userId))
            return i18n::translate(QStringLiteral("members.status.localMuted"));
        return i18n::translate(state::presenceLabelKey(entry.status));
    case IsBotRole:
        return member.isBot;
    default:
        return {};
    }
}

QHash<int, QByteArray> MemberRowsModel::roleNames() const
{
    return {{KindRole, "kind"},
            {KeyRole, "rowKey"},
            {TitleRole, "title"},
            {UserIdRole, "userId"},
            {LabelRole, "label"},
            {UsernameRole, "username"},
            {AvatarUrlRole, "avatarUrl"},
            {InitialRole, "initial"},
            {ColorRole, "memberColor"},
            {PresenceRole, "presence"},
            {PresenceColorRole, "presenceColor"},
            {PresenceLabelRole, "presenceLabel"},
            {StatusLineRole, "statusLine"},
            {IsBotRole, "isBot"}};
}

} // namespace parlino::views
