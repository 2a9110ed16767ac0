#include "views/search/MessageHitsModel.h"

#include <QSet>

namespace parlino::views {

void MessageHitsModel::setRows(const QList<Row>& rows)
{
    QList<Row> unique;
    unique.reserve(rows.size());
    QSet<QString> seen;
    for (const Row& row : rows) {
        if (seen.contains(row.messageId))
            continue;
        seen.insert(row.messageId);
        unique.append(row);
    }
    const int before = count();
    syncRows(m_rows, unique, [](const Row& row) { return row.messageId; });
    if (count() != before)
        emit countChanged();
}

int MessageHitsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant MessageHitsModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row& row = m_rows.at(index.row());
    switch (role) {
    case MessageIdRole:
        return row.messageId;
    case AuthorRole:
        return row.author;
    case TimeRole:
        return row.time;
    case TextRole:
        return row.text;
    default:
        return {};
    }
}

QHash<int, QByteArray> MessageHitsModel::roleNames() const
{
    return {{MessageIdRole, "messageId"},
            {AuthorRole, "author"},
            {TimeRole, "time"},
            {TextRole, "excerpt"}};
}

} // namespace parlino::views
