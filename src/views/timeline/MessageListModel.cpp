#include "views/timeline/MessageListModel.h"

#include <QDateTime>
#include <QJsonArray>
#include <QVariantList>

namespace parlino::views {

namespace {

QVariant optionalText(const std::optional<QString>& value)
{
    return value ? QVariant(*value) : QVariant();
}

template <typename T> QVariantList listOf(const QList<T>& items)
{
    QVariantList list;
    list.reserve(items.size());
    for (const T& item : items)
        list.append(item.toJson().toVariantMap());
    return list;
}

qint64 msSinceEpoch(const QString& iso)
{
    const QDateTime time = QDateTime::fromString(iso, Qt::ISODateWithMs);
    return time.isValid() ? time.toMSecsSinceEpoch() : 0;
}

} // namespace

MessageListModel::MessageListModel(QObject* parent)
    : QAbstractListModel(parent)
{}

void MessageListModel::follow(MessageSource* source, const QString& key)
{
    if (source == m_source && key == m_key)
        return;
    beginResetModel();
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    const bool keyMoved = m_key != key;
    m_key = key;
    m_rows = m_source ? int(m_source->messageCount(m_key)) : 0;
    connectSource();
    endResetModel();
    if (keyMoved)
        emit keyChanged();
    emit pagingChanged();
    emit loadingChanged();
}

void MessageListModel::connectSource()
{
    if (!m_source)
        return;
    MessageSource* source = m_source;
    connect(source, &MessageSource::messagesAboutToBeReset, this, [this](const QString& key) {
        if (mine(key))
            beginResetModel();
    });
    connect(source, &MessageSource::messagesReset, this, [this](const QString& key) {
        if (!mine(key))
            return;
        m_rows = int(m_source->messageCount(m_key));
        endResetModel();
    });
    connect(source, &MessageSource::messagesAboutToBeInserted, this,
            [this](const QString& key, int first, int last) {
                if (!mine(key))
                    return;
                m_neighbourHeader =
                    first < m_rows ? std::optional<bool>(showsHeader(first)) : std::nullopt;
                beginInsertRows({}, first, last);
            });
    connect(source, &MessageSource::messagesInserted, this,
            [this](const QString& key, int first, int last) {
                if (!mine(key))
                    return;
                m_rows += last - first + 1;
                endInsertRows();
                // The row after the new ones may now continue their group, or stop doing so.
                refreshHeader(last + 1);
            });
    connect(source, &MessageSource::messagesAboutToBeRemoved, this,
            [this](const QString& key, int first, int last) {
                if (!mine(key))
                    return;
                m_neighbourHeader =
                    last + 1 < m_rows ? std::optional<bool>(showsHeader(last + 1)) : std::nullopt;
                beginRemoveRows({}, first, last);
            });
    connect(source, &MessageSource::messagesRemoved, this,
            [this](const QString& key, int first, int last) {
                if (!mine(key))
                    return;
                m_rows -= last - first + 1;
                endRemoveRows();
                refreshHeader(first);
            });
    connect(source, &MessageSource::messageRowsChanged, this,
            [this](const QString& key, int first, int last) {
                if (mine(key))
                    emit dataChanged(index(first), index(last));
            });
    connect(source, &MessageSource::pagingChanged, this, [this](const QString& key) {
        if (mine(key))
            emit pagingChanged();
    });
    connect(source, &MessageSource::loadingChanged, this, [this](const QString& key) {
        if (mine(key))
            emit loadingChanged();
    });
    connect(source, &QObject::destroyed, this, [this] {
        beginResetModel();
        m_rows = 0;
        endResetModel();
    });
}

void MessageListModel::setViewer(const QString& userId)
{
    if (m_viewer == userId)
        return;
    m_viewer = userId;
    if (m_rows > 0)
        emit dataChanged(index(0), index(m_rows - 1), {IsOwnRole, UnreadRole});
}

void MessageListModel::setUnreadRule(UnreadRule rule)
{
    m_unread = std::move(rule);
    refreshUnread();
}

void MessageListModel::refreshUnread()
{
    if (m_rows > 0)
        emit dataChanged(index(0), index(m_rows - 1), {UnreadRole});
}

void MessageListModel::refreshHeader(int row)
{
    const auto before = std::exchange(m_neighbourHeader, std::nullopt);
    if (before && row >= 0 && row < m_rows && showsHeader(row) != *before)
        emit dataChanged(index(row), index(row), {ShowsHeaderRole});
}

bool MessageListModel::showsHeader(int row) const
{
    if (!m_source || row <= 0)
        return true;
    if (row >= m_source->messageCount(m_key))
        return true;
    const service::MessageFields& previous = m_source->messageAt(m_key, row - 1);
    const service::MessageFields& current = m_source->messageAt(m_key, row);
    if (previous.authorId != current.authorId)
        return true;
    return msSinceEpoch(current.createdAt) - msSinceEpoch(previous.createdAt) > kGroupGapMs;
}

bool MessageListModel::hasMore() const
{
    return m_source && m_source->hasMore(m_key);
}

bool MessageListModel::loading() const
{
    return m_source && m_source->isLoading(m_key);
}

int MessageListModel::rowOfMessage(const QString& messageId) const
{
    return m_source ? int(m_source->rowOfMessage(m_key, messageId)) : -1;
}

int MessageListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

QVariant MessageListModel::data(const QModelIndex& index, int role) const
{
    if (!m_source || !index.isValid() || index.parent().isValid() || index.row() >= m_rows ||
        index.row() >= m_source->messageCount(m_key))
        return {};
    const service::MessageFields& message = m_source->messageAt(m_key, index.row());
    switch (role) {
    case Qt::DisplayRole:
    case ContentRole:
        return message.content;
    case IdRole:
        return message.id;
    case AuthorIdRole:
        return message.authorId;
    case AuthorDisplayNameRole:
        return message.authorDisplayName;
    case AuthorAvatarUrlRole:
        return optionalText(message.authorAvatarUrl);
    case AuthorUsernameRole:
        return optionalText(message.authorUsername);
    case CreatedAtRole:
        return message.createdAt;
    case EditedAtRole:
        return optionalText(message.editedAt);
    case PinnedAtRole:
        return optionalText(message.pinnedAt);
    case IsDeletedRole:
        return message.isDeleted;
    case ReplyToRole:
        return message.replyTo ? QVariant(message.replyTo->toJson().toVariantMap()) : QVariant();
    case AttachmentsRole:
        return listOf(message.attachments);
    case ReactionsRole:
        return listOf(message.reactions);
    case LinkPreviewRole:
        return message.linkPreview ? QVariant(message.linkPreview->toJson().toVariantMap())
                                   : QVariant();
    case ShowsHeaderRole:
        return showsHeader(index.row());
    case UnreadRole:
        return message.authorId != m_viewer && m_unread && m_unread(message);
    case IsOwnRole:
        return !m_viewer.isEmpty() && message.authorId == m_viewer;
    default:
        return {};
    }
}

QHash<int, QByteArray> MessageListModel::roleNames() const
{
    return {
        {IdRole, "id"},
        {AuthorIdRole, "authorId"},
        {AuthorDisplayNameRole, "authorDisplayName"},
        {AuthorAvatarUrlRole, "authorAvatarUrl"},
        {AuthorUsernameRole, "authorUsername"},
        {ContentRole, "content"},
        {CreatedAtRole, "createdAt"},
        {EditedAtRole, "editedAt"},
        {PinnedAtRole, "pinnedAt"},
        {IsDeletedRole, "isDeleted"},
        {ReplyToRole, "replyTo"},
        {AttachmentsRole, "attachments"},
        {ReactionsRole, "reactions"},
        {LinkPreviewRole, "linkPreview"},
        {ShowsHeaderRole, "showsHeader"},
        {UnreadRole, "unread"},
        {IsOwnRole, "isOwn"},
    };
}

} // namespace parlino::views
