#include "views/notifications/NotificationListModel.h"

#include "i18n/RelativeTime.h"
#include "state/ServerStore.h"
#include "state/notifications/NotificationStore.h"

namespace parlino::views {

using state::NotificationStore;

NotificationListModel::NotificationListModel(QObject* parent)
    : KeyedRowsModel(parent)
    , m_language(i18n::currentLocale())
{
    m_timeRefresh.setInterval(kTimeRefresh);
    connect(&m_timeRefresh, &QTimer::timeout, this, &NotificationListModel::refreshTimes);
}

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
        m_connections << connect(servers, &state::ServerStore::membersChanged, this,
                                 &NotificationListModel::onServerListsChanged);
        m_connections << connect(servers, &state::ServerStore::rolesChanged, this,
                                 &NotificationListModel::onServerListsChanged);
        m_connections << connect(servers, &state::ServerStore::activeServerIdChanged, this,
                                 [this] { onServerListsChanged({}); });
    }
    rebuild();
}

void NotificationListModel::setLanguage(i18n::Language language)
{
    if (language == m_language)
        return;
    m_language = language;
    rebuild();
    refreshTimes();
}

void NotificationListModel::setClock(std::function<QDateTime()> clock)
{
    m_clock = std::move(clock);
    refreshTimes();
}

void NotificationListModel::setLiveTimes(bool live)
{
    if (live == liveTimes())
        return;
    if (live) {
        // The times shown were last brought up to date when the center was open before.
        refreshTimes();
        m_timeRefresh.start();
    } else {
        m_timeRefresh.stop();
    }
    emit liveTimesChanged();
}

void NotificationListModel::refreshTimes()
{
    if (m_rows.isEmpty())
        return;
    emit dataChanged(index(0), index(count() - 1), {TimeLabelRole});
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
    // Indexed once per server for the whole list, and only for texts that hold tokens.
    auto built = std::make_shared<QHash<QString, std::shared_ptr<const MentionDirectory>>>();
    lookup.mentions = [servers, built](const std::optional<QString>& serverId) {
        const QString key = serverId.value_or(QString());
        if (const auto known = built->constFind(key); known != built->cend())
            return *known;
        auto directory = std::make_shared<const MentionDirectory>(
            servers ? notificationMentionDirectory(*servers, serverId) : MentionDirectory());
        built->insert(key, directory);
        return std::shared_ptr<const MentionDirectory>(directory);
    };
    return lookup;
}

void NotificationListModel::onServerListsChanged(const QString& /*serverId*/)
{
    // Presence updates come often; only tokens need the new names.
    if (m_holdsMentions)
        rebuild();
}

void NotificationListModel::rebuild()
{
    const int before = count();
    QList<Row> rows;
    m_holdsMentions = false;
    if (m_store) {
        const NameLookup lookup = names();
        for (const state::ClientNotification& n : m_store->notifications()) {
            rows.append(Row{n.id, n.type, !n.isRead, n.createdAt,
                            notificationTexts(n, m_language, lookup)});
            m_holdsMentions = m_holdsMentions ||
                              holdsMentionTokens(n.preview.value_or(QString())) ||
                              holdsMentionTokens(n.body.value_or(QString()));
        }
    }
    syncRows(m_rows, rows, [](const Row& row) { return row.id; });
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
    case TimeLabelRole:
        return i18n::formatRelativeTime(row.createdAt, m_language,
                                        m_clock ? m_clock() : QDateTime::currentDateTimeUtc());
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
        {TimeLabelRole, "timeLabel"},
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
