#include "views/navigation/ChannelTreeModel.h"

#include "i18n/TextCompare.h"

namespace parlino::views {

ChannelTreeModel::ChannelTreeModel(QObject* parent)
    : KeyedRowsModel(parent)
{}

void ChannelTreeModel::setInput(ChannelTreeInput input)
{
    m_input = std::move(input);
    rebuild();
}

void ChannelTreeModel::toggleCategory(const QString& categoryId)
{
    if (!m_collapsed.remove(categoryId))
        m_collapsed.insert(categoryId);
    rebuild();
}

int ChannelTreeModel::rowOfChannel(const QString& channelId) const
{
    for (qsizetype row = 0; row < m_rows.size(); ++row) {
        const ChannelTreeRow& entry = m_rows.at(row);
        if (entry.kind == ChannelTreeRow::Kind::Channel && entry.id == channelId)
            return int(row);
    }
    return -1;
}

void ChannelTreeModel::rebuild()
{
    ChannelTreeInput input = m_input;
    input.collapsed = m_collapsed;
    const auto order = [](const QString& a, const QString& b) { return i18n::compareText(a, b); };
    syncRows(m_rows, buildChannelTree(input, order),
             [](const ChannelTreeRow& row) { return row.key; });
}

int ChannelTreeModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ChannelTreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const ChannelTreeRow& row = m_rows.at(index.row());
    switch (role) {
    case KindRole:
        switch (row.kind) {
        case ChannelTreeRow::Kind::Category:
            return QStringLiteral("category");
        case ChannelTreeRow::Kind::Occupant:
            return QStringLiteral("occupant");
        case ChannelTreeRow::Kind::Channel:
            break;
        }
        return QStringLiteral("channel");
    case KeyRole:
        return row.key;
    case IdRole:
        return row.id;
    case ChannelIdRole:
        return row.channelId;
    case NameRole:
        return row.name;
    case ChannelTypeRole:
        return int(row.channelType);
    case TopicRole:
        return row.topic;
    case CollapsedRole:
        return row.collapsed;
    case NestedRole:
        return row.nested;
    case ActiveRole:
        return row.active;
    case UnreadRole:
        return row.unread;
    case MentionBadgeRole:
        return row.mentionBadge;
    case OccupantCountRole:
        return row.occupantCount;
    case ConnectedRole:
        return row.connected;
    case AvatarUrlRole:
        return row.avatarUrl;
    case InitialRole:
        return row.initial;
    case IsBotRole:
        return row.isBot;
    case IsMemberRole:
        return row.isMember;
    default:
        return {};
    }
}

QHash<int, QByteArray> ChannelTreeModel::roleNames() const
{
    return {{KindRole, "kind"},
            {KeyRole, "rowKey"},
            {IdRole, "itemId"},
            {ChannelIdRole, "channelId"},
            {NameRole, "name"},
            {ChannelTypeRole, "channelType"},
            {TopicRole, "topic"},
            {CollapsedRole, "collapsed"},
            {NestedRole, "nested"},
            {ActiveRole, "active"},
            {UnreadRole, "unread"},
            {MentionBadgeRole, "mentionBadge"},
            {OccupantCountRole, "occupantCount"},
            {ConnectedRole, "connected"},
            {AvatarUrlRole, "avatarUrl"},
            {InitialRole, "initial"},
            {IsBotRole, "isBot"},
            {IsMemberRole, "isMember"}};
}

} // namespace parlino::views
