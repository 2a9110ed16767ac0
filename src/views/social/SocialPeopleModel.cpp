#include "views/social/SocialPeopleModel.h"

namespace parlino::views {

void SocialPeopleModel::setPeople(const QList<SocialPerson>& people)
{
    const int before = count();
    syncRows(m_rows, people, [](const SocialPerson& person) {
        return person.friendshipId.isEmpty() ? QLatin1String("u:") + person.userId
                                             : QLatin1String("f:") + person.friendshipId;
    });
    if (count() != before)
        emit countChanged();
}

int SocialPeopleModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant SocialPeopleModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const SocialPerson& row = m_rows.at(index.row());
    switch (role) {
    case UserIdRole:
        return row.userId;
    case UsernameRole:
        return row.username;
    case DisplayNameRole:
        return row.displayName;
    case AvatarUrlRole:
        return row.avatarUrl;
    case InitialRole:
        return row.initial;
    case StatusRole:
        return row.status;
    case StatusLabelRole:
        return row.statusLabel;
    case StatusColorRole:
        return row.statusColor;
    case RelationshipStateRole:
        return row.relationshipState;
    case FriendshipIdRole:
        return row.friendshipId;
    case DirectConversationIdRole:
        return row.directConversationId;
    case RequestedAtRole:
        return row.requestedAt;
    default:
        return {};
    }
}

QHash<int, QByteArray> SocialPeopleModel::roleNames() const
{
    return {
        {UserIdRole, "userId"},
        {UsernameRole, "username"},
        {DisplayNameRole, "displayName"},
        {AvatarUrlRole, "avatarUrl"},
        {InitialRole, "initial"},
        {StatusRole, "status"},
        {StatusLabelRole, "statusLabel"},
        {StatusColorRole, "statusColor"},
        {RelationshipStateRole, "relationshipState"},
        {FriendshipIdRole, "friendshipId"},
        {DirectConversationIdRole, "directConversationId"},
        {RequestedAtRole, "requestedAt"},
    };
}

} // namespace parlino::views
