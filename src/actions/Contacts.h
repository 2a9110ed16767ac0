#pragma once

// People the user may write to, as the friends workspace shows them: contact records with the
// servers they share with the user, the available friends and the selected contact.

#include "service/records/ServerRecords.h"
#include "service/records/SocialRecords.h"
#include "state/WorkspaceStore.h"

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

namespace parlino::state {
class AppState;
class ServerStore;
} // namespace parlino::state

namespace parlino::actions {

using state::ContactRecord;

// Fixed Turkish texts of the shared-server label, shown in either display language.
inline constexpr char16_t kNoSharedServer[] = u"Ortak sunucu yok";
inline constexpr char16_t kSharedServerAnd[] = u" ve ";

// "Ortak sunucu yok"; one name; "A ve B"; or the first two and the number of the others
// ("A, B +2"). The servers come sorted.
QString sharedServerLabel(const QList<service::Server>& servers);

// Which of the user's servers each person is in, from the member lists ServerStore holds; each
// person's list holds a server once and is sorted by name.
class SharedServers
{
public:
    explicit SharedServers(const state::ServerStore& servers);

    QList<service::Server> of(const QString& userId) const { return m_byUser.value(userId); }

private:
    QHash<QString, QList<service::Server>> m_byUser;
};

// What a contact is built from when it is not a friend entry: a member, a search result, a
// conversation member.
struct Person
{
    QString userId;
    QString username;
    QString displayName;
    std::optional<QString> avatarUrl;
    QString status;
    std::optional<QString> directConversationId;
};

ContactRecord contactFromFriend(const service::Friend& entry, const SharedServers& shared);
// A non-friend: no friendsSince, isFriend false.
ContactRecord contactFromPerson(const Person& person, const SharedServers& shared);
Person personOf(const service::ConversationMember& member);

// 0 online, 1 idle, 2 dnd, 3 offline (and anything unknown).
int presenceRank(const QString& status);

// Every friend as a contact, by presence (online, idle, dnd, offline), then by display name.
QList<ContactRecord> availableFriends(const state::AppState& state);

// The first member who is not `userId`, else the first member; null without members.
const service::ConversationMember* otherMember(const service::ConversationSummary& summary,
                                               const QString& userId);

// The draft contact (its friend entry when there is one), else the other member of the selected
// direct conversation (its friend entry, or a non-friend record carrying the conversation's id).
std::optional<ContactRecord> selectedContact(const state::AppState& state);

} // namespace parlino::actions
