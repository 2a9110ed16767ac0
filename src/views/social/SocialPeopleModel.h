#pragma once

// People as the friends panel lists them: user search results and friend requests, each with
// the presence label in its colour. A new list reaches the view row by row.

#include "views/common/KeyedRowsModel.h"

#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace parlino::views {

struct SocialPerson
{
    QString userId;
    QString username;
    QString displayName;
    QString avatarUrl; // empty without a picture
    QString initial;
    QString status;
    QString statusLabel;
    QString statusColor;
    // Search results: none, friends, incoming, outgoing, rejected or blocked.
    QString relationshipState;
    QString friendshipId;         // empty: none
    QString directConversationId; // a friend's existing direct conversation, else empty
    QString requestedAt;          // a request's time as shown, else empty

    friend bool operator==(const SocialPerson&, const SocialPerson&) = default;
};

class SocialPeopleModel : public parlino::views::KeyedRowsModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The friends panel builds its lists")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        UserIdRole = Qt::UserRole + 1,
        UsernameRole,
        DisplayNameRole,
        AvatarUrlRole,
        InitialRole,
        StatusRole,
        StatusLabelRole,
        StatusColorRole,
        RelationshipStateRole,
        FriendshipIdRole,
        DirectConversationIdRole,
        RequestedAtRole,
    };

    using KeyedRowsModel::KeyedRowsModel;

    // Rows are told apart by their friendship, else by the person.
    void setPeople(const QList<SocialPerson>& people);
    const QList<SocialPerson>& people() const { return m_rows; }

    int count() const { return int(m_rows.size()); }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    QList<SocialPerson> m_rows;
};

} // namespace parlino::views
