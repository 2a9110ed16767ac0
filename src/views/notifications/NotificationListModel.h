#pragma once

// The notification center's list: one row per notification of the store, in store order
// (newest first), with the texts each entry shows. Changes of the store reach the list row by
// row, so an open list keeps its scroll and keyboard position.

#include "i18n/Language.h"
#include "views/common/KeyedRowsModel.h"
#include "views/notifications/NotificationText.h"

#include <QDateTime>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <functional>

namespace parlino::state {
class NotificationStore;
class ServerStore;
} // namespace parlino::state

namespace parlino::views {

class NotificationListModel : public parlino::views::KeyedRowsModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The notification center builds its list")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // While true (the center is open) the relative times are brought up to date regularly.
    Q_PROPERTY(bool liveTimes READ liveTimes WRITE setLiveTimes NOTIFY liveTimesChanged)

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
        TimeLabelRole, // "Just now", "5 minutes ago", ...: changes with the clock alone
    };

    // How often an open center brings its relative times up to date.
    static constexpr std::chrono::seconds kTimeRefresh{30};

    explicit NotificationListModel(QObject* parent = nullptr);

    // Either may be null; the list is then empty or names come from the records alone.
    void setSources(state::NotificationStore* store, state::ServerStore* servers);
    void setLanguage(i18n::Language language);
    // The current time for the relative times; the system clock unless replaced.
    void setClock(std::function<QDateTime()> clock);

    bool liveTimes() const { return m_timeRefresh.isActive(); }
    void setLiveTimes(bool live);
    // Announces new relative times for every row (the time role only).
    void refreshTimes();

    int count() const { return int(m_rows.size()); }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The texts of one row, by notification id; nothing when it is not listed.
    std::optional<NotificationTexts> textsOf(const QString& id) const;

signals:
    void countChanged();
    void liveTimesChanged();

private:
    struct Row
    {
        QString id;
        QString type;
        bool unread = false;
        QString createdAt;
        NotificationTexts texts;

        friend bool operator==(const Row&, const Row&) = default;
    };

    void rebuild();
    NameLookup names() const;
    void onServerListsChanged(const QString& serverId);

    QPointer<state::NotificationStore> m_store;
    QPointer<state::ServerStore> m_servers;
    QList<QMetaObject::Connection> m_connections;
    i18n::Language m_language = i18n::Language::En;
    std::function<QDateTime()> m_clock;
    QTimer m_timeRefresh;
    QList<Row> m_rows;
    // Whether a listed text holds mention tokens, whose labels follow the member and role lists.
    bool m_holdsMentions = false;
};

} // namespace parlino::views
