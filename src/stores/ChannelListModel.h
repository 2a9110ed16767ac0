/*
 * A QML-visible, uncreatable model that copies the followed store's channel list and remembers the
 * active channel id for the isActive role. It reaches the store through a QPointer.
 */
#pragma once

// One server's channels in the order the store holds them, following ServerStore row by row.

#include "service/records/ServerRecords.h"
#include "stores/KeyedRowsModel.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace parlino::state {

class ServerStore;

class ChannelListModel : public KeyedRowsModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("ChannelListModel is provided by the navigation view models")

public:
    // Roles start just past Qt::UserRole and are numbered in this order; roleNames maps each one
    // to its QML name.
    enum Role {
        IdRole = Qt::UserRole + 1,
        NameRole,
        TypeRole,
        CategoryIdRole,
        PositionRole,
        TopicRole,
        IsActiveRole,
    };
    Q_ENUM(Role)

    explicit ChannelListModel(QObject* parent = nullptr);

    // A null store empties the model and stops following.
    void follow(ServerStore* store, const QString& serverId);
    QString serverId() const { return m_serverId; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    void sync(const QString& serverId);
    void markActive();
    int rowOf(const std::optional<QString>& channelId) const;

    // Turns null if the store is destroyed, so sync and markActive stop touching it.
    QPointer<ServerStore> m_store;
    QString m_serverId;
    QList<service::Channel> m_rows;
    // Kept so markActive can find the previous active row after the store's value has changed.
    std::optional<QString> m_activeChannelId;
};

} // namespace parlino::state
