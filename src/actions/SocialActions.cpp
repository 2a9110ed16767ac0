#include "actions/SocialActions.h"

#include "actions/Contacts.h"
#include "actions/ConversationActions.h"
#include "i18n/Dictionary.h"
#include "service/ErrorMessage.h"
#include "service/rest/FriendsApi.h"
#include "state/AppState.h"

#include <QPointer>
#include <algorithm>

namespace parlino::actions {

namespace friendsApi = service::friendsApi;

namespace {

// Characters as the user counts them: an emoji is one, not two halves of a pair.
qsizetype characterCount(const QString& text)
{
    return text.toUcs4().size();
}

bool searchable(const QString& trimmed)
{
    return characterCount(trimmed) >= SocialActions::kSearchMinLength;
}

} // namespace

SocialActions::SocialActions(Scope scope, ConversationActions& conversations, QObject* parent)
    : QObject(parent)
    , m_scope(scope)
    , m_conversations(conversations)
{
    m_searchTimer.setSingleShot(true);
    m_searchTimer.setInterval(kSearchDelayMs);
    connect(&m_searchTimer, &QTimer::timeout, this, [this] {
        // Loading is on before the wait is reported over, so no reader sees neither.
        startSearch();
        emit searchPendingChanged();
    });
}

void SocialActions::setSearchQuery(const QString& text)
{
    state::FriendsStore& friends = m_scope.state.friends;
    if (text == friends.searchQuery())
        return;
    ++m_searchGeneration;
    const bool wasPending = searchPending();
    m_searchTimer.stop();
    // The wait starts before the text is stored, so readers of the text see it waiting.
    const bool wait = searchable(text.trimmed());
    if (wait)
        m_searchTimer.start();
    friends.setSearchQuery(text);
    if (!wait)
        clearSearch();
    if (searchPending() != wasPending)
        emit searchPendingChanged();
}

void SocialActions::searchAgain()
{
    ++m_searchGeneration;
    const bool wasPending = searchPending();
    m_searchTimer.stop();
    startSearch();
    if (wasPending)
        emit searchPendingChanged();
}

void SocialActions::clearSearch()
{
    state::FriendsStore& friends = m_scope.state.friends;
    friends.setSearchResults({});
    friends.setSearchError({});
    friends.setSearchLoading(false);
}

void SocialActions::startSearch()
{
    const QString text = m_scope.state.friends.searchQuery().trimmed();
    if (!searchable(text)) {
        clearSearch();
        return;
    }
    m_scope.state.friends.setSearchLoading(true);
    search(text, m_searchGeneration);
}

QCoro::Task<> SocialActions::search(QString text, quint64 generation)
{
    QPointer<SocialActions> self = this;
    auto found = co_await friendsApi::search(m_scope.api, text);
    // A newer text, or a sign-out that emptied the store, owns what the panel shows now.
    if (!self || generation != m_searchGeneration ||
        m_scope.state.friends.searchQuery().trimmed() != text)
        co_return;
    state::FriendsStore& friends = m_scope.state.friends;
    if (found.ok()) {
        friends.setSearchResults(found.value());
        friends.setSearchError({});
    } else {
        // Said as what it is: an empty list would read as "nobody matched".
        friends.setSearchResults({});
        friends.setSearchError(
            service::errorMessage(found.error(), QStringLiteral("social.search.failed")));
    }
    friends.setSearchLoading(false);
}

QCoro::Task<> SocialActions::reload(bool searchToo)
{
    QPointer<SocialActions> self = this;
    co_await m_conversations.reloadFriends();
    if (self && searchToo)
        searchAgain();
}

QCoro::Task<bool> SocialActions::sendRequest(QString userId)
{
    QPointer<SocialActions> self = this;
    auto sent = co_await friendsApi::sendRequest(m_scope.api, userId);
    if (!self)
        co_return false;
    if (!sent.ok()) {
        m_scope.state.toasts.error(
            service::errorMessage(sent.error(), QStringLiteral("social.friendRequestSendFailed")));
        co_return false;
    }
    co_await reload(true);
    if (self)
        m_scope.state.toasts.success(
            i18n::translate(QStringLiteral("social.toast.friendRequestSent")));
    co_return true;
}

QCoro::Task<bool> SocialActions::acceptRequest(QString friendshipId, QString userId)
{
    QPointer<SocialActions> self = this;
    auto accepted = co_await friendsApi::acceptRequest(m_scope.api, friendshipId);
    if (!self)
        co_return false;
    if (!accepted.ok()) {
        m_scope.state.toasts.error(service::errorMessage(
            accepted.error(), QStringLiteral("social.friendRequestAcceptFailed")));
        co_return false;
    }
    co_await reload(true);
    if (!self)
        co_return true;
    m_scope.state.toasts.success(
        i18n::translate(QStringLiteral("social.toast.friendRequestAccepted")));
    const auto& friends = m_scope.state.friends.friends();
    const auto entry = std::find_if(friends.begin(), friends.end(),
                                    [&](const service::Friend& f) { return f.userId == userId; });
    if (entry != friends.end()) {
        Person person;
        person.userId = entry->userId;
        person.username = entry->username;
        person.displayName = entry->displayName;
        person.avatarUrl = entry->avatarUrl;
        person.status = entry->status;
        person.directConversationId = entry->directConversationId;
        m_conversations.openDirectMessage(person);
    }
    co_return true;
}

QCoro::Task<bool> SocialActions::rejectRequest(QString friendshipId)
{
    QPointer<SocialActions> self = this;
    auto rejected = co_await friendsApi::rejectRequest(m_scope.api, friendshipId);
    if (!self)
        co_return false;
    if (!rejected.ok()) {
        m_scope.state.toasts.error(service::errorMessage(
            rejected.error(), QStringLiteral("social.friendRequestRejectFailed")));
        co_return false;
    }
    co_await reload(true);
    if (self)
        m_scope.state.toasts.info(
            i18n::translate(QStringLiteral("social.toast.friendRequestRejected")));
    co_return true;
}

QCoro::Task<bool> SocialActions::withdrawRequest(QString friendshipId)
{
    QPointer<SocialActions> self = this;
    auto withdrawn = co_await friendsApi::cancelRequest(m_scope.api, friendshipId);
    if (!self)
        co_return false;
    if (!withdrawn.ok()) {
        m_scope.state.toasts.error(service::errorMessage(
            withdrawn.error(), QStringLiteral("social.friendRequestCancelFailed")));
        co_return false;
    }
    co_await reload(true);
    if (self)
        m_scope.state.toasts.info(
            i18n::translate(QStringLiteral("social.toast.friendRequestCancelled")));
    co_return true;
}

QCoro::Task<bool> SocialActions::removeFriend(QString userId)
{
    QPointer<SocialActions> self = this;
    auto removed = co_await friendsApi::removeFriend(m_scope.api, userId);
    if (!self)
        co_return false;
    if (!removed.ok()) {
        m_scope.state.toasts.error(
            service::errorMessage(removed.error(), QStringLiteral("social.friendRemoveFailed")));
        co_return false;
    }
    co_await reload(false);
    if (self)
        m_scope.state.toasts.info(i18n::translate(QStringLiteral("social.toast.friendRemoved")));
    co_return true;
}

} // namespace parlino::actions
