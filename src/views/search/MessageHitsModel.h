#pragma once

// The rows of a search or pins panel: one per message, keyed by its id, with the texts the
// entry shows. A new list reaches the view row by row, so an open panel keeps its place.

#include "views/common/KeyedRowsModel.h"

#include <QtQml/qqmlregistration.h>

namespace parlino::views {

class MessageHitsModel : public parlino::views::KeyedRowsModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The search and pins panels build their lists")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        MessageIdRole = Qt::UserRole + 1,
        AuthorRole,
        TimeRole,
        TextRole,
    };

    struct Row
    {
        QString messageId;
        QString author;
        QString time;
        QString text;

        friend bool operator==(const Row&, const Row&) = default;
    };

    using KeyedRowsModel::KeyedRowsModel;

    // Rows with an id already listed earlier are left out.
    void setRows(const QList<Row>& rows);
    const QList<Row>& rows() const { return m_rows; }
    int count() const { return int(m_rows.size()); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    QList<Row> m_rows;
};

} // namespace parlino::views
