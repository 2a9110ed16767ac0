#include "views/social/SocialPanelModel.h"

#include "actions/Actions.h"
#include "actions/Contacts.h"
#include "i18n/Dictionary.h"
#include "i18n/Format.h"
#include "state/AppState.h"
#include "state/settings/Presence.h"

#include <QPointer>
#include <algorithm>

namespace parlino::views {

namespace {

using actions::SocialActions;

SocialPerson personOf(const QString& userId, const QString& username, const QString& displayName,
                      const std::optional<QString>& avatarUrl, const QString& rawStatus)
{
    SocialPerson person;
    person.userId = userId;
    person.username = username;
    person.displayName = displayName;
    person.avatarUrl = avatarUrl.value_or(QString());
    person.initial = initialOf(displayName.trimmed().isEmpty() ? username : displayName);
    person.status = state::normalizePresence(rawStatus);
    person.statusLabel = i18n::translate(state::presenceLabelKey(person.status));
    person.statusColor = state::presenceColor(person.status);
    return person;
}

// Day, short month, hours and minutes; nothing for a time that does not parse.
QString requestTime(const QString& createdAt)
{
    if (!i18n::parseDateValue(createdAt))
        return {};
    i18n::DateFormatOptions options;
    options.day = QStringLiteral("numeric");
    options.month = QStringLiteral("short");
    options.hour = QStringLiteral("2-digit");
    options.minute = QStringLiteral("2-digit");
    return i18n::formatDateTime(createdAt, options);
}

QList<SocialPerson> requestRows(const QList<service::FriendRequest>& requests)
{
    QList<SocialPerson> rows;
    rows.reserve(requests.size());
    for (const service::FriendRequest& request : requests) {
        const service::FriendRequestUser& user = request.user;
        SocialPerson row =
            personOf(user.userId, user.username, user.displayName, user.avatarUrl, user.status);
        row.friendshipId = request.friendshipId;
        row.requestedAt = requestTime(request.createdAt);
        rows.append(row);
    }
    return rows;
}

const service::Friend* friendEntry(const state::FriendsStore& friends, const QString& userId)
{
    const auto& all = friends.friends();
    const auto it = std::find_if(all.begin(), all.end(), [&](const service::Friend& entry) {
        return entry.userId == userId;
    });
    return it == all.end() ? nullptr : &*it;
}

} // namespace

SocialPanelModel::SocialPanelModel(QObject* parent)
    : ViewModel(parent)
    , m_results(new SocialPeopleModel(this))
    , m_incoming(new SocialPeopleModel(this))
    , m_outgoing(new SocialPeopleModel(this))
{
    m_searchNote = i18n::translate(QStringLiteral("social.search.minChars"));
}

SocialPanelModel::SocialPanelModel(ViewContext& context, QObject* parent)
    : SocialPanelModel(parent)
{
    adopt(&context);
}

void SocialPanelModel::contextReady()
{
    state::AppState& app = state();
    const auto search = [this] { refreshSearch(); };
    const auto selection = [this] { refreshSelection(); };
    state::FriendsStore& friends = app.friends;
    connect(&friends, &state::FriendsStore::searchQueryChanged, this, search);
    connect(&friends, &state::FriendsStore::searchResultsChanged, this, search);
    connect(&friends, &state::FriendsStore::searchLoadingChanged, this, search);
    connect(&friends, &state::FriendsStore::searchErrorChanged, this, search);
    connect(&actions().social(), &SocialActions::searchPendingChanged, this, search);
    // A friend's direct conversation is what "Open" opens.
    connect(&friends, &state::FriendsStore::friendsChanged, this, search);
    connect(&friends, &state::FriendsStore::friendsChanged, this, selection);
    connect(&friends, &state::FriendsStore::requestsChanged, this, [this] { refreshRequests(); });
    connect(&app.servers, &state::ServerStore::serversChanged, this, selection);
    connect(&app.servers, &state::ServerStore::membersChanged, this, selection);
    connect(&app.workspace, &state::WorkspaceStore::selectedConversationIdChanged, this, selection);
    connect(&app.workspace, &state::WorkspaceStore::selectedDirectContactChanged, this, selection);
    connect(&app.conversations, &state::ConversationStore::summariesChanged, this, selection);
    connect(&app.conversations, &state::ConversationStore::summaryChanged, this, selection);
    connect(&app.auth, &state::AuthStore::userChanged, this, selection);
    retranslate();
}

void SocialPanelModel::retranslate()
{
    if (!hasContext())
        return;
    refreshSearch();
    refreshRequests();
    refreshSelection();
}

QString SocialPanelModel::searchQuery() const
{
    return hasContext() ? state().friends.searchQuery() : QString();
}

void SocialPanelModel::setSearchQuery(const QString& text)
{
    if (hasContext())
        actions().social().setSearchQuery(text);
}

void SocialPanelModel::refreshSearch()
{
    const state::FriendsStore& friends = state().friends;
    QList<SocialPerson> rows;
    rows.reserve(friends.searchResults().size());
    for (const service::UserSearchResult& result : friends.searchResults()) {
        SocialPerson row = personOf(result.userId, result.username, result.displayName,
                                    result.avatarUrl, result.status);
        row.relationshipState = result.relationshipState;
        row.friendshipId = result.friendshipId.value_or(QString());
        if (const service::Friend* entry = friendEntry(friends, result.userId))
            row.directConversationId = entry->directConversationId.value_or(QString());
        rows.append(row);
    }
    m_results->setPeople(rows);

    const QString trimmed = friends.searchQuery().trimmed();
    SearchState next = SearchListed;
    QString note;
    if (trimmed.toUcs4().size() < SocialActions::kSearchMinLength) {
        next = SearchTooShort;
        note = i18n::translate(QStringLiteral("social.search.minChars"));
    } else if (friends.searchLoading() || actions().social().searchPending()) {
        // The results of the text before stay listed until the new answer.
        next = SearchLoading;
        note = i18n::translate(QStringLiteral("social.search.loading"));
    } else if (!friends.searchError().isEmpty()) {
        next = SearchFailed;
        note = friends.searchError();
    } else if (rows.isEmpty()) {
        next = SearchEmpty;
        note = i18n::translate(QStringLiteral("social.search.noResults"));
    }
    // The text is part of what is announced: the field follows the store.
    m_searchState = next;
    m_searchNote = note;
    emit searchChanged();
}

void SocialPanelModel::refreshRequests()
{
    const state::FriendsStore& friends = state().friends;
    m_incoming->setPeople(requestRows(friends.incomingRequests()));
    m_outgoing->setPeople(requestRows(friends.outgoingRequests()));
}

void SocialPanelModel::refreshSelection()
{
    const auto selected = actions::selectedContact(state());
    const ContactSummary next = selected ? ContactSummary::of(*selected) : ContactSummary{};
    QVariantList servers;
    if (selected) {
        for (const service::Server& server : selected->sharedServers) {
            servers.append(QVariantMap{
                {QStringLiteral("id"), server.id},
                {QStringLiteral("name"), server.name},
                {QStringLiteral("iconUrl"), server.iconUrl.value_or(QString())},
                {QStringLiteral("initial"), initialOf(server.name)},
                {QStringLiteral("members"),
                 i18n::translate(QStringLiteral("social.conversationPanel.sharedServerMembers"),
                                 {{QStringLiteral("count"), server.memberCount}})},
            });
        }
    }
    const QString label =
        next.valid() ? i18n::translate(state::presenceLabelKey(next.status)) : QString();
    const QString color = next.valid() ? state::presenceColor(next.status) : QString();
    if (next == m_selected && servers == m_sharedServers && label == m_selectedStatusLabel &&
        color == m_selectedStatusColor)
        return;
    m_selected = next;
    m_sharedServers = std::move(servers);
    m_selectedStatusLabel = label;
    m_selectedStatusColor = color;
    emit selectedContactChanged();
}

void SocialPanelModel::setBusyKey(const QString& key)
{
    if (key == m_busyKey)
        return;
    m_busyKey = key;
    emit busyKeyChanged();
}

template <typename Start> void SocialPanelModel::run(const QString& key, Start start)
{
    if (!hasContext() || !m_busyKey.isEmpty())
        return;
    setBusyKey(key);
    [](QPointer<SocialPanelModel> self, QCoro::Task<bool> action) -> QCoro::Task<> {
        co_await std::move(action);
        if (self)
            self->setBusyKey({});
    }(this, start(actions().social()));
}

void SocialPanelModel::sendRequest(const QString& userId)
{
    if (userId.isEmpty())
        return;
    run(QStringLiteral("send:") + userId,
        [&](SocialActions& social) { return social.sendRequest(userId); });
}

void SocialPanelModel::accept(const QString& friendshipId, const QString& userId)
{
    if (friendshipId.isEmpty())
        return;
    run(QStringLiteral("accept:") + friendshipId,
        [&](SocialActions& social) { return social.acceptRequest(friendshipId, userId); });
}

void SocialPanelModel::reject(const QString& friendshipId)
{
    if (friendshipId.isEmpty())
        return;
    run(QStringLiteral("reject:") + friendshipId,
        [&](SocialActions& social) { return social.rejectRequest(friendshipId); });
}

void SocialPanelModel::withdraw(const QString& friendshipId)
{
    if (friendshipId.isEmpty())
        return;
    run(QStringLiteral("withdraw:") + friendshipId,
        [&](SocialActions& social) { return social.withdrawRequest(friendshipId); });
}

void SocialPanelModel::removeFriend(const QString& userId)
{
    if (userId.isEmpty())
        return;
    run(QStringLiteral("remove:") + userId,
        [&](SocialActions& social) { return social.removeFriend(userId); });
}

void SocialPanelModel::openDirectMessage(const QString& userId)
{
    if (!hasContext() || userId.isEmpty())
        return;
    const state::FriendsStore& friends = state().friends;
    actions::Person person;
    if (const service::Friend* entry = friendEntry(friends, userId)) {
        person = {entry->userId,    entry->username, entry->displayName,
                  entry->avatarUrl, entry->status,   entry->directConversationId};
    } else {
        const auto& results = friends.searchResults();
        const auto it =
            std::find_if(results.begin(), results.end(),
                         [&](const service::UserSearchResult& r) { return r.userId == userId; });
        if (it == results.end())
            return;
        person = {it->userId, it->username, it->displayName, it->avatarUrl, it->status, {}};
    }
    actions().conversations().openDirectMessage(person);
}

void SocialPanelModel::reloadFriends()
{
    if (hasContext())
        actions().conversations().reloadFriends();
}

} // namespace parlino::views
