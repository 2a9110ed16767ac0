/*
 * Mirrors one server's channels from a ServerStore into a list model. follow resets the model to
 * the store's current list and subscribes to two signals. After that, channelsChanged for the
 * followed server merges rows through syncRows, keyed by channel id. activeChannelIdChanged only
 * refreshes the isActive role of the previous and new active rows. Until follow is called, the
 * model is empty.
 */
#include "stores/ChannelListModel.h"

#include "stores/ServerStore.h"

namespace parlino::state {

using service::Channel;

ChannelListModel::ChannelListModel(QObject* parent)
    : KeyedRowsModel(parent)
{}

void ChannelListModel::follow(ServerStore* store, const QString& serverId)
{
    // Drops the old store's connections so its signals stop updating this model after a switch.
    if (m_store)
        disconnect(m_store, nullptr, this, nullptr);
    // The reset makes views reload wholesale instead of diffing against another server's rows.
    beginResetModel();
    m_store = store;
    m_serverId = serverId;
    m_rows = store ? store->channels(serverId) : QList<Channel>{};
    m_activeChannelId = store ? store->activeChannelId() : std::nullopt;
    endResetModel();
    // A null store leaves an empty model with no connections.
    if (!store)
        return;
    connect(store, &ServerStore::channelsChanged, this, &ChannelListModel::sync);
    connect(store, &ServerStore::activeChannelIdChanged, this, &ChannelListModel::markActive);
}

void ChannelListModel::sync(const QString& serverId)
{
    // channelsChanged carries a server id, and changes to other servers are ignored.
    if (m_store && serverId == m_serverId)
        syncRows(m_rows, m_store->channels(m_serverId),
                 [](const Channel& channel) { return channel.id; });
}

int ChannelListModel::rowOf(const std::optional<QString>& channelId) const
{
    if (!channelId)
        return -1;
    for (int row = 0; row < m_rows.size(); ++row) {
        if (m_rows.at(row).id == *channelId)
            return row;
    }
    return -1;
}

void ChannelListModel::markActive()
{
    if (!m_store)
        return;
    // The old row is found before the id is replaced; a move from row 2 to row 5 emits dataChanged
    // for rows 2 and 5.
    const int before = rowOf(m_activeChannelId);
    m_activeChannelId = m_store->activeChannelId();
    const int after = rowOf(m_activeChannelId);
    for (int row : {before, after}) {
        // -1 means no active channel or one not in this list, so that row is skipped.
        if (row >= 0)
            emit dataChanged(index(row), index(row), {IsActiveRole});
    }
}

int ChannelListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: only the root has rows.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ChannelListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.parent().isValid() || index.row() >= m_rows.size())
        return {};
    const Channel& channel = m_rows.at(index.row());
    switch (role) {
    // The display role doubles as the name.
    case Qt::DisplayRole:
    case NameRole:
        return channel.name;
    case IdRole:
        return channel.id;
    case TypeRole:
        return channel.type;
    case CategoryIdRole:
        // An absent category becomes an invalid QVariant, which QML sees as undefined.
        return channel.categoryId ? QVariant(*channel.categoryId) : QVariant();
    case PositionRole:
        return channel.position;
    case TopicRole:
        return channel.topic ? QVariant(*channel.topic) : QVariant();
    case IsActiveRole:
        // False for every row when there is no active channel.
        return m_activeChannelId == channel.id;
    default:
        return {};
    }
}

QHash<int, QByteArray> ChannelListModel::roleNames() const
{
    return {
        {IdRole, "id"},
        {NameRole, "name"},
        {TypeRole, "type"},
        {CategoryIdRole, "categoryId"},
        {PositionRole, "position"},
        {TopicRole, "topic"},
        {IsActiveRole, "isActive"},
    };
}

} // namespace parlino::state
