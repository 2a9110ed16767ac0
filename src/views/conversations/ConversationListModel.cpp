#include "views/conversations/ConversationListModel.h"

#include <cstdlib>
#include <utility>

namespace parlino::views {

namespace {
// Beyond this many rows coming or going the list is rebuilt at once; row by row it would cost
// more than the views gain from keeping their place.
constexpr qsizetype kRowByRowLimit = 64;
} // namespace

void ConversationListModel::setRows(const QList<InboxRow>& rows, bool wholesale)
{
    const int before = count();
    if (wholesale || std::abs(rows.size() - m_rows.size()) > kRowByRowLimit) {
        beginResetModel();
        m_rows = rows;
        endResetModel();
    } else {
        syncRows(m_rows, rows, [](const InboxRow& row) { return row.id; });
    }
    if (count() != before)
        emit countChanged();
}

void ConversationListModel::touch(const QString& id)
{
    for (qsizetype row = 0; row < m_rows.size(); ++row) {
        if (m_rows.at(row).id == id) {
            emit dataChanged(index(int(row)), index(int(row)), {SelectedRole});
            return;
        }
    }
}

void ConversationListModel::setSelectedId(const QString& id)
{
    if (m_selectedId == id)
        return;
    const QString previous = std::exchange(m_selectedId, id);
    touch(previous);
    touch(id);
}

int ConversationListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant ConversationListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const InboxRow& row = m_rows.at(index.row());
    switch (role) {
    case IdRole:
        return row.id;
    case Qt::DisplayRole:
    case TitleRole:
        return row.title;
    case AvatarTextRole:
        return row.avatarText;
    case TimeTextRole:
        return row.timeText;
    case IsGroupRole:
        return row.group;
    case VoiceCountRole:
        return row.voiceCount;
    case UnreadRole:
        return row.unread;
    case LastLineRole:
        return row.lastLine;
    case SelectedRole:
        return !m_selectedId.isEmpty() && row.id == m_selectedId;
    default:
        return {};
    }
}

QHash<int, QByteArray> ConversationListModel::roleNames() const
{
    return {{IdRole, "id"},
            {TitleRole, "title"},
            {AvatarTextRole, "avatarText"},
            {TimeTextRole, "timeText"},
            {IsGroupRole, "isGroup"},
            {VoiceCountRole, "voiceCount"},
            {UnreadRole, "unread"},
            {LastLineRole, "lastLine"},
            {SelectedRole, "selected"}};
}

} // namespace parlino::views
