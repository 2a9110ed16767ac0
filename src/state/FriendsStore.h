#pragma once

// The friends overview (friends, requests, blocks) and the user search.

#include "service/records/SocialRecords.h"
#include "state/ProfilePatch.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace parlino::state {

class FriendsStore : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("FriendsStore is created once by the application")

public:
    explicit FriendsStore(QObject* parent = nullptr);

    const QList<service::Friend>& friends() const { return m_friends; }
    const QList<service::FriendRequest>& incomingRequests() const { return m_incoming; }
    const QList<service::FriendRequest>& outgoingRequests() const { return m_outgoing; }
    const QList<service::BlockedUser>& blockedUsers() const { return m_blocked; }
    const QList<service::BlockedUser>& blockedByUsers() const { return m_blockedBy; }
    bool overviewLoaded() const { return m_overviewLoaded; }
    bool overviewLoading() const { return m_overviewLoading; }
    const QString& searchQuery() const { return m_searchQuery; }
    const QList<service::UserSearchResult>& searchResults() const { return m_searchResults; }
    bool searchLoading() const { return m_searchLoading; }
    // Why the last search failed, as shown to the user; empty after an answer.
    const QString& searchError() const { return m_searchError; }

    void applyOverview(const service::FriendsOverview& overview);
    void setOverviewLoading(bool loading);
    void updateFriendStatus(const QString& userId, const QString& status);
    void updateUserProfile(const QString& userId, const ProfilePatch& patch);
    void removeFriend(const QString& userId);
    void setSearchQuery(const QString& query);
    void setSearchResults(const QList<service::UserSearchResult>& results);
    void setSearchLoading(bool loading);
    void setSearchError(const QString& message);
    void reset();

signals:
    void friendsChanged();
    void requestsChanged();
    void blocksChanged();
    void overviewLoadedChanged();
    void overviewLoadingChanged();
    void searchQueryChanged();
    void searchResultsChanged();
    void searchLoadingChanged();
    void searchErrorChanged();

private:
    QList<service::Friend> m_friends;
    QList<service::FriendRequest> m_incoming;
    QList<service::FriendRequest> m_outgoing;
    QList<service::BlockedUser> m_blocked;
    QList<service::BlockedUser> m_blockedBy;
    bool m_overviewLoaded = false;
    bool m_overviewLoading = false;
    QString m_searchQuery;
    QList<service::UserSearchResult> m_searchResults;
    bool m_searchLoading = false;
    QString m_searchError;
};

} // namespace parlino::state
