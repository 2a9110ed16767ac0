#pragma once

// The channel sidebar's rows for QML: categories, channels and voice occupants, updated row by
// row when the tree changes.

#include "views/common/KeyedRowsModel.h"
#include "views/navigation/ChannelTree.h"

#include <QtQml/qqmlregistration.h>

namespace parlino::views {

class ChannelTreeModel : public parlino::views::KeyedRowsModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("ChannelTreeModel is provided by the workspace")

public:
    enum Role {
        KindRole = Qt::UserRole + 1,
        KeyRole,
        IdRole,
        ChannelIdRole,
        NameRole,
        ChannelTypeRole,
        TopicRole,
        CollapsedRole,
        NestedRole,
        ActiveRole,
        UnreadRole,
        MentionBadgeRole,
        OccupantCountRole,
        ConnectedRole,
        AvatarUrlRole,
        InitialRole,
        IsBotRole,
        IsMemberRole,
    };
    Q_ENUM(Role)

    explicit ChannelTreeModel(QObject* parent = nullptr);

    // The collapsed set is the model's own; the input's is ignored.
    void setInput(ChannelTreeInput input);
    const QList<ChannelTreeRow>& rows() const { return m_rows; }

    Q_INVOKABLE void toggleCategory(const QString& categoryId);
    Q_INVOKABLE bool isCollapsed(const QString& categoryId) const
    {
        return m_collapsed.contains(categoryId);
    }
    // The row of a channel, or -1.
    Q_INVOKABLE int rowOfChannel(const QString& channelId) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    void rebuild();

    ChannelTreeInput m_input;
    QSet<QString> m_collapsed;
    QList<ChannelTreeRow> m_rows;
};

} // namespace parlino::views
