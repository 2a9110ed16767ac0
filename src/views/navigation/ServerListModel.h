#pragma once

// The user's servers for the server rail, following ServerStore row by row.

#include "service/records/ServerRecords.h"
#include "views/common/KeyedRowsModel.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace parlino::state {
class ServerStore;
}

namespace parlino::views {

using state::ServerStore;

class ServerListModel : public parlino::views::KeyedRowsModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("ServerListModel is provided by the navigation view models")

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        NameRole,
        IconUrlRole,
        BackgroundUrlRole,
        MemberCountRole,
        OwnerIdRole,
        IsActiveRole,
    };
    Q_ENUM(Role)

    explicit ServerListModel(QObject* parent = nullptr);

    void follow(ServerStore* store);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    void sync();
    void markActive();
    int rowOf(const std::optional<QString>& serverId) const;

    QPointer<ServerStore> m_store;
    QList<service::Server> m_rows;
    std::optional<QString> m_activeServerId;
};

} // namespace parlino::views
