#pragma once

// The rows of the mention suggestion list: users, then roles, each row naming its section and
// whether it is the highlighted one. A new list reaches the view row by row.

#include "views/common/KeyedRowsModel.h"
#include "views/mentions/MentionCodec.h"

#include <QtQml/qqmlregistration.h>

namespace parlino::views {

class MentionSuggestionModel : public parlino::views::KeyedRowsModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A mention editor builds its suggestions")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        TypeRole, // "user" or "role"
        LabelRole,
        SecondaryLabelRole,
        AvatarUrlRole, // empty without a picture
        ColorHexRole,  // empty without a colour
        StatusRole,
        SectionRole, // the title of the row's section
        HighlightedRole,
    };

    using KeyedRowsModel::KeyedRowsModel;

    // The sections' titles are passed in the display language of the moment.
    void setSuggestions(const MentionSuggestions& suggestions, const QString& usersTitle,
                        const QString& rolesTitle, int highlighted);

    int count() const { return int(m_rows.size()); }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    struct Row
    {
        MentionSuggestion item;
        QString section;
        bool highlighted = false;

        friend bool operator==(const Row&, const Row&) = default;
    };

    QList<Row> m_rows;
};

} // namespace parlino::views
