#include "actions/Contacts.h"

#include "i18n/TextCompare.h"
#include "state/AppState.h"
#include "state/settings/Presence.h"

#include <QSet>
#include <algorithm>

namespace parlino::actions {

using service::ConversationMember;
using service::ConversationSummary;
using service::Server;

QString sharedServerLabel(const QList<Server>& servers)
{
    switch (servers.size()) {
    case 0:
        return QString::fromUtf16(kNoSharedServer);
    case 1:
        return servers.at(0).name;
    case 2:
        return servers.at(0).name + QString::fromUtf16(kSharedServerAnd) + servers.at(1).name;
    default:
        return servers.at(0).name + QStringLiteral(", ") + servers.at(1).name +
               QStringLiteral(" +") + QString::number(servers.size() - 2);
    }
}

SharedServers::SharedServers(const state::ServerStore& store)
{
    QList<Server> sorted = store.servers();
    std::stable_sort(sorted.begin(), sorted.end(), [](const Server& a, const Server& b) {
        return i18n::compareText(a.name, b.name) < 0;
    });
    QSet<QString> seenServers;
    for (const Server& server : sorted) {
        // A server listed twice still counts once.
        if (seenServers.contains(server.id))
            continue;
        seenServers.insert(server.id);
        QSet<QString> seenMembers;
        for (const service::Member& member : store.members(server.id)) {
            if (seenMembers.contains(member.userId))
                continue;
            seenMembers.insert(member.userId);
            m_byUser[member.userId].append(server);
        }
    }
}

namespace {

ContactRecord withServers(ContactRecord contact, const SharedServers& shared)
{
    contact.sharedServers = shared.of(contact.userId);
    contact.sharedServerLabel = sharedServerLabel(contact.sharedServers);
    return contact;
}

const service::Friend* friendEntry(const state::AppState& state, const QString& userId)
{
    for (const service::Friend& entry : state.friends.friends()) {
        if (entry.userId == userId)
            return &entry;
    }
    return nullptr;
}

QString ownId(const state::AppState& state)
{
    const auto& user = state.auth.user();
    return user ? user->id : QString();
}

} // namespace

ContactRecord contactFromFriend(const service::Friend& entry, const SharedServers& shared)
{
    ContactRecord contact;
    contact.userId = entry.userId;
    contact.username = entry.username;
    contact.displayName = entry.displayName;
    contact.avatarUrl = entry.avatarUrl;
    contact.status = state::normalizePresence(entry.status);
    contact.directConversationId = entry.directConversationId;
    contact.friendsSince = entry.friendsSince;
    contact.isFriend = true;
    return withServers(std::move(contact), shared);
}

ContactRecord contactFromPerson(const Person& person, const SharedServers& shared)
{
    ContactRecord contact;
    contact.userId = person.userId;
    contact.username = person.username;
    contact.displayName = person.displayName;
    contact.avatarUrl = person.avatarUrl;
    contact.status = state::normalizePresence(person.status);
    contact.directConversationId = person.directConversationId;
    return withServers(std::move(contact), shared);
}

Person personOf(const ConversationMember& member)
{
    return {member.userId,    member.username, member.displayName,
            member.avatarUrl, member.status,   std::nullopt};
}

int presenceRank(const QString& status)
{
    const QString normal = state::normalizePresence(status);
    if (normal == state::kPresenceOnline)
        return 0;
    if (normal == state::kPresenceIdle)
        return 1;
    if (normal == state::kPresenceDnd)
        return 2;
    return 3;
}

QList<ContactRecord> availableFriends(const state::AppState& state)
{
    const SharedServers shared(state.servers);
    QList<ContactRecord> contacts;
    contacts.reserve(state.friends.friends().size());
    for (const service::Friend& entry : state.friends.friends())
        contacts.append(contactFromFriend(entry, shared));
    std::stable_sort(contacts.begin(), contacts.end(),
                     [](const ContactRecord& a, const ContactRecord& b) {
                         const int ra = presenceRank(a.status), rb = presenceRank(b.status);
                         if (ra != rb)
                             return ra < rb;
                         return i18n::compareText(a.displayName, b.displayName) < 0;
                     });
    return contacts;
}

const ConversationMember* otherMember(const ConversationSummary& summary, const QString& userId)
{
    for (const ConversationMember& member : summary.members) {
        if (member.userId != userId)
            return &member;
    }
    return summary.members.isEmpty() ? nullptr : &summary.members.constFirst();
}

std::optional<ContactRecord> selectedContact(const state::AppState& state)
{
    const SharedServers shared(state.servers);
    if (const auto draft = state.workspace.selectedDirectContact()) {
        if (const service::Friend* entry = friendEntry(state, draft->userId))
            return contactFromFriend(*entry, shared);
        // Member lists may have arrived since the draft was made; a friend entry it was made
        // from may have gone (the friend was removed).
        ContactRecord contact = withServers(*draft, shared);
        contact.isFriend = false;
        contact.friendsSince.reset();
        return contact;
    }
    const auto selected = state.workspace.selectedConversationId();
    const auto summary = selected ? state.conversations.summary(*selected) : std::nullopt;
    if (!summary || summary->type != QLatin1String("direct"))
        return std::nullopt;
    const ConversationMember* other = otherMember(*summary, ownId(state));
    if (!other)
        return std::nullopt;
    if (const service::Friend* entry = friendEntry(state, other->userId))
        return contactFromFriend(*entry, shared);
    Person person = personOf(*other);
    person.directConversationId = summary->id;
    return contactFromPerson(person, shared);
}

} // namespace parlino::actions
