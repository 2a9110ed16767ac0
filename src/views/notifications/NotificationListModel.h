#pragma once

// The notification center's list: one row per notification of the store, in store order
// (newest first), with the texts each entry shows.

#include "i18n/Language.h"
#include "views/notifications/NotificationText.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace parlino::state {
class NotificationStore;
class ServerStore;
} // namespace parlino::state

namespace parlino::views {

class NotificationListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The notification center builds its list")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        TypeRole,
        UnreadRole,
        CreatedAtRole,
        KindLabelRole,
        KindIconRole,
        HeadlineRole,
        PreviewRole,
        PlaceLabelRole,
        ChannelLabelRole,
        ContextLineRole,
        AvatarUrlRole,
        AvatarInitialRole,
    };

    explicit NotificationListModel(QObject* parent = nullptr);

    // Either may be null; the list is then empty or names come from the records alone.
    void setSources(state::NotificationStore* store, state::ServerStore* servers);
    void setLanguage(i18n::Language language);

    int count() const { return int(m_rows.size()); }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The texts of one row, by notification id; nothing when it is not listed.
    std::optional<NotificationTexts> textsOf(const QString& id) const;

signals:
    void countChanged();

private:
    struct Row
    {
        QString id;
        QString type;
        bool unread = false;
        QString createdAt;
        NotificationTexts texts;
    };

    void rebuild();
    NameLookup names() const;

    QPointer<state::NotificationStore> m_store;
    QPointer<state::ServerStore> m_servers;
    QList<QMetaObject::Connection> m_connections;
    i18n::Language m_language = i18n::Language::En;
    QList<Row> m_rows;
};

} // namespace parlino::views
