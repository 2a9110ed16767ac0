#include "state/FriendsStore.h"

namespace parlino::state {

using service::BlockedUser;
using service::Friend;
using service::FriendRequest;
using service::UserSearchResult;

namespace {

template <typename T> bool replaceIfDifferent(T& slot, const T& value)
{
    if (slot == value)
        return false;
    slot = value;
    return true;
}

} // namespace

FriendsStore::FriendsStore(QObject* parent)
    : QObject(parent)
{}

void FriendsStore::applyOverview(const service::FriendsOverview& overview)
{
    const bool friendsMoved = replaceIfDifferent(m_friends, overview.friends);
    const bool incomingMoved = replaceIfDifferent(m_incoming, overview.incomingRequests);
    const bool outgoingMoved = replaceIfDifferent(m_outgoing, overview.outgoingRequests);
    const bool blockedMoved = replaceIfDifferent(m_blocked, overview.blockedUsers);
    const bool blockedByMoved = replaceIfDifferent(m_blockedBy, overview.blockedByUsers);
    const bool loadedMoved = replaceIfDifferent(m_overviewLoaded, true);
    const bool loadingMoved = replaceIfDifferent(m_overviewLoading, false);
    if (friendsMoved)
        emit friendsChanged();
    if (incomingMoved || outgoingMoved)
        emit requestsChanged();
    if (blockedMoved || blockedByMoved)
        emit blocksChanged();
    if (loadedMoved)
        emit overviewLoadedChanged();
    if (loadingMoved)
        emit overviewLoadingChanged();
}

void FriendsStore::setOverviewLoading(bool loading)
{
    if (replaceIfDifferent(m_overviewLoading, loading))
        emit overviewLoadingChanged();
}

void FriendsStore::updateFriendStatus(const QString& userId, const QString& status)
{
    bool moved = false;
    for (Friend& entry : m_friends) {
        if (entry.userId == userId)
            moved |= replaceIfDifferent(entry.status, status);
    }
    if (moved)
        emit friendsChanged();
}

void FriendsStore::updateUserProfile(const QString& userId, const ProfilePatch& patch)
{
    if (patch.isEmpty())
        return;
    bool friendsMoved = false;
    for (Friend& entry : m_friends) {
        if (entry.userId == userId)
            friendsMoved |=
                takeWholePatch(patch, entry.displayName, entry.avatarUrl, entry.username);
    }
    bool requestsMoved = false;
    for (QList<FriendRequest>* requests : {&m_incoming, &m_outgoing}) {
        for (FriendRequest& request : *requests) {
            service::FriendRequestUser& user = request.user;
            if (user.userId == userId)
                requestsMoved |=
                    takeValuedPatch(patch, user.displayName, user.avatarUrl, user.username);
        }
    }
    bool blocksMoved = false;
    for (QList<BlockedUser>* blocks : {&m_blocked, &m_blockedBy}) {
        for (BlockedUser& user : *blocks) {
            if (user.userId == userId)
                blocksMoved |=
                    takeValuedPatch(patch, user.displayName, user.avatarUrl, user.username);
        }
    }
    bool searchMoved = false;
    for (UserSearchResult& result : m_searchResults) {
        if (result.userId == userId)
            searchMoved |=
                takeValuedPatch(patch, result.displayName, result.avatarUrl, result.username);
    }
    if (friendsMoved)
        emit friendsChanged();
    if (requestsMoved)
        emit requestsChanged();
    if (blocksMoved)
        emit blocksChanged();
    if (searchMoved)
        emit searchResultsChanged();
}

void FriendsStore::removeFriend(const QString& userId)
{
    if (m_friends.removeIf([&](const Friend& entry) { return entry.userId == userId; }) > 0)
        emit friendsChanged();
}

void FriendsStore::setSearchQuery(const QString& query)
{
    if (replaceIfDifferent(m_searchQuery, query))
        emit searchQueryChanged();
}

void FriendsStore::setSearchResults(const QList<UserSearchResult>& results)
{
    if (replaceIfDifferent(m_searchResults, results))
        emit searchResultsChanged();
}

void FriendsStore::setSearchLoading(bool loading)
{
    if (replaceIfDifferent(m_searchLoading, loading))
        emit searchLoadingChanged();
}

void FriendsStore::setSearchError(const QString& message)
{
    if (replaceIfDifferent(m_searchError, message))
        emit searchErrorChanged();
}

void FriendsStore::reset()
{
    const bool friendsMoved = replaceIfDifferent(m_friends, {});
    const bool requestsMoved =
        replaceIfDifferent(m_incoming, {}) | replaceIfDifferent(m_outgoing, {});
    const bool blocksMoved =
        replaceIfDifferent(m_blocked, {}) | replaceIfDifferent(m_blockedBy, {});
    if (friendsMoved)
        emit friendsChanged();
    if (requestsMoved)
        emit requestsChanged();
    if (blocksMoved)
        emit blocksChanged();
    if (replaceIfDifferent(m_overviewLoaded, false))
        emit overviewLoadedChanged();
    setOverviewLoading(false);
    setSearchQuery({});
    setSearchResults({});
    setSearchLoading(false);
    setSearchError({});
}

} // namespace parlino::state
