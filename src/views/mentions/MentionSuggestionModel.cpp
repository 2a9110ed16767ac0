#include "views/mentions/MentionSuggestionModel.h"

#include "views/mentions/MessageText.h"

namespace parlino::views {

void MentionSuggestionModel::setSuggestions(const MentionSuggestions& suggestions,
                                            const QString& usersTitle, const QString& rolesTitle,
                                            int highlighted)
{
    const int before = count();
    QList<Row> rows;
    rows.reserve(suggestions.users.size() + suggestions.roles.size());
    for (const MentionSuggestion& user : suggestions.users)
        rows.append({user, usersTitle, false});
    for (const MentionSuggestion& role : suggestions.roles)
        rows.append({role, rolesTitle, false});
    if (highlighted >= 0 && highlighted < rows.size())
        rows[highlighted].highlighted = true;
    // A user and a role never share an id, but the key keeps them apart regardless.
    syncRows(m_rows, rows, [](const Row& row) {
        return (row.item.type == MentionType::Role ? QLatin1String("r:") : QLatin1String("u:")) +
               row.item.id;
    });
    if (count() != before)
        emit countChanged();
}

int MentionSuggestionModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant MentionSuggestionModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row& row = m_rows.at(index.row());
    switch (role) {
    case IdRole:
        return row.item.id;
    case TypeRole:
        return row.item.type == MentionType::Role ? QStringLiteral("role") : QStringLiteral("user");
    case LabelRole:
        return row.item.label;
    case SecondaryLabelRole:
        return row.item.secondaryLabel;
    case AvatarUrlRole:
        return row.item.avatarUrl.value_or(QString());
    case ColorHexRole:
        return safeColorHex(row.item.colorHex);
    case StatusRole:
        return row.item.status;
    case SectionRole:
        return row.section;
    case HighlightedRole:
        return row.highlighted;
    default:
        return {};
    }
}

QHash<int, QByteArray> MentionSuggestionModel::roleNames() const
{
    return {
        {IdRole, "id"},
        {TypeRole, "type"},
        {LabelRole, "label"},
        {SecondaryLabelRole, "secondaryLabel"},
        {AvatarUrlRole, "avatarUrl"},
        {ColorHexRole, "colorHex"},
        {StatusRole, "status"},
        {SectionRole, "section"},
        {HighlightedRole, "highlighted"},
    };
}

} // namespace parlino::views
