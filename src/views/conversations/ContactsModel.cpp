#include "views/conversations/ContactsModel.h"

#include "actions/Actions.h"
#include "actions/Contacts.h"
#include "state/AppState.h"

#include <QPointer>

namespace parlino::views {

namespace {

std::optional<QString> optionalText(const QVariant& value)
{
    const QString text = value.toString();
    return value.isNull() || text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

actions::Person personFrom(const QVariantMap& map)
{
    actions::Person person;
    person.userId = map.value(QStringLiteral("userId")).toString();
    person.username = map.value(QStringLiteral("username")).toString();
    person.displayName = map.value(QStringLiteral("displayName")).toString();
    person.avatarUrl = optionalText(map.value(QStringLiteral("avatarUrl")));
    person.status = map.value(QStringLiteral("status")).toString();
    person.directConversationId = optionalText(map.value(QStringLiteral("directConversationId")));
    return person;
}

} // namespace

ContactsModel::ContactsModel(QObject* parent)
    : ViewModel(parent)
{}

ContactsModel::ContactsModel(ViewContext& context, QObject* parent)
    : ContactsModel(parent)
{
    adopt(&context);
}

void ContactsModel::contextReady()
{
    state::AppState& app = state();
    const auto update = [this] { refresh(); };
    connect(&app.friends, &state::FriendsStore::friendsChanged, this, update);
    connect(&app.servers, &state::ServerStore::serversChanged, this, update);
    connect(&app.servers, &state::ServerStore::membersChanged, this, update);
    connect(&app.workspace, &state::WorkspaceStore::selectedConversationIdChanged, this, update);
    connect(&app.workspace, &state::WorkspaceStore::selectedDirectContactChanged, this, update);
    connect(&app.conversations, &state::ConversationStore::summariesChanged, this, update);
    connect(&app.conversations, &state::ConversationStore::summaryChanged, this, update);
    connect(&app.auth, &state::AuthStore::userChanged, this, update);
    refresh();
}

void ContactsModel::refresh()
{
    if (!hasContext())
        return;
    const QList<state::ContactRecord> friends = actions::availableFriends(state());
    QVariantList rows;
    rows.reserve(friends.size());
    for (const state::ContactRecord& contact : friends)
        rows.append(ContactSummary::of(contact).toMap());
    QVariantList candidates = pickerRows(friends);
    if (rows != m_friendRows || candidates != m_candidateRows) {
        m_friendRows = std::move(rows);
        m_candidateRows = std::move(candidates);
        emit availableFriendsChanged();
    }
    const auto selected = actions::selectedContact(state());
    const ContactSummary next = selected ? ContactSummary::of(*selected) : ContactSummary{};
    if (next != m_selected) {
        m_selected = next;
        emit selectedContactChanged();
    }
}

QVariantMap ContactsModel::busyUsers() const
{
    QVariantMap keys;
    for (const QString& id : m_busy)
        keys.insert(id, true);
    return keys;
}

void ContactsModel::setBusy(const QString& userId, bool busy)
{
    const bool changed = busy ? !m_busy.contains(userId) : m_busy.contains(userId);
    if (!changed)
        return;
    if (busy)
        m_busy.insert(userId);
    else
        m_busy.remove(userId);
    emit busyUsersChanged();
}

void ContactsModel::openDirectMessage(const QVariantMap& person)
{
    const actions::Person who = personFrom(person);
    if (hasContext() && !who.userId.isEmpty())
        actions().conversations().openDirectMessage(who);
}

void ContactsModel::createGroup(const QStringList& memberUserIds, const QString& name)
{
    if (!hasContext() || m_groupSubmitting || memberUserIds.isEmpty())
        return;
    m_groupSubmitting = true;
    emit groupSubmittingChanged();
    [](QPointer<ContactsModel> self, actions::ConversationActions& conversations, QStringList ids,
       QString groupName) -> QCoro::Task<> {
        const bool created = co_await conversations.createGroup(ids, groupName);
        if (!self)
            co_return;
        self->m_groupSubmitting = false;
        emit self->groupSubmittingChanged();
        emit self->groupFinished(created);
    }(this, actions().conversations(), memberUserIds, name);
}

void ContactsModel::setBlocked(const QString& userId, const QString& displayName, bool blocked)
{
    if (!hasContext() || userId.isEmpty() || m_busy.contains(userId))
        return;
    setBusy(userId, true);
    [](QPointer<ContactsModel> self, actions::ConversationActions& conversations, QString id,
       QString name, bool block) -> QCoro::Task<> {
        const bool changed = co_await conversations.setBlocked(id, name, block);
        if (!self)
            co_return;
        self->setBusy(id, false);
        emit self->blockFinished(id, changed);
    }(this, actions().conversations(), userId, displayName, blocked);
}

void ContactsModel::inviteToServer(const QString& userId, const QString& displayName,
                                   const QString& serverId)
{
    if (!hasContext() || userId.isEmpty() || serverId.isEmpty() || m_busy.contains(userId))
        return;
    setBusy(userId, true);
    [](QPointer<ContactsModel> self, actions::ConversationActions& conversations, QString id,
       QString name, QString server) -> QCoro::Task<> {
        const bool sent = co_await conversations.inviteToServer(id, name, server);
        if (!self)
            co_return;
        self->setBusy(id, false);
        emit self->inviteFinished(id, server, sent);
    }(this, actions().conversations(), userId, displayName, serverId);
}

void ContactsModel::reloadFriends()
{
    if (hasContext())
        actions().conversations().reloadFriends();
}

ContactSummary ContactsModel::contactOf(const QVariantMap& person) const
{
    if (!hasContext())
        return {};
    const actions::Person who = personFrom(person);
    const actions::SharedServers shared(state().servers);
    for (const service::Friend& entry : state().friends.friends()) {
        if (entry.userId == who.userId)
            return ContactSummary::of(actions::contactFromFriend(entry, shared));
    }
    return ContactSummary::of(actions::contactFromPerson(who, shared));
}

} // namespace parlino::views
