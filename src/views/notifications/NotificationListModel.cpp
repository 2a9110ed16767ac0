#include "views/notifications/NotificationListModel.h"

#include "state/ServerStore.h"
#include "state/notifications/NotificationStore.h"

namespace parlino::views {

using state::NotificationStore;

NotificationListModel::NotificationListModel(QObject* parent)
    : QAbstractListModel(parent)
    , m_language(i18n::currentLocale())
{}

void NotificationListModel::setSources(state::NotificationStore* store, state::ServerStore* servers)
{
    for (const auto& connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_store = store;
    m_servers = servers;
    if (store)
        m_connections << connect(store, &state::NotificationStore::notificationsChanged, this,
                                 &NotificationListModel::rebuild);
    if (servers) {
        // Place and channel labels may come from the server list and its channels.
        m_connections << connect(servers, &state::ServerStore::serversChanged, this,
                                 &NotificationListModel::rebuild);
        m_connections << connect(servers, &state::ServerStore::channelsChanged, this,
                                 &NotificationListModel::rebuild);
    }
    rebuild();
}

void NotificationListModel::setLanguage(i18n::Language language)
{
    if (language == m_language)
        return;
    m_language = language;
    rebuild();
}

NameLookup NotificationListModel::names() const
{
    QPointer<state::ServerStore> servers = m_servers;
    NameLookup lookup;
    lookup.serverName = [servers](const QString& serverId) -> std::optional<QString> {
        const service::Server* server = servers ? servers->server(serverId) : nullptr;
        return server ? std::optional(server->name) : std::nullopt;
    };
    lookup.channelName = [servers](const QString& serverId,
                                   const QString& channelId) -> std::optional<QString> {
        if (!servers)
            return std::nullopt;
        for (const service::Channel& channel : servers->channels(serverId)) {
            if (channel.id == channelId)
                return channel.name;
        }
        return std::nullopt;
    };
    return lookup;
}

void NotificationListModel::rebuild()
{
    const int before = count();
    beginResetModel();
    m_rows.clear();
    if (m_store) {
        const NameLookup lookup = names();
        for (const state::ClientNotification& n : m_store->notifications())
            m_rows.append(Row{n.id, n.type, !n.isRead, n.createdAt,
                              notificationTexts(n, m_language, lookup)});
    }
    endResetModel();
    if (count() != before)
        emit countChanged();
}

int NotificationListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant NotificationListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row& row = m_rows.at(index.row());
    switch (role) {
    case IdRole:
        return row.id;
    case TypeRole:
        return row.type;
    case UnreadRole:
        return row.unread;
    case CreatedAtRole:
        return row.createdAt;
    case KindLabelRole:
        return row.texts.kindLabel;
    case KindIconRole:
        return row.texts.kindIcon;
    case HeadlineRole:
        return row.texts.headline;
    case PreviewRole:
        return row.texts.preview;
    case PlaceLabelRole:
        return row.texts.placeLabel;
    case ChannelLabelRole:
        return row.texts.channelLabel;
    case ContextLineRole:
        return row.texts.contextLine;
    case AvatarUrlRole:
        return row.texts.avatarUrl;
    case AvatarInitialRole:
        return row.texts.avatarInitial;
    default:
        return {};
    }
}

QHash<int, QByteArray> NotificationListModel::roleNames() const
{
    return {
        {IdRole, "notificationId"},
        {TypeRole, "type"},
        {UnreadRole, "unread"},
        {CreatedAtRole, "createdAt"},
        {KindLabelRole, "kindLabel"},
        {KindIconRole, "kindIcon"},
        {HeadlineRole, "headline"},
        {PreviewRole, "preview"},
        {PlaceLabelRole, "placeLabel"},
        {ChannelLabelRole, "channelLabel"},
        {ContextLineRole, "contextLine"},
        {AvatarUrlRole, "avatarUrl"},
        {AvatarInitialRole, "avatarInitial"},
    };
}

std::optional<NotificationTexts> NotificationListModel::textsOf(const QString& id) const
{
    for (const Row& row : m_rows) {
        if (row.id == id)
            return row.texts;
    }
    return std::nullopt;
}

} // namespace parlino::views
