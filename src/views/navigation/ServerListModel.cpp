#include "views/navigation/ServerListModel.h"

#include "state/ServerStore.h"

namespace parlino::views {

using service::Server;

ServerListModel::ServerListModel(QObject* parent)
    : KeyedRowsModel(parent)
{}

void ServerListModel::follow(ServerStore* store)
{
    if (m_store)
        disconnect(m_store, nullptr, this, nullptr);
    beginResetModel();
    m_store = store;
    m_rows = store ? store->servers() : QList<Server>{};
    m_activeServerId = store ? store->activeServerId() : std::nullopt;
    endResetModel();
    if (!store)
        return;
    connect(store, &ServerStore::serversChanged, this, &ServerListModel::sync);
    connect(store, &ServerStore::activeServerIdChanged, this, &ServerListModel::markActive);
}

void ServerListModel::sync()
{
    if (m_store)
        syncRows(m_rows, m_store->servers(), [](const Server& server) { return server.id; });
}

int ServerListModel::rowOf(const std::optional<QString>& serverId) const
{
    if (!serverId)
        return -1;
    for (int row = 0; row < m_rows.size(); ++row) {
        if (m_rows.at(row).id == *serverId)
            return row;
    }
    return -1;
}

void ServerListModel::markActive()
{
    if (!m_store)
        return;
    const int before = rowOf(m_activeServerId);
    m_activeServerId = m_store->activeServerId();
    const int after = rowOf(m_activeServerId);
    for (int row : {before, after}) {
        if (row >= 0)
            emit dataChanged(index(row), index(row), {IsActiveRole});
    }
}

int ServerListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ServerListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.parent().isValid() || index.row() >= m_rows.size())
        return {};
    const Server& server = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return server.name;
    case IdRole:
        return server.id;
    case IconUrlRole:
        return server.iconUrl ? QVariant(*server.iconUrl) : QVariant();
    case BackgroundUrlRole:
        return server.backgroundUrl ? QVariant(*server.backgroundUrl) : QVariant();
    case MemberCountRole:
        return server.memberCount;
    case OwnerIdRole:
        return server.ownerId;
    case IsActiveRole:
        return m_activeServerId == server.id;
    default:
        return {};
    }
}

QHash<int, QByteArray> ServerListModel::roleNames() const
{
    return {
        {IdRole, "id"},
        {NameRole, "name"},
        {IconUrlRole, "iconUrl"},
        {BackgroundUrlRole, "backgroundUrl"},
        {MemberCountRole, "memberCount"},
        {OwnerIdRole, "ownerId"},
        {IsActiveRole, "isActive"},
    };
}

} // namespace parlino::views
